/*
 * Drives the save_pack and reveal_pack host commands through HostCommands::call with JSON argument
 * text, inside a temporary home whose Documents folder and reveal action are supplied by the
 * fixture's lambdas. Each helper call builds a fresh HostCommands that reads the fixture's current
 * documentsError, revealError and revealed fields, so a test changes the next call's outcome just
 * by setting those fields first. Each result is checked twice: once by the returned Result text
 * and once by listing every file actually written under the root. That listing is how the
 * path-check and random-path tests show that files land only inside Documents/Tellwave/<folder>.
 */
#include "hostcommands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

namespace tellwave {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Prefix of the refusal for a path that cannot be saved to; tests append the offending path as it
// was given, so the expected message for ".." is this text followed by "..".
const std::string kNotAPlace = "That isn’t a place Tellwave can save to: ";

/// A home of the test's with a Documents folder, and what the file manager was asked to show.
class PackCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array
        // rather than a string literal. Documents and its Tellwave folder are only named here, not
        // created, which lets a test check that a refused call leaves them absent.
        char pattern[] = "/tmp/tellwave-packs-XXXXXX";
        root = fs::path(::mkdtemp(pattern));
        documents = root / "Documents";
        packs = documents / "Tellwave";
    }
    // remove_all takes the whole temporary home, including anything a test wrote outside the pack
    // folder.
    void TearDown() override { fs::remove_all(root); }

    // The lambdas capture this, so they read documentsError and revealError when a command runs,
    // not when commands() was called.
    HostCommands commands()
    {
        PackFolders::Services services;
        // A non-empty documentsError makes the Documents lookup fail with that text; otherwise it
        // answers the fixture's documents path, which need not exist yet.
        services.documentsFolder = [this]() -> Result<std::string> {
            if (!documentsError.empty()) {
                return Result<std::string>::failure(documentsError);
            }
            return documents.string();
        };
        // Records every path the commands ask to reveal and hands back revealError as the reveal's
        // outcome; the reveal test expects success while it is empty and that exact text as the
        // error once set.
        services.reveal = [this](const std::string& path) {
            revealed.push_back(path);
            return revealError;
        };
        return HostCommands(PackFolders(std::move(services)));
    }

    // Wraps the two values in the JSON object save_pack takes; the malformed-call test bypasses
    // this helper to send raw text instead.
    Result<std::string> save(const Json& folder, const Json& files)
    {
        return commands().call("save_pack", Json{{"folder", folder}, {"files", files}}.dump());
    }
    Result<std::string> reveal(const std::string& path)
    {
        return commands().call("reveal_pack", Json{{"path", path}}.dump());
    }

    // Encodes text as the list of byte numbers save_pack expects, one number per char, so "hi"
    // becomes [104, 105].
    static Json file(const std::string& path, const std::string& text)
    {
        return Json{{"path", path}, {"bytes", std::vector<std::uint8_t>(text.begin(), text.end())}};
    }
    static std::string read(const fs::path& path)
    {
        // Binary mode keeps the comparison on the exact bytes that were written.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Every file below the test's root, relative to it.
    std::vector<std::string> filesWritten() const
    {
        // Directories are left out, so a call that only made folders lists nothing; sorting makes
        // the result comparable to the expected vectors whatever order the iterator walks in.
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_directory()) {
                found.push_back(fs::relative(entry.path(), root).string());
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path root;
    fs::path documents;
    fs::path packs;
    // Set by a test to make the Documents lookup fail; cleared again before later calls in the
    // same test.
    std::string documentsError;
    std::string revealError;
    std::vector<std::string> revealed;
};

TEST_F(PackCommands, SavesEveryFileAndAnswersThePackFolder)
{
    // Covers a plain file, one in a subfolder that does not exist yet, and an empty file, which
    // must still be created.
    const auto saved = save("2026-12-13 Launch", Json::array({file("script.md", "# Launch"),
                                                              file("scenes/01.html", "<p>1</p>"),
                                                              file("empty.txt", "")}));
    ASSERT_TRUE(saved.ok()) << saved.error();
    // The answer is the pack folder's path as a JSON string, so it is parsed before comparing.
    EXPECT_EQ(Json::parse(saved.value()), (packs / "2026-12-13 Launch").string());
    EXPECT_EQ(read(packs / "2026-12-13 Launch/script.md"), "# Launch");
    EXPECT_EQ(read(packs / "2026-12-13 Launch/scenes/01.html"), "<p>1</p>");
    EXPECT_TRUE(fs::is_regular_file(packs / "2026-12-13 Launch/empty.txt"));
}

TEST_F(PackCommands, PathChecksOfFolderAndFiles)
{
    struct Case {
        Json folder;
        Json files;
        std::string failure; // empty: saved
        std::vector<std::string> written;
    };
    // A slash inside the folder name is refused, but a single trailing slash is dropped. "..",
    // absolute and dot-led folders, and absolute or escaping file paths all get kNotAPlace with
    // the path as given. An empty folder and an empty file path both answer Nothing to save.
    const Case cases[] = {
        {"a/b", Json::array({file("x", "1")}), "The pack’s folder name isn’t valid.", {}},
        {"pack/", Json::array({file("x", "1")}), "", {"Documents/Tellwave/pack/x"}},
        {"..", Json::array(), kNotAPlace + "..", {}},
        {"/tmp/pack", Json::array(), kNotAPlace + "/tmp/pack", {}},
        {"./pack", Json::array(), kNotAPlace + "./pack", {}},
        {"", Json::array(), "Nothing to save.", {}},
        {"p", Json::array({file("", "1")}), "Nothing to save.", {}},
        {"p", Json::array({file("/etc/x", "1")}), kNotAPlace + "/etc/x", {}},
        // The files before the refused one stay written.
        {"p",
         Json::array({file("a.txt", "1"), file("sub/../../b.txt", "2"), file("c.txt", "3")}),
         kNotAPlace + "sub/../../b.txt",
         {"Documents/Tellwave/p/a.txt"}},
        {"p",
         Json::array({file("sub/deeper/c.txt", "3")}),
         "",
         {"Documents/Tellwave/p/sub/deeper/c.txt"}},
        // Nothing to write, and not even the folders are made.
        {"p", Json::array(), "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.dump() + " " + c.files.dump());
        // Removing all of Documents, not just the pack, makes each case start as a first save, so
        // the written list holds only this case's files.
        fs::remove_all(documents);
        const auto saved = save(c.folder, c.files);
        // Mapping success to an empty string lets one comparison cover both outcomes.
        EXPECT_EQ(saved.ok() ? std::string() : saved.error(), c.failure);
        EXPECT_EQ(filesWritten(), c.written);
    }
}

TEST_F(PackCommands, SavingAgainOverwritesAndLeavesOtherFilesAlone)
{
    ASSERT_TRUE(save("p", Json::array({file("a", "first"), file("b", "kept")})).ok());
    // The second save names only a, so it must replace a and leave b as the first save wrote it.
    ASSERT_TRUE(save("p", Json::array({file("a", "second")})).ok());
    EXPECT_EQ(read(packs / "p/a"), "second");
    EXPECT_EQ(read(packs / "p/b"), "kept");
    EXPECT_EQ(filesWritten(),
              (std::vector<std::string>{"Documents/Tellwave/p/a", "Documents/Tellwave/p/b"}));
}

TEST_F(PackCommands, NewFilesGetReadAndWriteLessTheUmask)
{
    // With umask 027, a file created for read and write by everyone (0666) ends as 0640: the group
    // loses write and others lose everything. The previous mask is restored straight after the
    // call so later tests are unaffected.
    const mode_t previous = ::umask(027);
    const auto saved = save("p", Json::array({file("a", "1")}));
    ::umask(previous);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(fs::status(packs / "p/a").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(PackCommands, SystemFailuresCarryTheirReason)
{
    documentsError = "HOME is not set";
    // The Documents lookup failure reaches both commands with the same prefix.
    EXPECT_EQ(save("p", Json::array()).error(),
              "Couldn’t find your Documents folder: HOME is not set");
    EXPECT_EQ(reveal("/x").error(), "Couldn’t find your Documents folder: HOME is not set");
    documentsError.clear();

    fs::create_directories(packs / "p/dir");
    // A directory standing where a file should go fails the write step, carrying the system's
    // reason.
    EXPECT_EQ(save("p", Json::array({file("dir", "1")})).error(),
              "Couldn’t save dir: Is a directory");
    std::ofstream(packs / "p/plain") << "x";
    // A plain file standing where a folder is needed fails the folder step instead.
    EXPECT_EQ(save("p", Json::array({file("plain/inner", "1")})).error(),
              "Couldn’t make a folder in Documents: Not a directory");
}

TEST_F(PackCommands, SymbolicLinksInAPackAreNotFollowedOut)
{
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    fs::create_directories(packs / "p");
    fs::create_directory_symlink(outside, packs / "p/linked-folder");
    fs::create_symlink(outside / "target", packs / "p/linked-file");
    // Both links point outside the pack. The expected messages carry the system's reason for
    // refusing a symbolic link, and the final check shows nothing reached outside.
    EXPECT_EQ(save("p", Json::array({file("linked-folder/x", "1")})).error(),
              "Couldn’t make a folder in Documents: Too many levels of symbolic links");
    EXPECT_EQ(save("p", Json::array({file("linked-file", "1")})).error(),
              "Couldn’t save linked-file: Too many levels of symbolic links");
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(PackCommands, RandomPathsNeverWriteOutsideThePackFolder)
{
    // The pieces include separators, dot segments, a backslash and a tilde, so joining them
    // produces absolute, escaping and odd-looking names.
    const std::vector<std::string> pieces = {"a", "b", "..", ".", "/", "//", "\\", "~", ".a"};
    // A fixed seed keeps all 400 rounds the same on every run, so a failure can be repeated.
    std::mt19937 random(1902);
    const auto randomPath = [&] {
        std::string path;
        // Zero to five pieces, so empty names come up too.
        for (int n = static_cast<int>(random() % 6); n > 0; --n) {
            path += pieces[random() % pieces.size()];
        }
        return path;
    };
    for (int round = 0; round < 400; ++round) {
        const std::string folder = randomPath();
        // Whether this save works is not checked; only where files landed matters. Files from
        // earlier rounds stay and are checked again.
        const auto answer =
            save(folder, Json::array({file(randomPath(), "x"), file(randomPath(), "y")}));
        for (const std::string& written : filesWritten()) {
            SCOPED_TRACE("folder: " + folder);
            // Each written file must lie under packs, so its relative path is non-empty and does
            // not start with "..". It must also have at least two parts, a pack folder and a file,
            // so nothing lands directly in the Tellwave folder.
            const fs::path inPack = fs::relative(root / written, packs);
            ASSERT_FALSE(inPack.empty());
            ASSERT_NE(*inPack.begin(), "..") << written;
            ASSERT_GT(std::distance(inPack.begin(), inPack.end()), 1) << written;
        }
    }
}

TEST_F(PackCommands, RevealShowsOnlyPacksThatExist)
{
    ASSERT_TRUE(save("p", Json::array({file("a", "1")})).ok());
    struct Case {
        std::string path;
        std::string failure;
    };
    // The expected results show that repeated slashes and . segments still reach the saved pack,
    // and that reveal is handed the path exactly as given. The Tellwave folder itself answers
    // Nothing to save, and a missing pack answers moved or deleted. An escape with .. gets
    // kNotAPlace with the part after the Tellwave folder. Any other folder, a look-alike name or a
    // relative path is not one of the packs.
    const Case cases[] = {
        {(packs / "p").string(), ""},
        {packs.string() + "//p/./a", ""},
        {packs.string(), "Nothing to save."},
        {packs.string() + "/", "Nothing to save."},
        {(packs / "gone").string(), "That folder has been moved or deleted."},
        {(packs / "../../outside").string(), kNotAPlace + "../../outside"},
        {documents.string(), "That folder isn’t one of your packs."},
        {documents.string() + "/TellwaveX/p", "That folder isn’t one of your packs."},
        {"Documents/Tellwave/p", "That folder isn’t one of your packs."},
        {"/etc", "That folder isn’t one of your packs."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        revealed.clear();
        const auto answer = reveal(c.path);
        EXPECT_EQ(answer.ok() ? std::string() : answer.error(), c.failure);
        if (c.failure.empty()) {
            // A successful reveal answers JSON null.
            EXPECT_EQ(answer.value(), "null");
            EXPECT_EQ(revealed, std::vector<std::string>{c.path});
        } else {
            EXPECT_TRUE(revealed.empty());
        }
    }
    revealError = "The name org.freedesktop.portal.Desktop was not provided";
    // With revealError set, the command passes the reveal's failure text through unchanged.
    EXPECT_EQ(reveal((packs / "p").string()).error(), revealError);
}

TEST_F(PackCommands, MalformedCallsNameTheArgument)
{
    // One HostCommands serves every case, since none of them is expected to reach the disk.
    const HostCommands host = commands();
    struct Case {
        std::string name;
        std::string arguments;
        std::string failure;
    };
    // Missing and repeated keys are caught even inside a file entry. Bytes outside 0 to 255 or not
    // whole, wrong value types, and non-object or unparsable text each get their own message. An
    // unknown command name has its own answer.
    const Case cases[] = {
        {"save_pack", R"({"files": []})", "invalid arguments for save_pack: missing `folder`"},
        {"save_pack", R"({"folder": "p"})", "invalid arguments for save_pack: missing `files`"},
        {"save_pack", R"({"folder": "p", "folder": "q", "files": []})",
         "invalid arguments for save_pack: `folder` is given twice"},
        {"save_pack", R"({"folder": "p", "files": [{"path": "a", "path": "b", "bytes": []}]})",
         "invalid arguments for save_pack: `path` is given twice"},
        {"save_pack", R"({"folder": "p", "files": [{"path": "a"}]})",
         "invalid arguments for save_pack: missing `bytes`"},
        {"save_pack", R"({"folder": "p", "files": [{"bytes": []}]})",
         "invalid arguments for save_pack: missing `path`"},
        {"save_pack", R"({"folder": "p", "files": [{"path": "a", "bytes": [256]}]})",
         "invalid arguments for save_pack: `bytes` must be a list of numbers 0 to 255"},
        {"save_pack", R"({"folder": "p", "files": [{"path": "a", "bytes": [-1]}]})",
         "invalid arguments for save_pack: `bytes` must be a list of numbers 0 to 255"},
        {"save_pack", R"({"folder": "p", "files": [{"path": "a", "bytes": [1.5]}]})",
         "invalid arguments for save_pack: `bytes` must be a list of numbers 0 to 255"},
        {"save_pack", R"({"folder": 7, "files": []})",
         "invalid arguments for save_pack: `folder` must be text"},
        {"save_pack", R"({"folder": "p", "files": {}})",
         "invalid arguments for save_pack: `files` must be a list of pack files"},
        {"save_pack", "[]", "invalid arguments for save_pack: expected a JSON object"},
        {"save_pack", "{", "invalid arguments for save_pack: expected a JSON object"},
        {"reveal_pack", "{}", "invalid arguments for reveal_pack: missing `path`"},
        {"open_url", "{}", "no host command open_url"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto answer = host.call(c.name, c.arguments);
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error(), c.failure);
    }
    // No malformed call may create even the Tellwave folder.
    EXPECT_FALSE(fs::exists(packs));
}

} // namespace
} // namespace tellwave
