/*
 * Builds the prompter looks. The defaults serve desk and tablet, the phone look shrinks them, and
 * the remote look widens the phone look's insets and shortens its gaps. scaledLook keeps the base
 * look's ratios of line pitch and paragraph gap to font size.
 */
#include "prompter/prompterlook.h"

#include <cmath>

namespace tellwave {

PrompterLook standardLook()
{
    return PrompterLook{};
}

PrompterLook phoneLook()
{
    PrompterLook look;
    look.fontSize = 30;
    look.lineHeight = 42;
    look.paraGap = 18;
    look.insetLeft = 28;
    look.insetRight = 24;
    look.arrowW = 13;
    look.arrowH = 18;
    look.fadeHeight = 150;
    look.bandAlpha = 0.05;
    return look;
}

PrompterLook remoteLook()
{
    PrompterLook look = phoneLook();
    look.paraGap = 16;
    look.insetLeft = 70;
    look.insetRight = 70;
    look.fadeHeight = 70;
    return look;
}

PrompterLook scaledLook(bool phoneLayout, int size, double widthPct, const std::string& font)
{
    PrompterLook look = phoneLayout ? phoneLook() : standardLook();
    const PrompterLook base = look;
    look.fontSize = size;
    // Ratios come from the unscaled copy: the phone base of 42 over 30 at size 36 gives
    // round(50.4) = 50, and the gap round(21.6) = 22.
    look.lineHeight = std::round(size * base.lineHeight / base.fontSize);
    look.paraGap = std::round(size * base.paraGap / base.fontSize);
    look.widthPct = widthPct;
    look.font = font;
    return look;
}

} // namespace tellwave
