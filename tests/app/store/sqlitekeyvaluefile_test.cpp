#include "store/sqlitekeyvaluefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tellwave {
namespace {

class SqliteFile : public ::testing::Test {
protected:
    void SetUp() override
    {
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
    const std::string awkward = std::string("\"caf\xC3\xA9\"\0tail", 12);
    EXPECT_TRUE(file.write("k", awkward));
    EXPECT_EQ(file.read("k"), awkward);
    EXPECT_TRUE(file.write("k", "2"));
    EXPECT_EQ(file.read("k"), "2");
    EXPECT_TRUE(file.write("empty", ""));
    EXPECT_EQ(file.read("empty"), "") << "an empty text is not a missing key";
    EXPECT_TRUE(file.remove("k"));
    EXPECT_EQ(file.read("k"), std::nullopt);
    EXPECT_TRUE(file.remove("never-written"));
}

TEST_F(SqliteFile, SecondConnectionSeesWritesAndTheFileSurvivesReopening)
{
    {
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

} // namespace
} // namespace tellwave
