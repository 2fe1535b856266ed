#pragma once

#include <string>

namespace tellwave {

class SessionStore;
struct PrompterSettings;

/// How the script looks while it is read: text size, column width, font, mirror and flip. Each
/// change the reader keeps is stored at once; the font lasts for this screen only.
class ReadingLook {
public:
    ReadingLook(SessionStore& store, const PrompterSettings& settings, bool phoneLayout);

    [[nodiscard]] int textSize() const { return m_textSize; }
    [[nodiscard]] int widthPct() const { return m_widthPct; }
    [[nodiscard]] const std::string& font() const { return m_font; }
    [[nodiscard]] bool mirror() const { return m_mirror; }
    [[nodiscard]] bool flip() const { return m_flip; }
    [[nodiscard]] bool phoneLayout() const { return m_phoneLayout; }

    /// False when nothing changed: the same size, or one that is not positive.
    bool setTextSize(int size);
    void cycleWidth();
    void toggleFont();
    void toggleMirror();
    void toggleFlip();
    /// The phone and the desktop layouts keep sizes of their own.
    void setPhoneLayout(bool phoneLayout, const PrompterSettings& settings);

private:
    SessionStore& m_store;
    int m_textSize = 46;
    int m_widthPct = 80;
    std::string m_font = "atkinson";
    bool m_mirror = false;
    bool m_flip = false;
    bool m_phoneLayout = false;
};

} // namespace tellwave
