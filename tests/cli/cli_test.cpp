#include "clirunner.h"
#include "command.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tellwave::cli {
namespace {

using testing::Outcome;
using testing::run;

const std::string kFixture = std::string(TELLWAVE_FIXTURES_DIR) + "/scripts/short.txt";

TEST(Cli, AnswersWithJson)
{
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string json;
    };
    const Case cases[] = {
        {{"stats"},
         "",
         R"({"words":0,"directions":0,"paragraphs":0,"readSeconds":0,"readTime":"0:00"})"},
        {{"stats", kFixture},
         "",
         R"({"words":9,"directions":2,"paragraphs":2,"readSeconds":4,"readTime":"0:04"})"},
        {{"stats", "-", "--wpm", "130"},
         "[pause] one two",
         R"({"words":2,"directions":1,"paragraphs":1,"readSeconds":1,"readTime":"0:01"})"},
        {{"tokens"},
         "Hi [beat] you\n\nthere",
         R"({"paragraphs":[[0,1,2],[3]],"tokens":[{"i":0,"text":"Hi","isDir":false,"p":0},)"
         R"({"i":1,"text":"[beat]","isDir":true,"p":0},{"i":2,"text":"you","isDir":false,"p":0},)"
         R"({"i":3,"text":"there","isDir":false,"p":1}]})"},
        {{"tokens"}, "", R"({"paragraphs":[],"tokens":[]})"},
        {{"tokens"},
         "\"Quote\\d\" bad\xFF",
         R"({"paragraphs":[[0,1]],"tokens":[{"i":0,"text":"\"Quote\\d\"","isDir":false,"p":0},)"
         R"({"i":1,"text":"bad�","isDir":false,"p":0}]})"},
        {{"excerpt"},
         "[hold up the part] This sheet cost me eight pounds.",
         R"({"text":"This sheet cost me…"})"},
        {{"excerpt", "--n", "7"}, "a b c d e f g h", R"({"text":"a b c d e f g…"})"},
        {{"plain", kFixture},
         "",
         R"({"text":"Upgrade one: a glass bed. This Second paragraph here."})"},
        {{"plain"}, "bad \xFF byte", R"({"text":"bad � byte"})"},
        {{"format", "--clock", "61999"}, "", R"({"text":"01:01"})"},
        {{"format", "--read-time", "59.5"}, "", R"({"text":"1:00"})"},
        {{"format", "--count", "1234567"}, "", R"({"text":"1,234,567"})"},
        {{"format", "--size", "1500000000"}, "", R"({"text":"1.5 GB"})"},
        {{"format", "--relative", "1000", "--now", "31000"}, "", R"({"text":"Just now"})"},
        {{"format", "--relative", "0", "--now", "300000"}, "", R"({"text":"5m ago"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.input);
        const Outcome outcome = run(c.args, c.input);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, c.json + "\n");
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(Cli, FailsWithOneMessage)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"stats", "/no/such/file"}, "Couldn’t read /no/such/file: No such file or directory."},
        {{"stats", "--wpm", "0"}, "--wpm needs a pace above 0 words per minute."},
        {{"stats", "--wpm", "fast"}, "--wpm needs a number, not “fast”."},
        {{"stats", "--wpm"}, "Option --wpm needs a value."},
        {{"stats", "a.txt", "b.txt"}, "Unexpected argument “b.txt”."},
        {{"tokens", "--wpm", "150"}, "Unknown option --wpm."},
        {{"excerpt", "--n", "-1"}, "--n needs a whole number from 0 to 1000000, not “-1”."},
        {{"format"},
         "format needs exactly one of --relative, --clock, --read-time, --count or --size."},
        {{"format", "--clock", "1", "--count", "2"},
         "format needs exactly one of --relative, --clock, --read-time, --count or --size."},
        {{"format", "--clock", "1", "--now", "2"}, "--now goes with --relative."},
        {{"format", "--count", "1e3"},
         "--count needs a whole number from -9223372036854775808 to "
         "9223372036854775807, not “1e3”."},
        {{"frobnicate"}, "Unknown command “frobnicate”. Try tellwave-cli --help."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        testing::expectRefused(run(c.args), c.message);
    }
}

// Folders, pipes and devices are refused before anything is read (a pipe would hang, a device
// never end), and a file or stream larger than the limit is refused with the limit named.
TEST(Cli, ReadsOnlyRegularFilesUpToTheLimit)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tellwave-cli-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder.txt");
    ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    fs::create_directories(dir / "pack");
    ASSERT_EQ(mkfifo((dir / "pack/encoder.onnx").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.txt");
    const std::string large = (dir / "large.txt").string();
    std::ofstream(large).close();
    fs::resize_file(large, (64U << 20) + 1); // sparse: no disk is used
    std::ofstream(dir / "limit.txt").close();
    fs::resize_file(dir / "limit.txt", 64U << 20);
    const std::string picture = (dir / "picture.png").string();
    std::ofstream(picture).close();
    fs::resize_file(picture, 1U << 30);

    const std::string tooLarge = ": it’s larger than 64 MB, the most Tellwave reads at once.";
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string message; ///< empty: the command succeeds
    };
    const Case cases[] = {
        {{"import", (dir / "folder.txt").string()},
         "",
         "Couldn’t read " + (dir / "folder.txt").string() + ": it’s a folder, not a file."},
        {{"import", (dir / "pipe.txt").string()},
         "",
         "Couldn’t read " + (dir / "pipe.txt").string() + ": it isn’t a regular file."},
        {{"stats", "/dev/zero"}, "", "Couldn’t read /dev/zero: it isn’t a regular file."},
        {{"import", (dir / "zero.txt").string()},
         "",
         "Couldn’t read " + (dir / "zero.txt").string() + ": it isn’t a regular file."},
        {{"tokens", large}, "", "Couldn’t read " + large + tooLarge},
        {{"stats", (dir / "limit.txt").string()}, "", ""},
        {{"stats"}, std::string((64U << 20) + 1, 'a'), "Couldn’t read standard input" + tooLarge},
        {{"import", picture}, "", "Tellwave can import .txt and .docx files."},
        {{"transcribe", "--audio", large, "--engine", "sherpa", "--pack", (dir / "pack").string()},
         "",
         "Couldn’t read " + (dir / "pack/encoder.onnx").string() + ": it isn’t a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Outcome outcome = run(c.args, c.input);
        EXPECT_EQ(outcome.status, c.message.empty() ? 0 : 1);
        EXPECT_EQ(outcome.err, c.message.empty() ? "" : c.message + "\n");
    }
    fs::remove_all(dir);
}

// Running out of memory ends a command like any failure: one message and status 1.
TEST(Cli, RunningOutOfMemoryEndsWithOneMessage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    std::string script;
    for (int k = 0; k < 2'000'000; ++k) {
        script += "word ";
    }
    const pid_t child = fork();
    if (child == 0) {
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        const auto limit = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + (48U << 20));
        const rlimit space{limit, limit};
        setrlimit(RLIMIT_AS, &space);
        const Outcome outcome = run({"tokens"}, script);
        _exit(outcome.status == 1 && outcome.out.empty() &&
                      outcome.err == "tellwave-cli tokens ran out of memory.\n"
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Cli, HelpListsEveryCommand)
{
    const Outcome outcome = run({"--help"});
    EXPECT_EQ(outcome.status, 0);
    for (const Command& command : commands()) {
        EXPECT_NE(outcome.out.find(std::string(command.usage)), std::string::npos) << command.name;
    }
    EXPECT_EQ(run({}).status, 1);
}

} // namespace
} // namespace tellwave::cli
