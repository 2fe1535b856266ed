#pragma once

#include "shell/screenmap.h"

#include <QString>
#include <QUrl>

#include <map>

namespace tellwave {

/// A place inside another feature's screen that a feature fills with a part of its own (the
/// account's box in the desk's side bar), so that neither feature includes the other.
enum class PanelPlace {
    DeskAccount,
    DeskFeedback,
    PrompterAccount,
    PrompterFeedback,
    PrompterAccountStatus,
    DeskDevices,
    /// The editor's top bar: the device chip and "Go live on tablet".
    EditorDevices,
    /// The prompter's top bar: the paired desk and its status.
    PrompterDeskStatus,
    /// The prompter's notes while the desk is away or just came back.
    PrompterLinkNotes,
    /// The prompter home's status line while paired.
    PrompterPairedStatus,
    /// The prompter's control bar: "Record", and "Screen".
    PrompterRecordControl,
    PrompterScreenControl,
    /// Over the prompter: the recording's previews, warning and toasts.
    PrompterRecorderOverlay,
};

/// Which QML file draws each screen, as the feature modules name them. A screen no module
/// draws yet shows the shell's placeholder.
class ScreenCatalog {
public:
    /// What a screen that a feature does not draw yet says on the shell's placeholder.
    struct ComingSoon {
        QString heading;
        QString line;
    };

    void add(Screen screen, QUrl source);
    /// The screen shows the placeholder with the feature's own words.
    void addComingSoon(Screen screen, ComingSoon words);
    [[nodiscard]] QUrl sourceOf(Screen screen) const;
    [[nodiscard]] ComingSoon comingSoonOf(Screen screen) const;
    /// The file that fills a place; nothing is shown there when no feature does.
    void addPanel(PanelPlace place, QUrl source);
    [[nodiscard]] QUrl panelOf(PanelPlace place) const;

    /// The shell's stand-in for a screen that a later release draws.
    [[nodiscard]] static QUrl placeholder();
    /// A file in the QML module `uri` ("Tellwave.Scripts") as the embedded files hold it.
    [[nodiscard]] static QUrl moduleFile(const char* uri, const char* file);

private:
    std::map<Screen, QUrl> m_sources;
    std::map<Screen, ComingSoon> m_comingSoon;
    std::map<PanelPlace, QUrl> m_panels;
};

} // namespace tellwave
