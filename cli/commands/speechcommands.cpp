#include "commands/speechcommands.h"

#include "speech/audiofile.h"
#include "speech/decoders.h"
#include "speech/microphoneprocessor.h"
#include "speech/speechtypes.h"
#include "speech/transcription.h"
#include "text/scripttext.h"
#include "tracker/speakerpause.h"
#include "tracker/voicetracker.h"
#include "voicepack/voicepackmanifest.h"
#include "voicepack/voicepackstore.h"

#include <cmath>

namespace tellwave::cli {

namespace {

EngineChoice chooseEngine(const Arguments& arguments, const std::string* scriptText,
                          std::string_view command)
{
    return speechEngine(arguments.option("engine"), arguments.option("pack"), scriptText, command);
}

AudioClip readClip(const Arguments& arguments, std::string_view command)
{
    const auto path = arguments.option("audio");
    if (!path) {
        throw CliError(std::string(command) + " needs --audio FILE.wav.");
    }
    auto clip = readAudioFile(*path);
    if (!clip) {
        throw CliError(clip.error());
    }
    return std::move(clip).value();
}

// On unless asked otherwise, as in the program, so that figures measure the program's path.
bool micProcessing(const Arguments& arguments, std::string_view command)
{
    const auto value = arguments.option("mic-processing");
    if (value && *value != "on" && *value != "off") {
        throw CliError(std::string(command) + ": --mic-processing is on or off.");
    }
    return !value || *value == "on";
}

double rounded(double value, double unit)
{
    return std::round(value / unit) / std::round(1 / unit);
}

Json wordList(const std::vector<TimedWord>& words)
{
    Json list = Json::array();
    for (const TimedWord& word : words) {
        list.push_back({{"w", word.w},
                        {"t", rounded(word.t, 0.001)},
                        {"heardAt", rounded(word.heardAt, 0.001)}});
        if (word.evidence != WordEvidence{}) {
            list.back()["acoustic"] = rounded(word.evidence.acousticPerFrame, 0.1);
            list.back()["levelDb"] = rounded(word.evidence.relativeLevelDb, 0.1);
            list.back()["confident"] = word.evidence.confident;
        }
    }
    return list;
}

Json statusJson(const VoicePackStatus& status)
{
    Json out = {{"status", voicePackStatusName(status.status)}};
    switch (status.status) {
    case VoicePackStatus::Kind::Installed:
    case VoicePackStatus::Kind::Missing:
        if (status.totalBytes) {
            out["totalBytes"] = *status.totalBytes;
        }
        break;
    case VoicePackStatus::Kind::Downloading:
        out["done"] = status.done;
        out["total"] = status.total;
        break;
    case VoicePackStatus::Kind::Error:
        out["message"] = status.message;
        break;
    case VoicePackStatus::Kind::Unknown:
        break;
    }
    out["line"] = voicePackStatusLine(status);
    return out;
}

// The tracker fed the words of each block as the prompter feeds it, with the prompter's pause
// timed in audio time; the cursor's moves, each with the audio fed so far.
class FollowedReading {
public:
    explicit FollowedReading(const std::string& script)
        : m_tracker(tokenizeScript(script).tokens)
        , m_cursor(m_tracker.cursor())
    {}

    void block(const std::vector<TimedWord>& words, double audioSeconds)
    {
        const std::int64_t nowMs = std::llround(audioSeconds * 1000);
        if (words.empty()) {
            if (m_pause.begins(nowMs)) {
                moveTo(m_tracker.speakerPaused(), audioSeconds);
            }
            return;
        }
        m_pause.wordsHeard(nowMs);
        m_batch.clear();
        m_confidence.clear();
        for (const TimedWord& word : words) {
            m_batch.push_back(word.w);
            m_confidence.push_back(word.evidence.confident ? WordConfidence::Confident
                                                           : WordConfidence::Unsure);
        }
        moveTo(m_tracker.feed(m_batch, m_confidence), audioSeconds);
    }

    [[nodiscard]] Json& events() { return m_events; }
    [[nodiscard]] std::size_t tokenCount() const { return m_tracker.tokenCount(); }

private:
    void moveTo(std::size_t cursor, double audioSeconds)
    {
        if (cursor != m_cursor) {
            m_cursor = cursor;
            m_events.push_back({{"t", rounded(audioSeconds, 0.001)}, {"cursor", cursor}});
        }
    }

    VoiceTracker m_tracker;
    std::size_t m_cursor;
    Json m_events = Json::array();
    std::vector<std::string> m_batch;
    std::vector<WordConfidence> m_confidence;
    SpeakerPause m_pause;
};

} // namespace

EngineChoice speechEngine(const std::optional<std::string>& engine,
                          const std::optional<std::string>& packDir, const std::string* scriptText,
                          std::string_view command)
{
    if (engine && *engine != "sherpa" && *engine != "system") {
        throw CliError(std::string(command) + ": --engine is sherpa or system.");
    }
    std::optional<Result<std::vector<PackFile>>> pack;
    if (packDir) {
        pack = readModelFolder(*packDir);
    } else if (!engine || *engine == "sherpa") {
        pack = VoicePackStore(VoicePackStore::defaultCacheDir(), nullptr).read();
    }
    const bool sherpa = engine ? *engine == "sherpa" : (pack && pack->ok());
    if (sherpa) {
        if (!pack || !pack->ok()) {
            throw CliError(pack ? pack->error() : std::string(voicepackmessages::notDownloaded));
        }
        return {sherpaDecoderFactory(), std::move(*pack).value(), EngineKind::Sherpa};
    }
    if (!scriptText) {
        throw CliError(std::string(command) + " --engine system needs --script FILE.");
    }
    return {systemDecoderFactory(*scriptText), {}, EngineKind::System};
}

Command transcribeCommand()
{
    return {"transcribe",
            "transcribe --audio FILE.wav [--engine sherpa|system] [--pack DIR] [--script FILE]",
            [](const auto& args, CliContext& context) {
                const Arguments arguments(args, {"audio", "engine", "pack", "script"});
                arguments.expectAtMostPositional(0);
                std::optional<std::string> script;
                if (const auto path = arguments.option("script")) {
                    script = readInput(&*path, context);
                }
                EngineChoice engine =
                    chooseEngine(arguments, script ? &*script : nullptr, "transcribe");
                const AudioClip clip = readClip(arguments, "transcribe");
                auto transcript = transcribeAudio(engine.factory, std::move(engine.files), clip);
                if (!transcript) {
                    throw CliError(transcript.error());
                }
                const Transcript& t = transcript.value();
                return Json{
                    {"words", wordList(t.words)},
                    {"rtf", rounded(t.decodeSeconds / std::max(t.audioSeconds, 1e-9), 1e-4)},
                    {"engine", engineKindName(engine.kind)},
                    {"loadSeconds", rounded(t.loadSeconds, 1e-3)},
                    {"audioSeconds", rounded(t.audioSeconds, 1e-3)}};
            }};
}

Command followCommand()
{
    return {"follow",
            "follow --script FILE --audio FILE.wav [--engine sherpa|system] [--pack DIR] "
            "[--mic-processing on|off]",
            [](const auto& args, CliContext& context) {
                const Arguments arguments(args,
                                          {"audio", "engine", "pack", "script", "mic-processing"});
                arguments.expectAtMostPositional(0);
                MicrophoneProcessor microphone(micProcessing(arguments, "follow"));
                const auto path = arguments.option("script");
                if (!path) {
                    throw CliError("follow needs --script FILE.");
                }
                const std::string script = readInput(&*path, context);
                EngineChoice engine = chooseEngine(arguments, &script, "follow");
                const AudioClip clip = readClip(arguments, "follow");

                FollowedReading reading(script);
                auto transcript = transcribeAudio(
                    engine.factory, std::move(engine.files), clip,
                    [&](const std::vector<TimedWord>& words, double audioSeconds) {
                        reading.block(words, audioSeconds);
                    },
                    &microphone);
                if (!transcript) {
                    throw CliError(transcript.error());
                }
                const Transcript& t = transcript.value();
                return Json{
                    {"events", std::move(reading.events())},
                    {"words", wordList(t.words)},
                    {"rtf", rounded(t.decodeSeconds / std::max(t.audioSeconds, 1e-9), 1e-4)},
                    {"engine", engineKindName(engine.kind)},
                    {"micProcessing", microphone.enabled()},
                    {"tokens", reading.tokenCount()}};
            }};
}

Command voicepackCommand()
{
    return {"voicepack",
            "voicepack status [--from URL|DIR] | install --from URL|DIR | verify DIR | remove "
            "[--cache DIR]",
            [](const auto& args, CliContext&) {
                const Arguments arguments(args, {"from", "cache"});
                const auto& positional = arguments.positional();
                if (positional.empty()) {
                    throw CliError("voicepack needs status, install, verify DIR or remove.");
                }
                const std::string& action = positional.front();
                const std::filesystem::path cache =
                    arguments.option("cache").value_or(VoicePackStore::defaultCacheDir().string());
                const auto from = arguments.option("from");
                VoicePackStore store(cache, from ? makePackFetcher(*from) : nullptr);

                if (action == "status" && positional.size() == 1) {
                    return statusJson(store.check());
                }
                if (action == "install" && positional.size() == 1) {
                    if (!from) {
                        throw CliError("voicepack install needs --from URL|DIR.");
                    }
                    auto installed = store.download([](const VoicePackStatus&) {});
                    if (!installed) {
                        throw CliError(installed.error());
                    }
                    return statusJson(store.check());
                }
                if (action == "remove" && positional.size() == 1) {
                    const VoicePackStatus removed = store.remove();
                    if (removed.status == VoicePackStatus::Kind::Error) {
                        throw CliError(removed.message);
                    }
                    return statusJson(removed);
                }
                if (action == "verify" && positional.size() == 2) {
                    auto failed = VoicePackStore::verifyFolder(positional[1]);
                    if (!failed) {
                        throw CliError(failed.error());
                    }
                    return Json{{"ok", failed.value().empty()}, {"damaged", failed.value()}};
                }
                throw CliError("voicepack needs status, install, verify DIR or remove.");
            }};
}

} // namespace tellwave::cli
