/*
 * Measures a block's loudness as the square root of its mean squared sample, summed in double
 * precision.
 */
#include "speech/audiolevel.h"

#include <cmath>

namespace tellwave {

double rootMeanSquare(std::span<const float> samples)
{
    if (samples.empty()) {
        return 0;
    }
    double sum = 0;
    for (const float sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

} // namespace tellwave
