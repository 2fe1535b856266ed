// The session with the developer's simulated speaker, all in virtual time: the reader's words
// come from the script itself, with fillers, pauses and one restart.
#include "library/demolibrary.h"
#include "prompter/promptsession.h"
#include "prompter/virtualclock.h"
#include "sessionrig.h"
#include "speech/simulatedspeaker.h"

#include <gtest/gtest.h>

#include <random>

namespace tellwave {
namespace {

// Runs the speaker's pacing delays on the virtual clock, so they pass only when the test advances
// it; it holds at most one pending timer at a time.
class VirtualSpeakerTimer final : public ISpeakerTimer {
public:
    explicit VirtualSpeakerTimer(VirtualClock& clock)
        : m_clock(clock)
    {}
    // The timer's callback captures this, so it is stopped here and cannot fire into a destroyed
    // object.
    ~VirtualSpeakerTimer() override { cancel(); }
    void schedule(int ms, std::function<void()> fire) override
    {
        // Cancelling first keeps a single pending timer: a second schedule before the first fires
        // drops the earlier callback.
        cancel();
        m_timer = m_clock.startTimer(ms, false, [this, fire = std::move(fire)] {
            // The id is cleared before fire runs, so a fire that schedules again keeps its new id,
            // and a later cancel does not stop a timer that has already gone off.
            m_timer = 0;
            fire();
        });
    }
    void cancel() override
    {
        if (m_timer) {
            m_clock.stopTimer(m_timer);
            m_timer = 0;
        }
    }

private:
    VirtualClock& m_clock;
    ISessionClock::TimerId m_timer = 0;
};

// The simulated speaker behind the session's voice seam, on the virtual clock.
class SpeakerInput final : public IVoiceInput {
public:
    explicit SpeakerInput(VirtualClock& clock)
        : m_clock(clock)
    {}
    // Each start builds a new speaker for the given tokens and cursor, destroying any earlier one.
    // Its random source draws from the member generator, which carries on across starts. Its words
    // signal is turned into std::string words and passed to the session's words handler with an
    // empty confidence list.
    void start(const VoiceStart& what, VoiceHandlers handlers) override
    {
        m_speaker = std::make_unique<SimulatedSpeaker>(
            *what.tokens, what.cursor, nullptr, [this] { return m_uniform(m_random); },
            std::make_unique<VirtualSpeakerTimer>(m_clock));
        // The connection has no context object; it ends when the speaker, its sender, is
        // destroyed.
        QObject::connect(m_speaker.get(), &SimulatedSpeaker::words,
                         [words = handlers.words](const QStringList& heard) {
                             std::vector<std::string> out;
                             for (const QString& word : heard) {
                                 out.push_back(word.toStdString());
                             }
                             // One counter for every SpeakerInput and both passes of the test,
                             // checked once at its end.
                             ++heardBatches;
                             words(out, {});
                         });
        m_speaker->start();
    }
    // Destroying the speaker ends its timer and connection; setPosition and dropout do nothing
    // until the next start.
    void stop() override { m_speaker.reset(); }
    void prepare(VoiceEngineKind) override {}
    void setPosition(std::size_t tokenIndex) override
    {
        if (m_speaker) {
            m_speaker->setPosition(tokenIndex);
        }
    }
    void dropout(int ms) override
    {
        if (m_speaker) {
            m_speaker->dropout(ms);
        }
    }

    // Static and never reset, so the final check counts the batches of both passes.
    static inline int heardBatches = 0;

private:
    VirtualClock& m_clock;
    // A fixed seed gives the speaker the same draws on every run, so virtual-time results repeat.
    std::mt19937 m_random{7};
    std::uniform_real_distribution<double> m_uniform{0.0, 1.0};
    std::unique_ptr<SimulatedSpeaker> m_speaker;
};

// Runs the whole reading twice, first without and then with a dropout, each on a fresh rig, clock
// and session.
TEST(EndToEnd, SimulatedSpeakerReadsTheSampleToTheEnd)
{
    for (const bool dropout : {false, true}) {
        SCOPED_TRACE(dropout);
        SessionRig rig;
        VirtualClock& clock = rig.clock;
        SpeakerInput voice(clock);
        const Script sample = sampleScript("tablet-sample", clock.now());
        PromptSession::Setup setup = rig.setup(sample.id, sample.title, sample.body);
        setup.voice = &voice;
        PromptSession session(std::move(setup));
        session.start();
        // Three seconds of virtual time take a started session into the live phase.
        clock.advance(3000);
        ASSERT_EQ(session.phase(), PromptSession::Phase::live);
        ASSERT_TRUE(session.following());
        // Twenty virtual seconds of reading must move the cursor past token 10.
        clock.advance(20000);
        const std::size_t early = session.cursor();
        EXPECT_GT(early, 10u);
        bool assisted = false;
        if (dropout) {
            // The developer's dropout: silence, an engine failure, assisted pacing, recovery.
            session.devEvent("voice-dropout", 8000);
            clock.advance(250);
            // The health is read through a pointer-like accessor and is checked before use, so a
            // missing health reads as not assisted.
            assisted = session.health() && session.health()->health == Health::assist;
            clock.advance(4000);
            EXPECT_GT(session.cursor(), early);
        }
        // Requires assist in the dropout pass only and never in the plain pass.
        EXPECT_EQ(assisted, dropout);
        // At most 600 steps of 500 ms, a budget of 300 virtual seconds, ending early once the
        // cursor reaches the last token.
        for (int i = 0; i < 600 && session.cursor() < session.position().tokenCount(); ++i) {
            clock.advance(500);
        }
        EXPECT_EQ(session.cursor(), session.position().tokenCount());
        // By the end the health is back to ok in both passes, recovered after the dropout.
        EXPECT_EQ(session.health()->health, Health::ok);
        session.end();
    }
    EXPECT_GT(SpeakerInput::heardBatches, 200);
}

} // namespace
} // namespace tellwave
