#pragma once

#include <cstddef>
#include <span>

namespace tellwave {

/// Planar float sound: one pointer per channel, `frames` samples each. A view; the caller
/// owns the samples.
struct AudioBus {
    std::span<float* const> channels;
    std::size_t frames = 0;
};

/// The same, read only.
struct ConstAudioBus {
    std::span<const float* const> channels;
    std::size_t frames = 0;
};

} // namespace tellwave
