#pragma once

#include <span>

namespace tellwave {

/// The root mean square of a block of samples (−1 to 1); 0 for an empty block.
[[nodiscard]] double rootMeanSquare(std::span<const float> samples);

} // namespace tellwave
