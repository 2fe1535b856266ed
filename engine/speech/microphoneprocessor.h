#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace tellwave {

/// Noise suppression and automatic gain for a mono microphone, applied in the program because
/// Qt's capture cannot ask the device for them. Blocks of any length are
/// taken; the output is the input delayed by exactly one 10 ms frame, so every block comes back
/// with as many samples as it brought. Allocates only when the sample rate changes.
class MicrophoneProcessor {
public:
    /// `enabled` false passes samples through untouched (and without the frame's delay).
    explicit MicrophoneProcessor(bool enabled = true);
    ~MicrophoneProcessor();

    MicrophoneProcessor(const MicrophoneProcessor&) = delete;
    MicrophoneProcessor& operator=(const MicrophoneProcessor&) = delete;
    MicrophoneProcessor(MicrophoneProcessor&&) = delete;
    MicrophoneProcessor& operator=(MicrophoneProcessor&&) = delete;

    [[nodiscard]] bool enabled() const { return m_enabled; }
    /// Switching starts afresh: the next block is processed (or passed) from a clean state.
    void setEnabled(bool enabled);

    /// Processes `samples` (−1 to 1) in place. A new `sampleRate` starts afresh; a rate the
    /// library cannot take (or a failure to start it) passes samples through.
    void process(std::span<float> samples, int sampleRate);

    /// False when the last rate given could not be processed, so samples pass through.
    [[nodiscard]] bool active() const;

private:
    struct Library;

    void start(int sampleRate);
    void processFrame();

    bool m_enabled = true;
    int m_sampleRate = 0;
    std::unique_ptr<Library> m_library;
    std::vector<float> m_pending; ///< the frame being filled from the input
    std::vector<float> m_ready;   ///< the last processed frame, handed out as new input arrives
    std::size_t m_position = 0;
};

/// The value of TELLWAVE_MIC_PROCESSING (or of an option) read as a switch: "off", "0", "no"
/// and "false" turn processing off; anything else, or nothing, leaves it on.
[[nodiscard]] bool microphoneProcessingWanted(const char* value);

} // namespace tellwave
