#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tellwave {

/// A key of the local store with the one fallback every reader passes. Each feature defines its
/// keys once, in its keys header, so no two readers can disagree on the fallback.
struct StoreKey {
    std::string name;
    nlohmann::json fallback;
};

} // namespace tellwave
