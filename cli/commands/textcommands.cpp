/*
 * Implements the text commands stats, tokens, excerpt, plain and format. Each one reads a script
 * from a file or from input through readInput, or takes numbers from options in the case of
 * format, and answers in JSON. Most return a single value. The tokens command streams its answer
 * in blocks, building it from a tokenised script shared with the writer callback.
 */
#include "commands/textcommands.h"

#include "studio/studiorules.h"
#include "system/systemclock.h"
#include "text/readtime.h"
#include "text/scripttext.h"
#include "util/format.h"

#include <memory>
#include <ostream>

namespace tellwave::cli {

namespace {

using json = Json;

// Allows at most one positional argument; with none, readInput gets a null path.
const std::string* inputPath(const Arguments& arguments)
{
    arguments.expectAtMostPositional(1);
    return arguments.positional().empty() ? nullptr : arguments.positional().data();
}

json textResult(std::string text)
{
    return json{{"text", std::move(text)}};
}

} // namespace

Command statsCommand()
{
    return {"stats", "stats [FILE|-] [--wpm N]", [](const auto& args, CliContext& context) {
                const Arguments arguments(args, {"wpm"});
                // Without --wpm the standard pace is used; zero or negative paces are refused
                // before any input is read.
                const double wpm = arguments.number("wpm").value_or(kStandardWpm);
                if (wpm <= 0) {
                    throw CliError("--wpm needs a pace above 0 words per minute.");
                }
                const ScriptStats stats = scriptStats(readInput(inputPath(arguments), context));
                const std::int64_t seconds =
                    readSeconds(static_cast<std::int64_t>(stats.words), wpm);
                return json{{"words", stats.words},
                            {"directions", stats.directions},
                            {"paragraphs", stats.paragraphs},
                            {"readSeconds", seconds},
                            {"readTime", formatReadTime(static_cast<double>(seconds))}};
            }};
}

Command tokensCommand()
{
    return {"tokens", "tokens [FILE|-]", [](const auto& args, CliContext& context) {
                const Arguments arguments(args, {});
                // Held in a shared pointer so the stream callback, which runs after this lambda
                // returns, can copy and keep the script.
                auto script = std::make_shared<const TokenizedScript>(
                    tokenizeScript(readInput(inputPath(arguments), context)));
                // Streamed in blocks: as a JSON value the answer took ninety times the script.
                return CommandOutput::streamed([script](std::ostream& stream) {
                    std::string out;
                    // Writes the buffer once it passes the threshold, in 64 KiB steps inside the
                    // loops and everything at the end with 0.
                    const auto flush = [&](std::size_t above) {
                        if (out.size() > above) {
                            stream << out;
                            out.clear();
                        }
                    };
                    out += R"({"paragraphs":[)";
                    for (const TokenRange& range : script->paragraphs) {
                        // The comma is left out only for a paragraph beginning at token 0, so the
                        // output relies on the first paragraph starting there.
                        out += range.begin == 0 ? "[" : ",[";
                        for (std::size_t i = range.begin; i < range.end; ++i) {
                            out += (i == range.begin ? "" : ",") + std::to_string(i);
                            flush(1 << 16);
                        }
                        out += ']';
                    }
                    out += R"(],"tokens":[)";
                    for (const ScriptToken& token : script->tokens) {
                        // Likewise the comma is left out only for the token whose index is 0.
                        out += token.i == 0 ? R"({"i":)" : R"(,{"i":)";
                        out += std::to_string(token.i);
                        out += R"(,"text":)";
                        out +=
                            json(token.text).dump(-1, ' ', false, json::error_handler_t::replace);
                        out += token.isDir ? R"(,"isDir":true,"p":)" : R"(,"isDir":false,"p":)";
                        out += std::to_string(token.p);
                        out += '}';
                        flush(1 << 16);
                    }
                    out += "]}";
                    flush(0);
                });
            }};
}

Command excerptCommand()
{
    return {"excerpt", "excerpt [FILE|-] [--n N]", [](const auto& args, CliContext& context) {
                const Arguments arguments(args, {"n"});
                // The count defaults to 4 and must lie within 0 to 1,000,000.
                const auto n = arguments.integer("n", 0, 1'000'000).value_or(4);
                return textResult(
                    excerpt(readInput(inputPath(arguments), context), static_cast<std::size_t>(n)));
            }};
}

Command plainCommand()
{
    return {"plain", "plain [FILE|-]", [](const auto& args, CliContext& context) {
                const Arguments arguments(args, {});
                return textResult(plainText(readInput(inputPath(arguments), context)));
            }};
}

Command formatCommand()
{
    return {"format",
            "format --relative MS [--now MS] | --clock MS | --read-time SECONDS | --count N | "
            "--size BYTES",
            [](const auto& args, CliContext&) {
                const Arguments arguments(
                    args, {"relative", "now", "clock", "read-time", "count", "size"});
                arguments.expectAtMostPositional(0);
                // Counting the options present makes both none and two at once an error; --now is
                // not counted because it only qualifies --relative.
                const int chosen = int(arguments.has("relative")) + int(arguments.has("clock")) +
                                   int(arguments.has("read-time")) + int(arguments.has("count")) +
                                   int(arguments.has("size"));
                if (chosen != 1) {
                    throw CliError("format needs exactly one of --relative, --clock, --read-time, "
                                   "--count or --size.");
                }
                if (arguments.has("now") && !arguments.has("relative")) {
                    throw CliError("--now goes with --relative.");
                }
                constexpr std::int64_t kMax = 8'640'000'000'000'000; // the range of a JS date
                if (const auto moment = arguments.integer("relative", -kMax, kMax)) {
                    const std::int64_t now =
                        arguments.integer("now", -kMax, kMax).value_or(nowMs());
                    return textResult(relativeTime(*moment, now, localUtcOffsetMs));
                }
                // A clock value may be any int64, while a size must not be negative.
                if (const auto ms = arguments.integer("clock", INT64_MIN, INT64_MAX)) {
                    return textResult(formatClock(*ms));
                }
                if (const auto seconds = arguments.number("read-time")) {
                    return textResult(formatReadTime(*seconds));
                }
                if (const auto bytes = arguments.integer("size", 0, INT64_MAX)) {
                    return textResult(formatSize(*bytes));
                }
                // The check that exactly one option is present leaves --count as the only one
                // possible here, so the optional has a value.
                return textResult(formatCount(*arguments.integer("count", INT64_MIN, INT64_MAX)));
            }};
}

} // namespace tellwave::cli
