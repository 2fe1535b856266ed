/*
 * Implements the "timeline" and "studio" commands. The timeline command replays a JSON list of
 * events into a TimelineCollector in virtual time. It answers with the timeline at each snapshot
 * or stop event and with the last stopped timeline as "final". The studio command first checks
 * which options go with which action, then opens the StudioDatabase only for the actions that need
 * it. It turns each database result into JSON, and valueOr turns every database failure into a
 * CliError that ends the command.
 */
#include "commands/studiocommands.h"

#include "commands/exportcommands.h"
#include "commands/plancommands.h"
#ifdef TELLWAVE_CLI_VIDEO
#include "commands/exportcommands.h"
#endif
#include "commands/recordcommands.h"
#include "commands/soundcommands.h"
#include "studio/studiodatabase.h"
#include "studio/takedownload.h"
#include "studio/timelinecollector.h"
#include "util/storedjson.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace tellwave::cli {

namespace {

// The most events one replay takes, so that a hostile list can't hold the machine.
constexpr std::size_t kMaxEvents = 1'000'000;

// Reads an event's "at" as whole milliseconds, naming the event's index when it is missing, not a
// number, infinite, NaN or beyond ±9e15. That bound lies just below 2^53, so any accepted value
// fits an int64 and llround cannot overflow.
std::int64_t eventInstant(const nlohmann::json& event, std::size_t index)
{
    const auto at = event.find("at");
    if (at == event.end() || !at->is_number() || !std::isfinite(at->get<double>()) ||
        std::fabs(at->get<double>()) > 9e15) {
        throw CliError("timeline: event " + std::to_string(index) +
                       " needs \"at\", a time in milliseconds.");
    }
    // Integers are taken as they are; fractions round to the nearest millisecond, halves away from
    // zero, so 12.5 gives 13 and -12.5 gives -13.
    return at->is_number_integer() ? at->get<std::int64_t>() : std::llround(at->get<double>());
}

// Gives each heard word its instant, position for position with the "instants" array. A bad entry
// becomes nullopt instead of failing the event, so the words after it keep their places; a missing
// or non-array list gives an empty vector.
std::vector<std::optional<std::int64_t>> instantsOf(const nlohmann::json& event)
{
    std::vector<std::optional<std::int64_t>> instants;
    const auto list = event.find("instants");
    if (list == event.end() || !list->is_array()) {
        return instants;
    }
    for (const auto& instant : *list) {
        if (instant.is_number() && std::isfinite(instant.get<double>()) &&
            std::fabs(instant.get<double>()) <= 9e15) {
            instants.emplace_back(std::llround(instant.get<double>()));
        } else {
            instants.emplace_back(std::nullopt);
        }
    }
    return instants;
}

// A collector with nothing to show still yields an entry, with JSON null as its timeline.
Json timelineOrNull(const std::optional<TakeTimeline>& timeline)
{
    return timeline ? timelineToJson(*timeline) : Json(nullptr);
}

// Dispatches each event on the first key found in the fixed order start, pause, resume, heard,
// level, cursor, snapshot, stop, so an event carrying both "pause" and "stop" only pauses. The
// answer is {"snapshots":[{"at","timeline"}…],"final":…}.
Json replayTimeline(const nlohmann::json& input)
{
    // Anything but an object, such as a bare array, is refused here just as an object without
    // "events" is.
    const auto events = input.is_object() ? input.find("events") : input.end();
    if (events == input.end() || !events->is_array()) {
        throw CliError("timeline needs {\"events\":[…]}.");
    }
    // The cap is checked before any event runs, so an oversized list does no partial work.
    if (events->size() > kMaxEvents) {
        throw CliError("timeline takes at most " + std::to_string(kMaxEvents) + " events.");
    }
    TimelineCollector collector;
    Json snapshots = Json::array();
    // Stays null when the list has no stop event.
    Json final = nullptr;
    std::size_t index = 0;
    for (const auto& event : *events) {
        if (!event.is_object()) {
            throw CliError("timeline: event " + std::to_string(index) + " isn’t an object.");
        }
        // "at" is checked before the kind, so an event of unknown kind with a bad time reports the
        // time.
        const std::int64_t at = eventInstant(event, index);
        if (const auto start = event.find("start"); start != event.end()) {
            // A start value that isn't an integer starts the collector with 0.
            collector.start(start->is_number_integer() ? start->get<std::int64_t>() : 0, at);
        } else if (event.contains("pause")) {
            collector.pause(at);
        } else if (event.contains("resume")) {
            collector.resume(at);
        } else if (const auto heard = event.find("heard"); heard != event.end()) {
            std::vector<std::string> words;
            // A "heard" that isn't an array still reaches the collector, as an empty list of
            // words.
            if (heard->is_array()) {
                for (const auto& word : *heard) {
                    // Non-string words become empty strings, so the words stay aligned with their
                    // instants.
                    words.push_back(word.is_string() ? word.get<std::string>() : std::string());
                }
            }
            collector.heard(words, instantsOf(event), at);
        } else if (const auto level = event.find("level"); level != event.end()) {
            // A level that isn't a number is dropped without an error, as is a non-integer cursor
            // below.
            if (level->is_number()) {
                collector.level(level->get<double>(), at);
            }
        } else if (const auto cursor = event.find("cursor"); cursor != event.end()) {
            if (cursor->is_number_integer()) {
                collector.cursor(cursor->get<std::int64_t>(), at);
            }
        } else if (event.contains("snapshot")) {
            snapshots.push_back({{"at", at}, {"timeline", timelineOrNull(collector.snapshot(at))}});
        } else if (event.contains("stop")) {
            // Each stop replaces "final", so with several stops the last one wins, and each one is
            // also listed among the snapshots.
            final = timelineOrNull(collector.stop(at));
            snapshots.push_back({{"at", at}, {"timeline", final}});
        } else {
            throw CliError("timeline: event " + std::to_string(index) +
                           " says none of start, pause, resume, heard, level, cursor, "
                           "snapshot or stop.");
        }
        ++index;
    }
    return Json{{"snapshots", std::move(snapshots)}, {"final", std::move(final)}};
}

// The take as the list shows it: everything but the timeline and the script, which a list
// never reads.
Json takeSummary(const Take& take)
{
    RecordJson value = takeToJson(take);
    value.erase("timeline");
    value.erase("scriptBody");
    return value;
}

// The folder comes from studioFolder, which refuses a path that exists but isn't a folder before
// the database is built.
StudioDatabase openStudio(const Arguments& arguments)
{
    StudioDatabase::Options options;
    options.folder = studioFolder(arguments);
    return StudioDatabase(std::move(options));
}

// Takes the Result by value and moves its value out; an error ends the command with the Result's
// own message.
template <typename T> T valueOr(Result<T> result)
{
    if (!result) {
        throw CliError(result.error());
    }
    return std::move(result).value();
}

// Wants exactly the action and one ID. Both ["take"] and ["take","a","b"] fail with "studio take
// ID".
const std::string& takeIdArgument(const std::vector<std::string>& positional, const char* usage)
{
    if (positional.size() != 2) {
        throw CliError(std::string("studio ") + usage);
    }
    return positional[1];
}

// The database's "unreadable" field is passed through as it is next to the summaries.
Json listTakes(StudioDatabase& studio)
{
    const StudioList<Take> list = valueOr(studio.listTakes());
    Json takes = Json::array();
    for (const Take& take : list.items) {
        takes.push_back(takeSummary(take));
    }
    return Json{{"takes", std::move(takes)}, {"unreadable", list.unreadable}};
}

// Only takes still recording are recovered, and a recovery that yields no take is left out. A
// failed recovery ends the command, and the takes recovered before it go unlisted.
Json recoverAll(StudioDatabase& studio)
{
    const StudioList<Take> list = valueOr(studio.listTakes());
    Json recovered = Json::array();
    for (const Take& take : list.items) {
        if (take.isRecording()) {
            if (auto finished = valueOr(studio.recoverTake(take.id))) {
                recovered.push_back(takeSummary(*finished));
            }
        }
    }
    return Json{{"recovered", std::move(recovered)}};
}

// The plan of a stored edit over the stored takes its clips name.
Json planOfStoredEdit(StudioDatabase& studio, const std::string& id)
{
    // A stored edit that isn't found is an error, while a take one of its clips names but the
    // database lacks is simply left out of the map.
    const auto edit = valueOr(studio.getProject(id));
    if (!edit) {
        throw CliError("That edit isn’t on this device.");
    }
    TakesById takes;
    for (const Clip& clip : edit->clips) {
        // Each take is fetched once, however many clips name it.
        if (!takes.contains(clip.takeId)) {
            if (auto take = valueOr(studio.getTake(clip.takeId))) {
                takes[clip.takeId] = std::make_shared<const Take>(std::move(*take));
            }
        }
    }
    // The plan goes to planJson with an empty second argument.
    return planJson(buildEditPlan(*edit, takes), {});
}

} // namespace

// A path that doesn't exist passes, because only a stat that succeeds on something other than a
// folder is refused.
std::string studioFolder(const Arguments& arguments)
{
    std::string folder =
        arguments.option("studio").value_or(StudioDatabase::defaultFolder().string());
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        throw CliError("Couldn’t use " + folder + " as the studio: it isn’t a folder.");
    }
    return folder;
}

Command timelineCommand()
{
    return {"timeline", "timeline [FILE|-]", [](const auto& args, CliContext& context) {
                const Arguments arguments(args, {});
                arguments.expectAtMostPositional(1);
                // With no positional argument, readInput is handed a null path.
                const std::string* path =
                    arguments.positional().empty() ? nullptr : arguments.positional().data();
                const auto input = parseStoredJson(readInput(path, context));
                // Input that parseStoredJson can't read as JSON gives no value and is refused
                // here.
                if (!input) {
                    throw CliError("timeline needs JSON: {\"events\":[…]}.");
                }
                return replayTimeline(*input);
            }};
}

Command studioCommand()
{
    return {
        "studio",
        "studio takes | take ID | recover ID | recover --all | delete ID | open-take ID | "
        "cuts ID | plan EDIT_ID | download ID --to FOLDER | add-take --media FILE [--screen FILE] "
        "--script FILE [--timeline FILE.json] [--title TEXT] | add-angle --take ID --file FILE "
        "| export EDIT_ID [--sound] [--quality 720|1080|1440] [--to DIR] [--progress] "
        "[--studio DIR]",
        [](const auto& args, CliContext& context) -> CommandOutput {
            // The first list holds the options that take a value, the second the bare flags.
            const Arguments arguments(args,
                                      {"studio", "to", "media", "screen", "script", "timeline",
                                       "title", "take", "file", "quality"},
                                      {"all", "sound", "progress"});
            const auto& positional = arguments.positional();
            if (positional.empty()) {
                throw CliError("studio needs takes, take, recover, delete, open-take, cuts, plan, "
                               "download, export, add-take or add-angle.");
            }
            const std::string& action = positional.front();
            // Export is handed off before the option checks below, so it alone may take --sound,
            // --quality and --progress, and it checks its own options.
            if (action == "export") {
                return studioExport(arguments);
            }
            for (const char* option : {"sound", "quality", "progress"}) {
                if (arguments.has(option)) {
                    throw CliError(std::string("--") + option + " goes with studio export.");
                }
            }
            // Download requires --to and every other action refuses it; export has already
            // returned by now.
            if (arguments.has("to") != (action == "download")) {
                throw CliError("--to goes with studio download or export.");
            }
            if (arguments.has("all") && action != "recover") {
                throw CliError("--all goes with studio recover.");
            }
            // Both --take and --file are needed by add-angle and refused by every other action.
            if (arguments.has("take") != (action == "add-angle") ||
                arguments.has("file") != (action == "add-angle")) {
                throw CliError("--take and --file go with studio add-angle.");
            }
            // With an extra positional argument, add-angle falls through to the closing usage
            // error after the studio is opened.
            if (action == "add-angle" && positional.size() == 1) {
                return addAngle(arguments);
            }
            if (action == "add-take" && positional.size() == 1) {
                return addTake(arguments, context);
            }
            // These options are only checked once add-take has returned, so any other action that
            // carries one is refused.
            for (const char* option : {"media", "screen", "script", "timeline", "title"}) {
                if (arguments.has(option)) {
                    throw CliError(std::string("--") + option + " goes with studio add-take.");
                }
            }
            // The folder is checked first; the database is opened only after this and every check
            // above have passed.
            if (arguments.has("to")) {
                // Refused before the studio is opened, so nothing is read or written.
                if (const auto problem = downloadFolderProblem(*arguments.option("to"))) {
                    throw CliError(*problem);
                }
            }
            StudioDatabase studio = openStudio(arguments);
            // "takes" with an extra argument matches no branch and ends with the usage error.
            if (action == "takes" && positional.size() == 1) {
                return listTakes(studio);
            }
            if (action == "take") {
                const auto take = valueOr(studio.getTake(takeIdArgument(positional, "take ID")));
                if (!take) {
                    throw CliError(std::string(studiomessages::noSuchTake));
                }
                return takeToJson(*take);
            }
            // With --all and an ID this branch is skipped, and the branch below recovers just that
            // ID.
            if (action == "recover" && arguments.has("all") && positional.size() == 1) {
                return recoverAll(studio);
            }
            if (action == "recover") {
                const auto take =
                    valueOr(studio.recoverTake(takeIdArgument(positional, "recover ID")));
                if (!take) {
                    throw CliError(std::string(studiomessages::noSuchTake));
                }
                return takeSummary(*take);
            }
            if (action == "delete") {
                const std::string& id = takeIdArgument(positional, "delete ID");
                // The take is looked up first, so a missing ID gives the same no-such-take message
                // as the other actions.
                if (!valueOr(studio.getTake(id))) {
                    throw CliError(std::string(studiomessages::noSuchTake));
                }
                valueOr(studio.deleteTake(id));
                return Json{{"deleted", id}};
            }
            if (action == "open-take") {
                const auto project =
                    valueOr(studio.openTake(takeIdArgument(positional, "open-take ID")));
                if (!project) {
                    throw CliError(std::string(studiomessages::noSuchTake));
                }
                return Json{{"project", *project}};
            }
            if (action == "cuts") {
                const auto take = valueOr(studio.getTake(takeIdArgument(positional, "cuts ID")));
                if (!take) {
                    throw CliError(std::string(studiomessages::noSuchTake));
                }
                return cutsJson(*take);
            }
            if (action == "plan") {
                return planOfStoredEdit(studio, takeIdArgument(positional, "plan EDIT_ID"));
            }
            // The check on --to above guarantees the option is present here.
            if (action == "download") {
                const auto written = valueOr(
                    downloadTake(studio, takeIdArgument(positional, "download ID --to FOLDER"),
                                 *arguments.option("to")));
                Json files = Json::array();
                for (const auto& path : written) {
                    files.push_back(path.string());
                }
                return Json{{"files", std::move(files)}};
            }
            throw CliError("studio needs takes, take ID, recover ID, recover --all, delete ID, "
                           "open-take ID, cuts ID, plan EDIT_ID, download ID --to FOLDER, "
                           "export EDIT_ID, add-take or add-angle.");
        }};
}

} // namespace tellwave::cli
