#pragma once

#include <string>

namespace tellwave {

/// The sizes of one prompter display, in device-independent pixels.
struct PrompterLook {
    double fontSize = 46;
    double lineHeight = 62; ///< line pitch; the scroll moves in multiples of it
    double paraGap = 24;    ///< extra space after each paragraph
    double insetLeft = 110;
    double insetRight = 110;
    double arrowW = 18;
    double arrowH = 26;
    double fadeHeight = 120;
    double bandAlpha = 0.045;
    double widthPct = 100;
    std::string font = "atkinson"; ///< "atkinson" or "dyslexic"

    bool operator==(const PrompterLook&) const = default;
};

/// The desk and tablet.
[[nodiscard]] PrompterLook standardLook();
/// The phone layout.
[[nodiscard]] PrompterLook phoneLook();
/// The desk's remote view of a paired prompter.
[[nodiscard]] PrompterLook remoteLook();

/// Windows this wide or narrower use the phone layout.
inline constexpr double kPhoneLayoutMaxWidth = 700;
[[nodiscard]] constexpr bool isPhoneLayout(double windowWidth)
{
    return windowWidth <= kPhoneLayoutMaxWidth;
}

/// The live prompter's look: the base look of the layout with its line pitch and paragraph gap
/// scaled to `size` and rounded to whole pixels.
[[nodiscard]] PrompterLook scaledLook(bool phoneLayout, int size, double widthPct,
                                      const std::string& font);

} // namespace tellwave
