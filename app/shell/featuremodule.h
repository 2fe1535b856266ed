#pragma once

#include <string_view>

namespace tellwave {

class ScreenCatalog;
class WindowContext;

/// One feature of the program as the window sees it: the QML types it registers, the screens it
/// draws and the standing hooks it gives each window. The shell knows features only through
/// this; `host/` lists them.
class IFeatureModule {
public:
    virtual ~IFeatureModule() = default;

    [[nodiscard]] virtual std::string_view moduleName() const = 0;
    /// Once per process, before the first window is built.
    virtual void registerUiTypes() {}
    /// Once per process: which screens this feature draws.
    virtual void registerScreens(ScreenCatalog& /*screens*/) {}
    /// Once per window, before its first screen is shown. Services are made on first use
    /// through the window's slots, not here.
    virtual void setupWindow(WindowContext& /*window*/) {}
};

} // namespace tellwave
