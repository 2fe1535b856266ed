#pragma once

#include "commands/speechcommands.h"
#include "media/takerecorder.h"
#include "speech/recognizerthread.h"
#include "studio/timelinecollector.h"
#include "tracker/speakerpause.h"
#include "tracker/voicetracker.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tellwave::cli {

/// The recogniser and tracker following a take as the prompter does, on the recorder's own
/// microphone: the words' times come from the samples they were heard in, on the recording's
/// sample clock.
class TakeFollower {
public:
    TakeFollower(EngineChoice engine, const std::string& script);

    /// From the microphone's thread: 48 kHz mono, `first` the number of the first sample.
    void listen(const float* samples, int count, std::int64_t first);
    /// Hands what was heard since the last call to the collector (with each word's instant on
    /// its clock) and the reading position that follows; `now` on the collector's clock.
    void deliver(TimelineCollector& collector, const SampleClock& clock, std::int64_t now);
    /// The recogniser's failure, if any.
    [[nodiscard]] std::string problem() const;

private:
    static constexpr int kRate = 16000;
    static constexpr int kDecimation = 48000 / kRate;

    VoiceTracker m_tracker;
    std::size_t m_cursor = 0;
    SpeakerPause m_pause;
    mutable std::mutex m_mutex;
    std::vector<WordsReply> m_heard;
    std::string m_problem;
    // The microphone's thread only.
    std::int64_t m_firstSample = -1;
    std::vector<float> m_block;
    float m_sum = 0;
    int m_summed = 0;
    std::unique_ptr<RecognizerThread> m_recognizer;
};

} // namespace tellwave::cli
