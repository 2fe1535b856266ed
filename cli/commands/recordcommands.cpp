#include "commands/recordcommands.h"

#include "commands/studiocommands.h"
#include "commands/takefollower.h"
#include "media/mediafacts.h"
#include "media/takerecorder.h"
#include "studio/studiorules.h"
#include "studio/studiostorage.h"
#include "studio/timelinecollector.h"
#include "system/systemclock.h"
#include "util/storedjson.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

namespace tellwave::cli {

namespace {

// How often the level is sampled, and how often the take's record is rewritten.
constexpr std::int64_t kLevelMs = 100;
constexpr std::int64_t kSaveMs = 5000;
// At most a day of recording from the command line.
constexpr std::int64_t kMaxSeconds = 86'400;

std::int64_t steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct PauseSpan {
    double pauseAt = 0;
    double resumeAt = 0;
};

double secondsOf(const std::string& text, const char* option)
{
    double value = 0;
    try {
        std::size_t used = 0;
        value = std::stod(text, &used);
        if (used != text.size() || !std::isfinite(value) || value < 0) {
            throw std::invalid_argument(text);
        }
    } catch (const std::logic_error&) {
        throw CliError(std::string("--") + option + " needs seconds, not “" + text + "”.");
    }
    return value;
}

std::vector<PauseSpan> pauseSpans(const Arguments& arguments)
{
    const auto pauses = arguments.all("pause-at");
    const auto resumes = arguments.all("resume-at");
    if (pauses.size() != resumes.size()) {
        throw CliError("Each --pause-at needs a --resume-at.");
    }
    std::vector<PauseSpan> spans;
    double last = 0;
    for (std::size_t k = 0; k < pauses.size(); ++k) {
        const PauseSpan span{secondsOf(pauses[k], "pause-at"), secondsOf(resumes[k], "resume-at")};
        if (span.pauseAt < last || span.resumeAt <= span.pauseAt) {
            throw CliError("Pauses go in order, each resumed after it began.");
        }
        last = span.resumeAt;
        spans.push_back(span);
    }
    return spans;
}

std::string titleFrom(const Arguments& arguments, const std::string& script)
{
    if (const auto title = arguments.option("title")) {
        return *title;
    }
    // The script's first line, as a prompter names a take after its script.
    const auto begin = script.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return "Take";
    }
    std::string line = script.substr(begin, script.find_first_of("\r\n", begin) - begin);
    if (line.size() > 80) {
        line.resize(80);
    }
    return line;
}

void requireRegularFile(const std::string& path, const char* what)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        throw CliError("Couldn’t find " + path + ".");
    }
    if (!S_ISREG(info.st_mode)) {
        throw CliError(std::string("Couldn’t use ") + path + " as " + what + ": it isn’t a file.");
    }
}

StudioDatabase::Options studioOptions(const Arguments& arguments)
{
    StudioDatabase::Options options;
    options.folder = studioFolder(arguments);
    return options;
}

Json record(const Arguments& arguments, CliContext& context)
{
    const auto scriptPath = arguments.option("script");
    if (!scriptPath) {
        throw CliError("record needs --script FILE.");
    }
    const auto seconds = arguments.number("seconds");
    if (!seconds || *seconds <= 0 || *seconds > kMaxSeconds) {
        throw CliError("record needs --seconds, more than 0 and at most a day.");
    }
    const std::string follow = arguments.option("follow").value_or("none");
    if (follow != "none" && follow != "system" && follow != "sherpa") {
        throw CliError("--follow is none, system or sherpa.");
    }
    const std::vector<PauseSpan> pauses = pauseSpans(arguments);
    const std::string script = readInput(&*scriptPath, context);
    std::unique_ptr<TakeFollower> follower;
    if (follow != "none") {
        follower = std::make_unique<TakeFollower>(
            speechEngine(follow, arguments.option("pack"), &script, "record"), script);
    }

    RecorderSources sources;
    sources.camera = arguments.option("camera").value_or("");
    sources.microphone = arguments.option("microphone").value_or("");
    sources.screen = arguments.option("screen").value_or("");
    if (sources.camera.empty() && sources.screen.empty() && sources.microphone.empty()) {
        throw CliError("record needs --camera, --microphone or --screen.");
    }

    StudioStorage storage(studioOptions(arguments));
    TakeRecorder recorder(storage);
    std::atomic<bool> endNow = false;
    std::mutex problemsMutex;
    std::vector<std::string> problems;
    recorder.setProblemHandler([&](const RecorderProblem& problem) {
        {
            const std::lock_guard lock(problemsMutex);
            problems.push_back(problem.message);
        }
        if (problem.endTake) {
            endNow = true;
        }
    });

    if (follower) {
        recorder.setSoundListener([&follower](const float* samples, int count, std::int64_t first) {
            follower->listen(samples, count, first);
        });
    }

    Take take;
    take.id = newId();
    take.scriptId = std::filesystem::path(*scriptPath).filename().string();
    take.title = titleFrom(arguments, script);
    take.scriptBody = script;
    take.createdAt = nowMs();
    auto started = recorder.start(std::move(take), sources);
    if (!started) {
        throw CliError(started.error());
    }

    TimelineCollector collector;
    const std::int64_t begin = steadyNowMs();
    collector.start(0, begin);
    std::size_t nextPause = 0;
    bool paused = false;
    std::int64_t nextSave = begin + kSaveMs;
    for (std::int64_t tick = begin;; tick += kLevelMs) {
        std::this_thread::sleep_until(
            std::chrono::steady_clock::time_point(std::chrono::milliseconds(tick)));
        const std::int64_t now = steadyNowMs();
        const double wall = static_cast<double>(now - begin) / 1000;
        if (!paused && nextPause < pauses.size() && wall >= pauses[nextPause].pauseAt) {
            recorder.pause();
            collector.pause(now);
            paused = true;
        }
        if (paused && wall >= pauses[nextPause].resumeAt) {
            recorder.resume();
            collector.resume(now);
            paused = false;
            ++nextPause;
        }
        collector.level(recorder.microphoneLevel(), now);
        if (follower) {
            follower->deliver(collector, recorder.sampleClock(), now);
        }
        if (now >= nextSave) {
            if (const auto snapshot = collector.snapshot(now)) {
                recorder.saveTimeline(*snapshot);
            }
            nextSave += kSaveMs;
        }
        if (endNow || (!paused && collector.elapsed(now) >= *seconds)) {
            break;
        }
    }
    const std::int64_t end = steadyNowMs();
    if (follower) {
        follower->deliver(collector, recorder.sampleClock(), end);
    }
    const TakeTimeline timeline = collector.stop(end).value_or(TakeTimeline{});
    const RecorderCounters counters = recorder.counters();
    const std::int64_t stopping = steadyNowMs();
    auto finished = recorder.stop(timeline);
    const std::int64_t stopMs = steadyNowMs() - stopping;
    if (follower && !follower->problem().empty()) {
        problems.push_back(follower->problem());
    }
    for (const std::string& problem : problems) {
        std::cerr << problem << '\n';
    }
    if (!finished) {
        throw CliError(finished.error());
    }
    Json out = takeToJson(finished.value());
    out["recorder"] = {{"picturesEncoded", counters.picturesEncoded},
                       {"picturesDropped", counters.picturesDropped},
                       {"picturesRepeated", counters.picturesRepeated},
                       {"screenPicturesDropped", counters.screenPicturesDropped},
                       {"stopMs", stopMs}};
    return out;
}

} // namespace

Command recordCommand()
{
    return {"record",
            "record --studio DIR --script FILE [--title TEXT] [--camera SOURCE] "
            "[--microphone SOURCE] [--screen SOURCE] [--follow none|system|sherpa] [--pack DIR] "
            "--seconds N "
            "[--pause-at S --resume-at S]…",
            [](const auto& args, CliContext& context) -> CommandOutput {
                const Arguments arguments(args,
                                          {"studio", "script", "title", "camera", "microphone",
                                           "screen", "follow", "seconds", "pause-at", "resume-at"});
                arguments.expectAtMostPositional(0);
                return record(arguments, context);
            }};
}

Json addTake(const Arguments& arguments, CliContext& context)
{
    const auto media = arguments.option("media");
    const auto scriptPath = arguments.option("script");
    if (!media || !scriptPath) {
        throw CliError("studio add-take needs --media FILE and --script FILE.");
    }
    // Checked before anything is read or stored.
    requireRegularFile(*media, "a recording");
    const auto screenPath = arguments.option("screen");
    if (screenPath) {
        requireRegularFile(*screenPath, "a screen recording");
    }
    const std::string script = readInput(&*scriptPath, context);
    std::optional<TakeTimeline> timeline;
    if (const auto path = arguments.option("timeline")) {
        const auto parsed = parseStoredJson(readInput(&*path, context));
        if (!parsed || !parsed->is_object()) {
            throw CliError("Couldn’t read " + *path + " as a timeline.");
        }
        timeline = timelineFromJson(*parsed);
    }
    const auto facts = readMediaFacts(*media);
    if (!facts) {
        throw CliError(facts.error());
    }
    std::optional<MediaFacts> screenFacts;
    if (screenPath) {
        auto read = readMediaFacts(*screenPath);
        if (!read || !read.value().picture) {
            throw CliError(read ? *screenPath + " holds no picture." : read.error());
        }
        screenFacts = std::move(read).value();
    }
    if (!timeline) {
        const auto levels = measureLevels(*media, TakeTimeline::kLevelStep);
        if (!levels) {
            throw CliError(levels.error());
        }
        timeline = TakeTimeline{};
        timeline->duration = facts.value().duration;
        timeline->rms = levels.value();
        timeline->cursor = {CursorMark{0, 0}};
    }

    Take take;
    take.id = newId();
    take.scriptId = std::filesystem::path(*scriptPath).filename().string();
    take.title = arguments.option("title").value_or(std::filesystem::path(*media).stem().string());
    take.scriptBody = script;
    take.createdAt = nowMs();
    take.duration = facts.value().duration;
    take.mime = facts.value().mime;
    take.width = facts.value().picture ? facts.value().width
                 : screenFacts         ? screenFacts->width
                                       : 1280;
    take.height = facts.value().picture ? facts.value().height
                  : screenFacts         ? screenFacts->height
                                        : 720;
    take.status = Take::kReady;
    take.timeline = *timeline;

    StudioDatabase studio(studioOptions(arguments));
    const auto stored = studio.importFile(StoredFile{take.id, "", take.mime, "", 0, {}}, *media);
    if (!stored) {
        throw CliError(stored.error());
    }
    take.size = stored.value().size;
    if (screenFacts) {
        const auto screen = studio.importFile(
            StoredFile{screenFileId(take.id), "", screenFacts->mime, "", 0, {}}, *screenPath);
        if (!screen) {
            throw CliError(screen.error());
        }
        take.screen = TakeScreen{screenFacts->mime, screenFacts->width, screenFacts->height,
                                 screen.value().size, screenFacts->sound};
        take.camera = facts.value().picture;
    }
    // The row comes last: files it does not name yet are cleaned away after a crash.
    if (const auto put = studio.putTake(take); !put) {
        throw CliError(put.error());
    }
    return takeToJson(take);
}

} // namespace tellwave::cli
