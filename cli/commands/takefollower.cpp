/*
 * Follows a recording take with a speech recogniser on a background thread and a VoiceTracker over
 * the script's tokens. listen runs on the microphone's thread, cutting 48 kHz audio to 16 kHz and
 * posting it in blocks. The recogniser's replies are queued under a mutex, and deliver drains
 * them, gives each word an instant on the collector's clock and moves the tracked cursor.
 */
#include "commands/takefollower.h"

#include "text/scripttext.h"

#include <cmath>

namespace tellwave::cli {

// The tracker is built before the cursor, which starts at the tracker's own position. The reply
// callback runs on the recogniser's thread and only touches the reply queue and the problem
// string, both under the mutex. The init message carries the engine's files.
TakeFollower::TakeFollower(EngineChoice engine, const std::string& script)
    : m_tracker(tokenizeScript(script).tokens)
    , m_cursor(m_tracker.cursor())
{
    m_recognizer =
        std::make_unique<RecognizerThread>(std::move(engine.factory), [this](SpeechReply reply) {
            const std::lock_guard lock(m_mutex);
            if (auto* words = std::get_if<WordsReply>(&reply)) {
                m_heard.push_back(std::move(*words));
            } else if (auto* error = std::get_if<ErrorReply>(&reply)) {
                m_problem = error->message;
            }
        });
    m_recognizer->post(InitMessage{{}, std::move(engine.files)});
}

void TakeFollower::listen(const float* samples, int count, std::int64_t first)
{
    if (m_firstSample < 0) {
        m_firstSample = first;
    }
    // A third of the rate by averaging threes: speech lies well below 8 kHz.
    for (int i = 0; i < count; ++i) {
        m_sum += samples[i];
        if (++m_summed == kDecimation) {
            m_block.push_back(m_sum / kDecimation);
            m_sum = 0;
            m_summed = 0;
        }
    }
    // A block goes out once it holds at least 1600 samples, a tenth of a second at 16 kHz.
    if (m_block.size() >= kRate / 10) {
        m_recognizer->post(AudioMessage{kRate, std::move(m_block)});
        m_block = {};
    }
}

void TakeFollower::deliver(TimelineCollector& collector, const SampleClock& clock, std::int64_t now)
{
    std::vector<WordsReply> heard;
    {
        const std::lock_guard lock(m_mutex);
        heard.swap(m_heard);
    }
    const double takeNow = collector.elapsed(now);
    const auto moveTo = [&](std::size_t cursor) {
        if (cursor != m_cursor) {
            m_cursor = cursor;
            collector.cursor(static_cast<std::int64_t>(cursor), now);
        }
    };
    for (const WordsReply& reply : heard) {
        std::vector<std::optional<std::int64_t>> instants;
        for (std::size_t k = 0; k < reply.words.size(); ++k) {
            // A word without a time, or any word before audio has arrived, gets no instant.
            if (k >= reply.times.size() || m_firstSample < 0) {
                instants.emplace_back(std::nullopt);
                continue;
            }
            // The word's sample, its take time on the sample clock, and the instant on the
            // collector's clock that is that take time.
            const auto sample =
                m_firstSample + std::llround(reply.times[k] * static_cast<double>(clock.rate));
            const double takeSeconds = clock.takeSeconds(sample);
            // If the take is at 10 s now and the word at 8.5 s, its instant is now minus 1500 ms.
            instants.emplace_back(now - std::llround((takeNow - takeSeconds) * 1000));
        }
        collector.heard(reply.words, instants, now);
        std::vector<WordConfidence> confidence;
        for (const WordEvidence& evidence : reply.evidence) {
            confidence.push_back(evidence.confident ? WordConfidence::Confident
                                                    : WordConfidence::Unsure);
        }
        moveTo(m_tracker.feed(reply.words, confidence));
        if (!reply.words.empty()) {
            m_pause.wordsHeard(now);
        }
    }
    // Checked after all replies, so words heard in this call come before any pause.
    if (m_pause.begins(now)) {
        moveTo(m_tracker.speakerPaused());
    }
}

std::string TakeFollower::problem() const
{
    const std::lock_guard lock(m_mutex);
    return m_problem;
}

} // namespace tellwave::cli
