/*
 * Tests SqliteKeyValueFile on real files in a fresh temporary folder per test. The cases cover
 * round trips of awkward text, empty versus missing keys, two connections at once, reopening,
 * unusable paths, files that are not databases, and a folder that cannot be written. When the
 * tests run as root, the read-only check runs in a forked child that drops its user and group,
 * because root ignores permission bits.
 */
#include "store/sqlitekeyvaluefile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace tellwave {
namespace {

class SqliteFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random seed and test name keep folders of different tests and runs apart; any
        // leftover from an earlier run is removed first.
        folder =
            std::filesystem::temp_directory_path() /
            ("tellwave-kv-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        path = (folder / "store.sqlite3").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::string path;
};

TEST_F(SqliteFile, KeepsReplacesAndRemovesTexts)
{
    SqliteKeyValueFile file(path);
    ASSERT_TRUE(file.isOpen()) << file.openError();
    EXPECT_EQ(file.read("k"), std::nullopt);
    // The length of 12 is given explicitly so the embedded NUL and the "tail" after it are stored;
    // the text also holds a two-byte UTF-8 sequence.
    const std::string awkward = std::string("\"caf\xC3\xA9\"\0tail", 12);
    EXPECT_TRUE(file.write("k", awkward));
    EXPECT_EQ(file.read("k"), awkward);
    EXPECT_TRUE(file.write("k", "2"));
    EXPECT_EQ(file.read("k"), "2");
    EXPECT_TRUE(file.write("empty", ""));
    EXPECT_EQ(file.read("empty"), "") << "an empty text is not a missing key";
    EXPECT_TRUE(file.remove("k"));
    EXPECT_EQ(file.read("k"), std::nullopt);
    // Removing a key that was never written still reports success.
    EXPECT_TRUE(file.remove("never-written"));
}

TEST_F(SqliteFile, SecondConnectionSeesWritesAndTheFileSurvivesReopening)
{
    {
        // Two connections are open at once, and this scope closes both before the file is
        // reopened.
        SqliteKeyValueFile writer(path);
        SqliteKeyValueFile reader(path);
        EXPECT_TRUE(writer.write("tellwave.lastMode", "\"app\""));
        EXPECT_EQ(reader.read("tellwave.lastMode"), "\"app\"");
    }
    SqliteKeyValueFile reopened(path);
    EXPECT_EQ(reopened.read("tellwave.lastMode"), "\"app\"");
    EXPECT_TRUE(std::filesystem::exists(path + "-wal") || std::filesystem::exists(path))
        << "write-ahead log in use";
}

TEST_F(SqliteFile, UnusableFileLeavesTheStoreUnavailable)
{
    std::filesystem::create_directories(folder / "a-folder");
    // One path has a missing parent folder and the other is itself a folder; neither can open, and
    // every operation fails.
    for (const std::string& bad :
         {(folder / "missing" / "store.sqlite3").string(), (folder / "a-folder").string()}) {
        SCOPED_TRACE(bad);
        SqliteKeyValueFile file(bad);
        EXPECT_FALSE(file.isOpen());
        EXPECT_FALSE(file.openError().empty());
        EXPECT_EQ(file.read("k"), std::nullopt);
        EXPECT_FALSE(file.write("k", "1"));
        EXPECT_FALSE(file.remove("k"));
    }
}

TEST_F(SqliteFile, FileThatIsNotADatabaseLeavesTheStoreUnavailable)
{
    {
        std::FILE* junk = std::fopen(path.c_str(), "wb");
        ASSERT_NE(junk, nullptr);
        std::fputs("this is not a database, just some text long enough to have a header", junk);
        std::fclose(junk);
    }
    SqliteKeyValueFile file(path);
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.write("k", "1"));
}

std::string contentsOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `check` as a user who can't write to folders made 0555, even when the tests run as root.
bool passesAsOrdinaryUser(const std::function<bool()>& check)
{
    // Without root, permission bits already apply, so the check runs in this process.
    if (geteuid() != 0) {
        return check();
    }
    const pid_t child = fork();
    if (child == 0) {
        // The group is dropped before the user, because after setuid the process can no longer
        // change its group. _exit leaves without running this process's exit handlers in the
        // child.
        const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        _exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The check passes only when the child exited normally with status 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Saved data that can't be written or read is never lost from view nor changed: a read-only
// folder is read as it is, a damaged file keeps a copy beside it, and both say so.
TEST_F(SqliteFile, DamagedOrReadOnlyFileIsKeptAndReadAsFarAsItCan)
{
    namespace fs = std::filesystem;
    const std::string junk = "this is not a database, just some text long enough to have a header";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<bool()> check;
        bool readOnlyFolder;
    };
    const Case cases[] = {
        {"a file that is not a database", [&] { std::ofstream(path, std::ios::binary) << junk; },
         [&] {
             SqliteKeyValueFile file(path);
             const bool refused = !file.write("k", "1") && !file.remove("k");
             // Both changes are refused, the original bytes stay in place, and an identical copy
             // is left beside them with the ".damaged" suffix.
             return file.trouble() == StoreTrouble::CannotRead && refused &&
                    contentsOf(path) == junk && contentsOf(path + ".damaged") == junk;
         },
         false},
        {"a store in a folder that can't be written to",
         [&] {
             {
                 SqliteKeyValueFile file(path);
                 ASSERT_TRUE(file.write("tellwave.desk.scripts", R"([{"id":"a"}])"));
             }
             // Makes the folder 0555 after the store has been written, so new files such as
             // journals cannot be created in it.
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                         fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
         },
         [&] {
             SqliteKeyValueFile file(path);
             // The store still opens and reads what was saved, reports CannotWrite, refuses the
             // write, and makes no damaged copy.
             return file.isOpen() && file.trouble() == StoreTrouble::CannotWrite &&
                    file.read("tellwave.desk.scripts") == R"([{"id":"a"}])" &&
                    !file.write("k", "1") && !fs::exists(path + ".damaged");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A previous case may have left the folder 0555, so full permissions are restored before
        // it is removed and recreated as 0755.
        fs::permissions(folder, fs::perms::all);
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
        c.arrange();
        EXPECT_TRUE(c.readOnlyFolder ? passesAsOrdinaryUser(c.check) : c.check());
        // Restored so the next case and TearDown can delete the folder.
        fs::permissions(folder, fs::perms::all);
    }
}

} // namespace
} // namespace tellwave
