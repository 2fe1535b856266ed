/*
 * Runs the track, follow-words, health and follow subcommands through run and checks each result
 * as exact text. The first test gives each case's arguments and standard input to run and expects
 * status zero, the case's one-line JSON plus a newline on standard output, and an empty standard
 * error. The second test expects each bad invocation to be refused with exactly one message
 * through expectRefused. Both tests share the script and word-timing paths built from the fixtures
 * directory.
 */
#include "clirunner.h"
#include "command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tellwave::cli {
namespace {

using testing::Outcome;
using testing::run;

// Both paths come from the fixtures directory macro, so every case that names them reads the same
// script and the same word timings.
const std::string kScript = std::string(TELLWAVE_FIXTURES_DIR) + "/tracker/glass.txt";
const std::string kWords = std::string(TELLWAVE_FIXTURES_DIR) + "/tracker/glass-words.json";

// Output is compared as a string, so key order, number formatting such as 0.42, 1.1 and 2, and the
// lack of spaces in the expected JSON are all part of what is tested.
TEST(TrackCommands, AnswerWithJson)
{
    // name labels the case in failure traces; input goes to standard input and is empty when the
    // command reads only files.
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string input;
        // Expected standard output without its newline. In the health rows, with no --created the
        // tick at 4000 reports a stall since 4000, while --created 2000 makes the same tick ok
        // since 2000, so the given creation time is where since starts.
        std::string json;
    };
    // The trailing track arguments are batches of heard text, one cursor each: the empty third
    // batch leaves the cursor at 6. A --start of 99 ends on the last cursor with done true, and -4
    // acts like the top. A "-" script is read from standard input. For follow-words, one
    // "confident": false word in a far-ahead phrase stops the jump that phrase would otherwise
    // make. Health prints one state per tick event only, so five ticks give five states.
    const Case cases[] = {
        {"one cursor per batch, fillers ignored",
         {"track", "--script", kScript, "UPGRADE UM ONE", "A  GLASS\tBED", "", "THIS"},
         "",
         R"({"cursors":[2,6,6,7],"expected":6,"done":false})"},
        {"no batches",
         {"track", "--script", kScript},
         "",
         R"({"cursors":[],"expected":0,"done":false})"},
        {"a start on the direction",
         {"track", "--script", kScript, "--start", "5", "this sheet"},
         "",
         R"({"cursors":[8],"expected":7,"done":false})"},
        {"a start past the end is clamped",
         {"track", "--script", kScript, "--start", "99", "bed"},
         "",
         R"({"cursors":[17],"expected":16,"done":true})"},
        {"a negative start is the top",
         {"track", "--script", kScript, "--start", "-4", "upgrade"},
         "",
         R"({"cursors":[1],"expected":1,"done":false})"},
        {"the script from standard input",
         {"track", "--script", "-", "so uh here we"},
         "So, um, here we go.",
         R"({"cursors":[4],"expected":4,"done":false})"},
        {"an event each time the cursor moves, at the time as written",
         {"follow-words", "--script", kScript, "--words", kWords},
         "",
         R"({"events":[{"t":0.42,"cursor":1},{"t":1.1,"cursor":2},{"t":1.5,"cursor":3},)"
         R"({"t":1.75,"cursor":4},{"t":2,"cursor":6},{"t":3,"cursor":7},{"t":3.75,"cursor":10}]})"},
        {"words from standard input, from a start",
         {"follow-words", "--script", kScript, "--words", "-", "--start", "12"},
         R"([{"w":"Upgrade","t":1},{"w":"two","t":1},{"w":"silicone","t":2.5}])",
         R"({"events":[{"t":1,"cursor":13},{"t":1,"cursor":14},{"t":2.5,"cursor":15}]})"},
        {"a phrase far ahead moves the cursor",
         {"follow-words", "--script", kScript, "--words", "-"},
         R"([{"w":"upgrade","t":1},{"w":"two","t":2},{"w":"silicone","t":2.5},{"w":"bed","t":3}])",
         R"({"events":[{"t":1,"cursor":1},{"t":2.5,"cursor":15},{"t":3,"cursor":16}]})"},
        {"unless a word of it is one the engine was unsure of",
         {"follow-words", "--script", kScript, "--words", "-"},
         R"([{"w":"upgrade","t":1},{"w":"two","t":2},{"w":"silicone","t":2.5,"confident":false},)"
         R"({"w":"bed","t":3,"confident":true}])",
         R"({"events":[{"t":1,"cursor":1}]})"},
        {"no words",
         {"follow-words", "--script", kScript, "--words", "-"},
         "[]",
         R"({"events":[]})"},
        {"the state after every tick",
         {"health"},
         R"([{"t":1000,"kind":"level","v":0.05},{"t":4750,"kind":"level","v":0.05},)"
         R"({"t":4750,"kind":"tick"},{"t":5000,"kind":"tick"},{"t":5100,"kind":"word"},)"
         R"({"t":5250,"kind":"tick"},{"t":5300,"kind":"engineError"},{"t":5500,"kind":"tick"},)"
         R"({"t":5600,"kind":"micLost"},{"t":5750,"kind":"tick"}])",
         R"({"states":[{"t":4750,"health":"ok","reason":null,"since":1000},)"
         R"({"t":5000,"health":"assist","reason":"stall","since":5000},)"
         R"({"t":5250,"health":"ok","reason":null,"since":5100},)"
         R"({"t":5500,"health":"assist","reason":"engine","since":5500},)"
         R"({"t":5750,"health":"assist","reason":"mic","since":5750}]})"},
        {"created at the first event",
         {"health"},
         R"([{"t":0,"kind":"level","v":0.05},{"t":4000,"kind":"level","v":0.05},)"
         R"({"t":4000,"kind":"tick"}])",
         R"({"states":[{"t":4000,"health":"assist","reason":"stall","since":4000}]})"},
        {"created at a given time",
         {"health", "--created", "2000"},
         R"([{"t":0,"kind":"level","v":0.05},{"t":4000,"kind":"level","v":0.05},)"
         R"({"t":4000,"kind":"tick"}])",
         R"({"states":[{"t":4000,"health":"ok","reason":null,"since":2000}]})"},
        {"digital silence",
         {"health"},
         R"([{"t":0,"kind":"level","v":0},{"t":3000,"kind":"tick"},{"t":3100,"kind":"level","v":0.001},)"
         R"({"t":3250,"kind":"tick"}])",
         R"({"states":[{"t":3000,"health":"assist","reason":"mic","since":3000},)"
         R"({"t":3250,"health":"ok","reason":null,"since":3250}]})"},
        {"no events", {"health"}, "[]", R"({"states":[]})"},
    };
    // SCOPED_TRACE tags every failed expectation with the case name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run(c.args, c.input);
        // On a nonzero status the command's standard error is printed, so the cause shows in the
        // failure.
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        // The trailing newline is part of the expected output.
        EXPECT_EQ(outcome.out, c.json + "\n");
        // A successful run writes nothing at all to standard error.
        EXPECT_EQ(outcome.err, "");
    }
}

// Each refusal is checked against one whole message, so its wording, curly quotes and final full
// stop are all part of the test.
TEST(TrackCommands, FailWithOneMessage)
{
    // Here the message also serves as the trace label.
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string message;
    };
    // Word and event numbers in the messages count from 1, so "Word 2" is the second item in the
    // list. A missing, fractional, out-of-range or string time gets the same message. Health
    // refuses --start, which the track command accepts.
    const Case cases[] = {
        {{"track", "ONE"}, "", "track needs --script FILE."},
        {{"track", "--script", "/no/such/file"},
         "",
         "Couldn’t read /no/such/file: No such file or directory."},
        {{"track", "--script", kScript, "--start", "x"},
         "",
         "--start needs a whole number from -9223372036854775808 to 9223372036854775807, not “x”."},
        {{"follow-words", "--script", kScript}, "", "follow-words needs --words FILE.json."},
        {{"follow-words", "--words", kWords}, "", "follow-words needs --script FILE."},
        {{"follow-words", "--script", kScript, "--words", kWords, "extra"},
         "",
         "Unexpected argument “extra”."},
        {{"follow-words", "--script", kScript, "--words", "-"},
         "[{\"w\":",
         "Couldn’t read -: it isn’t valid JSON."},
        {{"follow-words", "--script", kScript, "--words", "-"},
         R"({"w":"a","t":1})",
         "Couldn’t read -: it needs to be a JSON list."},
        {{"follow-words", "--script", kScript, "--words", "-"},
         R"([{"w":"a","t":1},{"w":2,"t":1}])",
         "Word 2 in - needs a text \"w\" and a time \"t\" in seconds."},
        {{"follow-words", "--script", kScript, "--words", "-"},
         R"([{"w":"a"}])",
         "Word 1 in - needs a text \"w\" and a time \"t\" in seconds."},
        {{"follow-words", "--script", kScript, "--words", "-"},
         R"([{"w":"a","t":2},{"w":"glass","t":1.5}])",
         "Word 2 in - is heard before the word ahead of it."},
        {{"follow-words", "--script", kScript, "--words", "-"},
         R"([{"w":"a","t":1,"confident":"no"}])",
         "Word 1 in - has \"confident\" other than true or false."},
        {{"follow", "--script", kScript, "--audio", "/no/such.wav", "--mic-processing", "yes"},
         "",
         "follow: --mic-processing is on or off."},
        {{"health"}, "nonsense", "Couldn’t read standard input: it isn’t valid JSON."},
        {{"health"},
         R"([{"t":0,"kind":"shout"}])",
         "Event 1 needs a kind: word, level, engineError, micLost or tick."},
        {{"health"},
         R"([{"t":0,"kind":"tick"},{"kind":"tick"}])",
         "Event 2 needs a time \"t\" in whole milliseconds."},
        {{"health"},
         R"([{"t":0.5,"kind":"tick"}])",
         "Event 1 needs a time \"t\" in whole milliseconds."},
        {{"health"},
         R"([{"t":18446744073709551615,"kind":"tick"}])",
         "Event 1 needs a time \"t\" in whole milliseconds."},
        {{"health"},
         R"([{"t":"soon","kind":"tick"}])",
         "Event 1 needs a time \"t\" in whole milliseconds."},
        {{"health"}, R"([{"t":0,"kind":"level"}])", "Event 1 needs a level \"v\"."},
        {{"health"}, R"([{"t":0,"kind":"level","v":"loud"}])", "Event 1 needs a level \"v\"."},
        {{"health", "--start", "0"}, "[]", "Unknown option --start."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The whole outcome goes to expectRefused together with the one message the command must
        // print.
        testing::expectRefused(run(c.args, c.input), c.message);
    }
}

} // namespace
} // namespace tellwave::cli
