/*
 * Puts a StudioDatabase into broken surroundings and checks how each call fails. The cases are a
 * damaged database file, a studio path that is a plain file, a media folder that is a symbolic
 * link, a disk reserve that cannot be met, and a folder without write permission. Each test lays
 * out the scratch folder before it builds the database. It then checks both the returned error
 * text and what is left on disk. The damaged-file test also shows that a failed open is tried
 * again by later calls rather than remembered on the object.
 */
#include "studio/studiodatabase.h"
#include "studiotestfolder.h"

#include <unistd.h>

namespace tellwave {
namespace {

using testing::StudioTestFolder;

class StudioFaultsTest : public StudioTestFolder {};

const std::string kCouldNotOpen(studiomessages::couldNotOpen);

TEST_F(StudioFaultsTest, ADamagedDatabaseIsCopiedAsideNeverReplacedAndTriedAgain)
{
    std::filesystem::create_directories(studioDir());
    const auto file = studioDir() / StudioDatabase::kFileName;
    // Starts with the SQLite header text, so the file passes for a database at first look, and is
    // followed by 4096 filler bytes that are not valid pages.
    const std::string damaged = "SQLite format 3" + std::string(4096, '\x5a');
    writeAll(file, damaged);

    StudioDatabase db(options());
    Take take;
    take.id = "t";
    const auto listed = db.listTakes();
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), kCouldNotOpen);
    EXPECT_EQ(db.putTake(take).error(), kCouldNotOpen);
    EXPECT_EQ(db.putPiece("t", 0, "x").error(), kCouldNotOpen);
    EXPECT_EQ(readAll(file), damaged) << "never written to";
    EXPECT_EQ(readAll(file.string() + ".damaged"), damaged) << "a copy put aside";
    EXPECT_TRUE(mediaFiles().empty());

    // Whoever repairs it moves it away; the next call opens afresh.
    std::filesystem::rename(file, root() / "moved");
    // Succeeds on the same object once the damaged file is gone, so the earlier open failure was
    // not kept and this call opens a new database.
    ASSERT_TRUE(db.putTake(take));
    EXPECT_EQ(db.listTakes().value().items.size(), 1U);
}

TEST_F(StudioFaultsTest, AStudioFolderThatIsAFileIsLeftAlone)
{
    writeAll(studioDir(), "a file, not a folder");
    StudioDatabase db(options());
    // Opening fails here instead of replacing the file with a folder.
    EXPECT_EQ(db.listTakes().error(), kCouldNotOpen);
    EXPECT_EQ(readAll(studioDir()), "a file, not a folder");
}

TEST_F(StudioFaultsTest, AMediaFolderThatIsALinkIsNotFollowed)
{
    std::filesystem::create_directories(studioDir());
    std::filesystem::create_directories(root() / "elsewhere");
    // media/ becomes a link to a folder outside the studio, so any piece written through it would
    // land in elsewhere, which must stay empty.
    std::filesystem::create_directory_symlink(root() / "elsewhere", mediaDir());
    StudioDatabase db(options());
    EXPECT_EQ(db.putPiece("t", 0, "x").error(), kCouldNotOpen);
    EXPECT_TRUE(std::filesystem::is_empty(root() / "elsewhere"));
}

TEST_F(StudioFaultsTest, APieceThatWouldFillTheDiskFailsAtOnceAndLeavesNothing)
{
    auto opts = options();
    opts.reserveBytes = std::int64_t{1} << 60; // more than any disk has free
    StudioDatabase db(opts);
    const auto put = db.putPiece("t", 0, "piece");
    ASSERT_FALSE(put);
    EXPECT_EQ(put.error(), studiomessages::noSpace);
    EXPECT_TRUE(mediaFiles().empty());
    // The take record itself still goes in: the reserve is there for it.
    Take take;
    take.id = "t";
    EXPECT_TRUE(db.putTake(take));
    // No piece was ever stored, so the take assembles to a file of size 0.
    EXPECT_EQ(db.assembleFile("t", "video/webm").value().size, 0);
}

TEST_F(StudioFaultsTest, AFolderThatCantBeWrittenStillLists)
{
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions don't stop root";
    }
    {
        // Built and destroyed in its own scope so that this database is closed before its
        // permissions are taken away.
        StudioDatabase db(options());
        Take take;
        take.id = "t";
        ASSERT_TRUE(db.putTake(take));
    }
    // Read and search on the folder but no write, and read only on the file, so listing can still
    // open the data while any write fails.
    std::filesystem::permissions(studioDir(), std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_exec);
    std::filesystem::permissions(studioDir() / StudioDatabase::kFileName,
                                 std::filesystem::perms::owner_read);
    StudioDatabase db(options());
    EXPECT_EQ(db.listTakes().value().items.size(), 1U);
    Take other;
    other.id = "u";
    EXPECT_EQ(db.putTake(other).error(), kCouldNotOpen);
}

} // namespace
} // namespace tellwave
