#pragma once

#include "audio/audiobus.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tellwave {

/// What the normaliser needs to know of a mix, gathered block by block so that a long mix
/// can be measured in one pass and scaled in a second.
struct LoudnessFigures {
    double peak = 0;
    double sumOfSquares = 0;
    std::int64_t counted = 0;

    void add(ConstAudioBus block);
};

/// The gain that brings the mix to `targetDb` (RMS over the samples above 0.003) without its
/// peak passing 0.89; nothing when the mix is silent or already within 2% of it.
[[nodiscard]] std::optional<double> loudnessGain(const LoudnessFigures& figures,
                                                 double targetDb = -16);

/// Scales a rendered mix in place by `loudnessGain`.
void normaliseLoudness(std::vector<std::vector<float>>& channels, double targetDb = -16);

} // namespace tellwave
