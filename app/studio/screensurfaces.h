#pragma once

#include <QString>

#include <vector>

namespace tellwave {

/// Something the screen recording can share: a whole screen or one window.
struct ScreenSurface {
    QString label;
    /// The recorder's source name ("x11:DISPLAY" or "x11:DISPLAY:WINDOW-ID").
    QString source;
    /// "monitor" or "window".
    QString surface;
    /// A small picture of it as a data URL, empty when the server gave none (an unmapped
    /// window, a depth other than 24 or 32).
    QString thumbnail;
};

/// What this desktop lets the program share, the program's own windows left out: the screen
/// and the other applications' windows on X11; nothing where it has no way (Wayland without a
/// portal). TELLWAVE_SCREEN names the one surface offered instead (tests, scripted demos).
[[nodiscard]] std::vector<ScreenSurface> screenSurfaces();

/// The whole screen and the other applications' windows of an X display, each with its
/// thumbnail; nothing when the display can't be reached.
[[nodiscard]] std::vector<ScreenSurface> x11Surfaces(const QString& display);

/// Whether the screen is chosen in the desktop's own dialog (the desktop portal, on Wayland)
/// rather than from screenSurfaces(). TELLWAVE_SCREEN_PORTAL=1 asks the portal anywhere.
[[nodiscard]] bool desktopChoosesScreen();

/// Whether there is a screen to share here, without asking the X server: the X server's
/// surfaces, or the desktop portal where the desktop chooses.
[[nodiscard]] bool canShareScreens();

/// The badge of a shared surface: "WHOLE SCREEN", "WINDOW", "TAB" or "SCREEN".
[[nodiscard]] QString surfaceLabel(const QString& surface);

} // namespace tellwave
