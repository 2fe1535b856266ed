/*
 * Tests the simulated speaker under a virtual clock and the clip transcriber against a real
 * recogniser. VirtualTimer holds at most one pending callback, and advanceTo runs due callbacks in
 * time order, setting the shared `now` to each due time. Reading hands that timer to a
 * SimulatedSpeaker, feeds it a scripted queue of random draws, and records each emitted word
 * stamped with the virtual time. The TranscribeClip tests need a QCoreApplication and pump its
 * event loop until the result callback fires.
 */
#include "speech/audiofile.h"
#include "speech/simulatedspeaker.h"
#include "speech/transcribeclip.h"
#include "text/scripttext.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>

namespace tellwave {
namespace {

namespace fs = std::filesystem;

// Builds the application once on first call; argc and argv are static because QCoreApplication
// keeps referring to them for its whole life.
QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "speech_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Virtual time: the pending turn runs when the test moves the clock past it.
class VirtualTimer final : public ISpeakerTimer {
public:
    explicit VirtualTimer(std::int64_t* now)
        : m_now(now)
    {}

    // A new schedule replaces any pending one, so only one turn is ever waiting; it falls due `ms`
    // after the current virtual time.
    void schedule(int ms, std::function<void()> fire) override
    {
        m_pending = Pending{*m_now + ms, std::move(fire)};
    }
    void cancel() override { m_pending.reset(); }

    // Loops because a fired turn usually schedules the next; that one also runs if it is due by
    // `until`. For example, with a turn due at 600 and advanceTo(920), it fires with now 600, and
    // a follow-up scheduled for 320 ms fires with now 920.
    void advanceTo(std::int64_t until)
    {
        while (m_pending && m_pending->due <= until) {
            *m_now = m_pending->due;
            // The callback is moved out and the slot cleared before it runs, so a schedule made
            // inside the callback is not wiped by the reset.
            auto fire = std::move(m_pending->fire);
            m_pending.reset();
            fire();
        }
        *m_now = until;
    }

private:
    struct Pending {
        std::int64_t due;
        std::function<void()> fire;
    };
    std::int64_t* m_now;
    std::optional<Pending> m_pending;
};

// A word with the virtual time it was spoken; the defaulted equality and PrintTo let gtest compare
// vectors of these and print them readably on failure.
struct Said {
    std::int64_t ms;
    std::string word;
    bool operator==(const Said&) const = default;
};

void PrintTo(const Said& said, std::ostream* out)
{
    *out << said.ms << " " << said.word;
}

// A speaker over `body` with a scripted random source (0.5 once it runs out).
struct Reading {
    // The timer is owned by the speaker once moved in, and `clock` keeps a raw pointer to it for
    // advancing. Each random request pops the next scripted draw.
    Reading(const std::string& body, std::vector<double> draws, std::size_t start = 0)
        : randoms(draws.begin(), draws.end())
    {
        auto timer = std::make_unique<VirtualTimer>(&now);
        clock = timer.get();
        speaker = std::make_unique<SimulatedSpeaker>(
            tokenizeScript(body).tokens, start, nullptr,
            [this] {
                if (randoms.empty()) {
                    return 0.5;
                }
                const double r = randoms.front();
                randoms.pop_front();
                return r;
            },
            std::move(timer));
        // Every words signal in these tests is expected to carry exactly one word.
        QObject::connect(speaker.get(), &SimulatedSpeaker::words, [this](const QStringList& w) {
            EXPECT_EQ(w.size(), 1);
            said.push_back({now, w.join(' ').toStdString()});
        });
    }

    std::int64_t now = 0;
    std::deque<double> randoms;
    VirtualTimer* clock = nullptr;
    std::unique_ptr<SimulatedSpeaker> speaker;
    std::vector<Said> said;
};

// Produces "w0 w1 ... w(n-1)" with single spaces, for example "w0 w1 w2" for n = 3.
std::string numberedWords(int n)
{
    std::string body;
    for (int i = 0; i < n; ++i) {
        body += (i ? " w" : "w") + std::to_string(i);
    }
    return body;
}

TEST(SimulatedSpeaker, PausesFollowPunctuationParagraphsAndDirections)
{
    // With no draws every random is 0.5. The gaps 320, 450, 1650, 1400 and 320 take the times from
    // 600 to 4740, and advancing to 60000 lets the reading run to its end.
    Reading reading("One two, three. [pause] Four\n\nFive six.", {});
    reading.speaker->start();
    reading.clock->advanceTo(60000);
    // 600 ms to the first word; a word 260 + 60 (half of the 120 ms jitter); a comma 450; a
    // full stop 750, plus 900 before a direction; a new paragraph 1400.
    const std::vector<Said> expected = {{600, "One"},   {920, "two,"},  {1370, "three."},
                                        {3020, "Four"}, {4420, "Five"}, {4740, "six."}};
    EXPECT_EQ(reading.said, expected);
    EXPECT_FALSE(reading.speaker->isRunning());
}

TEST(SimulatedSpeaker, FillersAndOneRestartPastToken25)
{
    // Each of the first 27 words takes two draws, one for the filler or restart choice and one for
    // jitter. A draw of 0.04 at token 3 shows a restart is not taken that early.
    std::vector<double> draws;
    for (int i = 0; i < 27; ++i) {
        draws.push_back(i == 3 ? 0.04 : 0.5); // too early for a restart: a plain word
        draws.push_back(0.0);                 // no jitter
    }
    draws.push_back(0.04);                // at token 27: "sorry", back to 23
    draws.insert(draws.end(), {0.04, 0}); // the restart happens once: a word
    draws.push_back(0.01);                // "um", the position stays
    draws.insert(draws.end(), {0.5, 0});
    Reading reading(numberedWords(30), draws);
    reading.speaker->start();
    reading.clock->advanceTo(60000);

    std::vector<std::string> words;
    for (const Said& said : reading.said) {
        words.push_back(said.word);
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 27; ++i) {
        expected.push_back("w" + std::to_string(i));
    }
    expected.insert(expected.end(),
                    {"sorry", "w23", "um", "w24", "w25", "w26", "w27", "w28", "w29"});
    EXPECT_EQ(words, expected);
    ASSERT_EQ(reading.said.size(), expected.size());
    // With zero jitter, each word gap is exactly 260, so w26 lands at 600 + 26 * 260 = 7360.
    EXPECT_EQ(reading.said[26].ms, 600 + 26 * 260);
    EXPECT_EQ(reading.said[27].ms - reading.said[26].ms, 260); // "sorry" after a word's pause
    EXPECT_EQ(reading.said[28].ms - reading.said[27].ms, 700); // after "sorry"
    EXPECT_EQ(reading.said[30].ms - reading.said[29].ms, 380); // after "um"
}

TEST(SimulatedSpeaker, SetPositionDropoutAndStop)
{
    // Forty draws of 0.5 keep every gap at 320 and choose no filler.
    Reading reading(numberedWords(10), std::vector<double>(40, 0.5));
    reading.speaker->start();
    reading.clock->advanceTo(600);
    // At 600 w0 has just been said; the next word, w5, comes 320 ms later at 920.
    reading.speaker->setPosition(5); // the prompter moved the cursor
    reading.clock->advanceTo(920);
    // w6 comes at 2920, 2000 ms after w5 rather than 2320, so here the dropout takes the place of
    // the word's usual gap.
    reading.speaker->dropout(2000);
    reading.clock->advanceTo(3000);
    EXPECT_EQ(reading.said, (std::vector<Said>{{600, "w0"}, {920, "w5"}, {2920, "w6"}}));

    // A listener that stops the speaker on a word hears no more.
    QObject::connect(reading.speaker.get(), &SimulatedSpeaker::words,
                     [&] { reading.speaker->stop(); });
    // The recording listener was connected first, so it still records w7 before this listener
    // stops the speaker, leaving four words.
    reading.clock->advanceTo(60000);
    EXPECT_EQ(reading.said.size(), 4U);
    EXPECT_FALSE(reading.speaker->isRunning());
    reading.speaker->dropout(10); // stopped: no effect
    reading.clock->advanceTo(120000);
    EXPECT_EQ(reading.said.size(), 4U);
}

// Polls `done`, processing events for up to 20 ms at a time so replies queued from other threads
// get delivered. Returns false once `ms` (60 s by default) has passed.
bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(TranscribeClip, HearsAFliteReadingThroughTheRecogniserThread)
{
    application();
    const std::string text = "It keeps the heat in and the plastic off.";
    const fs::path wav =
        fs::temp_directory_path() / ("tellwave-clip-" + std::to_string(getpid()) + ".wav");
    const std::string command = "flite -voice slt -t '" + text + "' -o " + wav.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << "flite is needed: scripts/install-deps.sh";
    auto clip = readAudioFile(wav);
    fs::remove(wav);
    ASSERT_TRUE(clip.ok()) << clip.error();

    // Cut right where the voice stops: only the added silence lets the last word end.
    std::vector<float> samples = clip.value().samples;
    // Drops trailing samples quieter than 0.01, so the clip ends on the last voiced sample.
    while (!samples.empty() && std::abs(samples.back()) < 0.01F) {
        samples.pop_back();
    }
    SpeechEngineOptions options;
    options.kind = EngineKind::System;
    options.scriptText = QString::fromStdString(text);
    std::optional<QStringList> heard;
    QString error;
    QObject context;
    transcribeClip(QList<float>(samples.begin(), samples.end()), clip.value().sampleRate, options,
                   &context, [&](const QStringList& words, const QString& message) {
                       heard = words;
                       error = message;
                   });
    // Gives the recogniser up to 60 s to answer.
    ASSERT_TRUE(waitFor([&] { return heard.has_value(); }));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // PocketSphinx on a synthetic voice misses a word here and there; the order holds, and
    // the last word, cut short, is there.
    ASSERT_FALSE(heard->isEmpty());
    EXPECT_TRUE(heard->join(' ').toLower().startsWith(QStringLiteral("it keeps the heat")))
        << heard->join(' ').toStdString();
    EXPECT_EQ(heard->last().toLower(), QStringLiteral("off"));
}

// A Sherpa engine with a pack folder that does not exist. Each of two attempts must report a
// non-empty error and no words rather than hang, so a failed start is not left behind as a stuck
// state.
TEST(TranscribeClip, AFailedStartIsReportedAndTriedAgain)
{
    application();
    SpeechEngineOptions options;
    options.kind = EngineKind::Sherpa;
    options.packDir = QStringLiteral("/nonexistent/tellwave-pack");
    QObject context;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::optional<QString> error;
        // 1600 silent samples at 16000 Hz make a clip of 0.1 s.
        transcribeClip(QList<float>(1600, 0.0F), 16000, options, &context,
                       [&](const QStringList& words, const QString& message) {
                           EXPECT_TRUE(words.isEmpty());
                           error = message;
                       });
        ASSERT_TRUE(waitFor([&] { return error.has_value(); }));
        EXPECT_FALSE(error->isEmpty());
    }
}

} // namespace
} // namespace tellwave
