#pragma once

#include <memory>
#include <vector>

namespace tellwave {

class IFeatureModule;

/// Every feature of the program, in the order the window sets them up. Adding a feature is one
/// module and one line here.
[[nodiscard]] std::vector<std::unique_ptr<IFeatureModule>> featureModules();

} // namespace tellwave
