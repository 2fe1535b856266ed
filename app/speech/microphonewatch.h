#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tellwave {

/// Watches one PulseAudio source and calls `onLost` once, on PulseAudio's thread, when the source
/// is muted or removed. PulseAudio keeps a recording stream alive on a removed source and a muted
/// one delivers zeros, and samples can't tell either from a quiet room, so the source itself is
/// watched. Where PulseAudio can't be reached it does nothing.
class MicrophoneWatch final {
public:
    /// `sourceName` is the PulseAudio source (Qt's QAudioDevice::id()); empty: the default source.
    MicrophoneWatch(std::string sourceName, std::function<void()> onLost);
    /// Returns promptly; `onLost` is never called after it.
    ~MicrophoneWatch();

    MicrophoneWatch(const MicrophoneWatch&) = delete;
    MicrophoneWatch& operator=(const MicrophoneWatch&) = delete;
    MicrophoneWatch(MicrophoneWatch&&) = delete;
    MicrophoneWatch& operator=(MicrophoneWatch&&) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace tellwave
