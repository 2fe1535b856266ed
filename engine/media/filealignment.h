#pragma once

#include "media/soundalignment.h"

#include <filesystem>
#include <optional>

namespace tellwave {

/// The rate recordings are compared at: a voice's envelope needs no more.
inline constexpr int kAlignmentRate = 16000;

/// `alignBySound` of two files' sound (one channel at 16 kHz), decoded twice as a stream
/// rather than held: once for their lengths and fine envelopes, once for the coarse envelopes
/// whose rate those lengths decide. Nothing when either cannot be decoded.
[[nodiscard]] std::optional<SoundAlignment> alignFilesBySound(const std::filesystem::path& a,
                                                              const std::filesystem::path& b);

} // namespace tellwave
