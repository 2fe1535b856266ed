/*
 * Tests the two helpers that finish an export: moveDownload, which puts an exported file into a
 * chosen folder, and removeStaleExports, which clears old leftovers from the exports folder. The
 * fixture writes and reads small text files, so each check can confirm both where a file ended up
 * and what it holds. Exports are always written under exportsFolder(studioDir()), and moves go to
 * folders under root() or, when the machine has one, to a second volume.
 */
#include "studio/exportfolder.h"
#include "studio/takedownload.h"
#include "studiotestfolder.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <fstream>
#include <sstream>

namespace tellwave {
namespace {

namespace fs = std::filesystem;

class ExportFiles : public testing::StudioTestFolder {
protected:
    // Creates any missing parent folders first and returns the path, so a call can sit inline
    // where the path is needed.
    fs::path write(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path;
    }

    static std::string read(const fs::path& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// A finished export moves under its name, then under free numbered ones, and never replaces a
// file; the export itself is gone afterwards.
TEST_F(ExportFiles, MovesIntoTheFolderUnderAFreeName)
{
    const fs::path downloads = root() / "Downloads";
    fs::create_directories(downloads);
    write(downloads / "My talk.mp4", "someone else's");
    // Each round writes a fresh export whose text is the name it should land under. "My talk.mp4"
    // is taken, so the first lands as "(2)"; that name is then taken too, so the second lands as
    // "(3)".
    for (const char* expected : {"My talk (2).mp4", "My talk (3).mp4"}) {
        const fs::path file = write(exportsFolder(studioDir()) / "My talk.mp4", expected);
        const auto moved = moveDownload(file, downloads, "My talk.mp4");
        ASSERT_TRUE(moved) << moved.error();
        EXPECT_EQ(moved.value(), downloads / expected);
        EXPECT_EQ(read(moved.value()), expected);
        EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_EQ(read(downloads / "My talk.mp4"), "someone else's");
}

// Across volumes the file is copied and then removed; a folder that isn't one keeps the file.
TEST_F(ExportFiles, CopiesAcrossVolumesAndKeepsTheFileWhenItCant)
{
    const fs::path file = write(exportsFolder(studioDir()) / "a.m4a", "sound");
    const fs::path notAFolder = write(root() / "plain", "x");
    // The target is a plain file, so the move is refused before anything happens and the export
    // stays where it was.
    const auto refused = moveDownload(file, notAFolder, "a.m4a");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "Couldn’t save into " + notAFolder.string() + ": it isn’t a folder.");
    EXPECT_TRUE(fs::exists(file));

    struct stat here {};
    struct stat shm {};
    // Skips unless /dev/shm can be read, lies on a different device from root() and can be written
    // to; on the same device a rename would do and the copy path would go untested.
    if (::stat(root().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second volume to move to";
    }
    // Reusing root()'s folder name keeps this test's folder apart from others under /dev/shm. It
    // lies outside root(), so it is removed here at the end.
    const fs::path other = fs::path("/dev/shm") / root().filename();
    fs::create_directories(other);
    const auto moved = moveDownload(file, other, "a.m4a");
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(read(other / "a.m4a"), "sound");
    EXPECT_FALSE(fs::exists(file));
    fs::remove_all(other);
}

TEST_F(ExportFiles, RemovesOnlyExportsOlderThanADay)
{
    const fs::path exports = exportsFolder(studioDir());
    const auto now = std::chrono::system_clock::now();
    const std::time_t nowSeconds = std::chrono::system_clock::to_time_t(now);
    struct Case {
        const char* name;
        std::time_t age;
        bool kept;
    };
    // Ages are measured against one day: 25 hours is removed and 23 is kept. The hidden ".part"
    // file three days old is removed too, so partial names get no exemption.
    const Case cases[] = {{"old.mp4", 25 * 3600, false},
                          {".part-of-a-crash.mp4.part", 3 * 86'400, false},
                          {"recent.mp4", 23 * 3600, true},
                          {"now.m4a", 0, true}};
    for (const Case& each : cases) {
        const fs::path path = write(exports / each.name, "x");
        // Backdates both access and modification times by the case's age.
        const utimbuf times{nowSeconds - each.age, nowSeconds - each.age};
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    }
    // A subfolder that must still be there after the sweep.
    fs::create_directories(exports / "folder");
    // Passing the same `now` the ages were measured from keeps the one-day cut-off exact for the
    // 23- and 25-hour cases.
    removeStaleExports(exports, now);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(fs::exists(exports / each.name), each.kept);
    }
    EXPECT_TRUE(fs::is_directory(exports / "folder"));
    removeStaleExports(root() / "missing", now); // nothing to do, no failure
}

} // namespace
} // namespace tellwave
