#pragma once

#include <cstddef>
#include <string>

namespace tellwave {

/// A matchable word of a script: a token that is not a direction and whose normalised form is
/// not empty.
struct TrackerWord {
    std::string w;     ///< the normalised word
    std::size_t t = 0; ///< index of its token in the script's tokens

    bool operator==(const TrackerWord&) const = default;
};

} // namespace tellwave
