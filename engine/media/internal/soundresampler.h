#pragma once

#include "media/internal/ffmpeg.h"

#include <vector>

namespace tellwave::media {

/// Mono float sound from one rate to another, block by block, keeping the filter's state
/// between blocks so no seam is heard.
class SoundResampler {
public:
    SoundResampler(int inputRate, int outputRate);

    [[nodiscard]] int inputRate() const { return m_inputRate; }
    /// The converted samples of this block; valid until the next call.
    [[nodiscard]] const std::vector<float>& convert(const float* samples, int count);

private:
    SwrPtr m_swr;
    int m_inputRate;
    std::vector<float> m_out;
};

} // namespace tellwave::media
