/*
 * Implements the track, follow-words and health commands, which turn a script file plus heard
 * words, or a list of speech events, into JSON. track and follow-words both build a VoiceTracker
 * from --script and --start through trackerFor and feed it words. track feeds one batch per
 * positional argument and reports each cursor, while follow-words loads timed words from a JSON
 * list and replays them with replayHeardWords. health replays a JSON list of timestamped events
 * into a SpeechHealth and reports its state at every tick. Malformed input throws a CliError whose
 * message names the one-based position of the bad entry.
 */
#include "commands/trackcommands.h"

#include "speech/speechhealth.h"
#include "text/scripttext.h"
#include "tracker/cursorreplay.h"
#include "tracker/voicetracker.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tellwave::cli {

namespace {

using json = Json;

// Returns the named option's value, or throws a CliError such as "track needs --script FILE."
// built from the command name, the option and the placeholder in what.
std::string requiredOption(const Arguments& arguments, const std::string& name,
                           std::string_view command, std::string_view what)
{
    auto value = arguments.option(name);
    if (!value) {
        throw CliError(std::string(command) + " needs --" + name + " " + std::string(what) + ".");
    }
    return *value;
}

// The tracker on the script named by --script, at the token --start (clamped to the script).
VoiceTracker trackerFor(const Arguments& arguments, std::string_view command, CliContext& context)
{
    const std::string path = requiredOption(arguments, "script", command, "FILE");
    // Any 64-bit integer is accepted for --start, and an absent option means token 0.
    const auto start = arguments
                           .integer("start", std::numeric_limits<std::int64_t>::min(),
                                    std::numeric_limits<std::int64_t>::max())
                           .value_or(0);
    const TokenizedScript script = tokenizeScript(readInput(&path, context));
    // Negative starts become 0 before the cast, since casting a negative value to size_t would
    // wrap to a huge index.
    return VoiceTracker(script.tokens, start < 0 ? 0 : static_cast<std::size_t>(start));
}

// Splits a batch on ASCII whitespace and drops empty pieces: " a", a tab, then "bc " gives ["a",
// "bc"]. An empty or all-space batch gives no words.
std::vector<std::string> splitAtSpaces(const std::string& batch)
{
    std::vector<std::string> words;
    std::size_t pos = 0;
    constexpr std::string_view kSpaces = " \t\n\v\f\r";
    while ((pos = batch.find_first_not_of(kSpaces, pos)) != std::string::npos) {
        // find_first_of returns npos after the last word, and min turns that into the string's
        // end.
        const std::size_t end = std::min(batch.find_first_of(kSpaces, pos), batch.size());
        words.push_back(batch.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

// Parses text as JSON without exceptions and requires a top-level array; source only names the
// input in the error messages.
json parseJson(const std::string& text, const std::string& source)
{
    // With no callback and exceptions turned off, a parse error yields a discarded value instead
    // of throwing.
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        throw CliError("Couldn’t read " + source + ": it isn’t valid JSON.");
    }
    if (!parsed.is_array()) {
        throw CliError("Couldn’t read " + source + ": it needs to be a JSON list.");
    }
    return parsed;
}

// Reads an event time as a whole number of milliseconds. index is zero-based and is shown
// one-based in the error.
std::int64_t wholeMilliseconds(const json& value, std::size_t index)
{
    // Integers are taken as they are, except unsigned ones above the int64 maximum, which would
    // not fit.
    if (value.is_number_integer() &&
        (!value.is_number_unsigned() ||
         value.get<std::uint64_t>() <=
             static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double ms = value.get<double>();
        // A float counts only when it is finite, has no fraction and is below 9e15 in magnitude, a
        // range in which doubles hold every integer exactly. 1500.0 gives 1500, while 1500.5 and
        // 1e16 are refused.
        if (std::isfinite(ms) && ms == std::floor(ms) && std::fabs(ms) < 9.0e15) {
            return static_cast<std::int64_t>(ms);
        }
    }
    throw CliError("Event " + std::to_string(index + 1) +
                   " needs a time \"t\" in whole milliseconds.");
}

} // namespace

// Each positional argument is one batch of heard words. The answer lists the cursor after each
// batch in order, then the token the tracker expects next and whether it is done.
Command trackCommand()
{
    return {"track", "track --script FILE [--start N] BATCH…",
            [](const auto& args, CliContext& context) {
                // Arguments is given script and start as this command's option names. Any number
                // of batches may follow; with none, cursors stays empty.
                const Arguments arguments(args, {"script", "start"});
                VoiceTracker tracker = trackerFor(arguments, "track", context);
                json cursors = json::array();
                for (const std::string& batch : arguments.positional()) {
                    // The same tracker takes every batch in turn, so expected and done below
                    // describe it after the last batch.
                    cursors.push_back(tracker.feed(splitAtSpaces(batch)));
                }
                return json{{"cursors", std::move(cursors)},
                            {"expected", tracker.expected()},
                            {"done", tracker.done()}};
            }};
}

// Replays words heard at given times, read from --words, on the script's tracker. The answer is a
// list of events, each pairing a word's time from the file with the cursor it produced.
Command followWordsCommand()
{
    return {"follow-words", "follow-words --script FILE --words FILE.json [--start N]",
            [](const auto& args, CliContext& context) {
                const Arguments arguments(args, {"script", "words", "start"});
                // Positional arguments are refused, because both files come from options.
                arguments.expectAtMostPositional(0);
                // --words is looked up before the script is read, so a missing --words is reported
                // ahead of a missing --script.
                const std::string wordsPath =
                    requiredOption(arguments, "words", "follow-words", "FILE.json");
                VoiceTracker tracker = trackerFor(arguments, "follow-words", context);
                const json list = parseJson(readInput(&wordsPath, context), wordsPath);

                std::vector<HeardWord> heard;
                heard.reserve(list.size());
                for (std::size_t k = 0; k < list.size(); ++k) {
                    const json& item = list[k];
                    if (!item.is_object() || !item.contains("w") || !item["w"].is_string() ||
                        !item.contains("t") || !item["t"].is_number()) {
                        throw CliError("Word " + std::to_string(k + 1) + " in " + wordsPath +
                                       " needs a text \"w\" and a time \"t\" in seconds.");
                    }
                    // t is read as seconds into a double, so integer and fractional times both
                    // pass.
                    const double t = item["t"].get<double>();
                    // One word per batch at its time only makes sense if time runs forwards.
                    if (!heard.empty() && t < heard.back().t) {
                        throw CliError("Word " + std::to_string(k + 1) + " in " + wordsPath +
                                       " is heard before the word ahead of it.");
                    }
                    // Words the engine was unsure of say so; any other word is confident.
                    if (item.contains("confident") && !item["confident"].is_boolean()) {
                        throw CliError("Word " + std::to_string(k + 1) + " in " + wordsPath +
                                       " has \"confident\" other than true or false.");
                    }
                    // An absent "confident" means confident; only an explicit false marks the word
                    // unsure.
                    const bool unsure =
                        item.contains("confident") && !item["confident"].get<bool>();
                    heard.push_back({item["w"].get<std::string>(), t,
                                     unsure ? WordConfidence::Unsure : WordConfidence::Confident});
                }

                json events = json::array();
                // event.word indexes heard, which holds the list's items in the same order. So
                // list[event.word] is the word behind the cursor, and its "t" is echoed exactly as
                // the file wrote it.
                for (const CursorEvent& event : replayHeardWords(tracker, heard)) {
                    events.push_back({{"t", list[event.word]["t"]}, {"cursor", event.cursor}});
                }
                return json{{"events", std::move(events)}};
            }};
}

// Replays a JSON list of speech events, read from a file or from standard input, into a
// SpeechHealth. The answer holds one state per tick event.
Command healthCommand()
{
    return {
        "health", "health [FILE|-] [--created MS]", [](const auto& args, CliContext& context) {
            const Arguments arguments(args, {"created"});
            arguments.expectAtMostPositional(1);
            // The first positional argument is the input path. With none, path stays null and
            // readInput reads standard input.
            const std::string* path =
                arguments.positional().empty() ? nullptr : arguments.positional().data();
            // A path of - also reads standard input, so the error messages then say standard input
            // rather than -.
            const json list =
                parseJson(readInput(path, context),
                          path != nullptr && *path != "-" ? *path : std::string("standard input"));

            // Created at the first event unless told otherwise, so that real clock times
            // and virtual ones from 0 both read naturally.
            std::int64_t created = 0;
            // An explicit --created wins. Otherwise the first event's t sets it, checked by
            // wholeMilliseconds with index 0, so a bad first time fails as event 1. An empty list,
            // or a first event without t, leaves created at 0.
            if (const auto given =
                    arguments.integer("created", std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max())) {
                created = *given;
            } else if (!list.empty() && list[0].is_object() && list[0].contains("t")) {
                created = wholeMilliseconds(list[0]["t"], 0);
            }
            SpeechHealth health(created);

            json states = json::array();
            for (std::size_t k = 0; k < list.size(); ++k) {
                const json& event = list[k];
                // Every event needs a time, even kinds such as engineError and micLost whose
                // handlers take none.
                if (!event.is_object() || !event.contains("t")) {
                    throw CliError("Event " + std::to_string(k + 1) +
                                   " needs a time \"t\" in whole milliseconds.");
                }
                const std::int64_t t = wholeMilliseconds(event["t"], k);
                // A missing or non-string kind becomes empty, which falls through to the error
                // listing the valid kinds.
                const std::string kind = event.contains("kind") && event["kind"].is_string()
                                             ? event["kind"].get<std::string>()
                                             : std::string();
                if (kind == "word") {
                    health.word(t);
                } else if (kind == "level") {
                    if (!event.contains("v") || !event["v"].is_number()) {
                        throw CliError("Event " + std::to_string(k + 1) + " needs a level \"v\".");
                    }
                    // The level v may be any JSON number; it is passed on as a double together
                    // with the event's time.
                    health.level(event["v"].get<double>(), t);
                } else if (kind == "engineError") {
                    health.engineError();
                } else if (kind == "micLost") {
                    health.micLost();
                } else if (kind == "tick") {
                    // Only ticks add to the answer; every other kind only updates the health
                    // state.
                    const HealthState& state = health.tick(t);
                    const std::string_view reason = reasonName(state.reason);
                    // An empty reason name is written as null, and since is copied from the state.
                    states.push_back({{"t", t},
                                      {"health", healthName(state.health)},
                                      {"reason", reason.empty() ? json(nullptr) : json(reason)},
                                      {"since", state.since}});
                } else {
                    throw CliError("Event " + std::to_string(k + 1) +
                                   " needs a kind: word, level, engineError, micLost or "
                                   "tick.");
                }
            }
            return json{{"states", std::move(states)}};
        }};
}

} // namespace tellwave::cli
