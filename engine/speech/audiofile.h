#pragma once

#include "util/result.h"

#include <filesystem>
#include <vector>

namespace tellwave {

/// An audio file's samples as the recogniser takes them: mono (channels averaged), −1 to 1.
struct AudioClip {
    int sampleRate = 16000;
    std::vector<float> samples;

    [[nodiscard]] double seconds() const
    {
        return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0;
    }
};

/// Reads WAV (and whatever else libsndfile reads), resampled to `sampleRate` (0: as it is).
[[nodiscard]] Result<AudioClip> readAudioFile(const std::filesystem::path& path,
                                              int sampleRate = 16000);

/// `samples` at another rate.
[[nodiscard]] std::vector<float> resample(const std::vector<float>& samples, int fromRate,
                                          int toRate);

/// Writes a 16-bit PCM mono WAV file.
[[nodiscard]] bool writeWavFile(const std::filesystem::path& path, const AudioClip& clip);

} // namespace tellwave
