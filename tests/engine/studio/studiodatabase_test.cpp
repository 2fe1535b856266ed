/*
 * Tests StudioDatabase on its own: pieces of a recording are stored as they arrive and later
 * assembled into one stored file. It also covers how deleting takes and edits removes their media,
 * how openTake, recoverTake and listTakes choose and repair records, the cleanup of the media
 * folder on open, and the change counter. The fixture reads a stored file's bytes through its
 * record and can write raw rows with sqlite, to stand for a damaged database. Each test builds its
 * own database from options() in a fresh test folder, and setting m_now controls the times stored
 * on edits.
 */
#include "studio/studiodatabase.h"
#include "studiotestfolder.h"

#include <sqlite3.h>

namespace tellwave {
namespace {

using testing::StudioTestFolder;

class StudioDatabaseTest : public StudioTestFolder {
protected:
    // Finds the file record, then reads the named media file from mediaDir(). A missing record
    // fails the check and gives an empty string.
    std::string bytesOf(StudioDatabase& db, const std::string& fileId)
    {
        const auto file = db.getFile(fileId);
        EXPECT_TRUE(file && file.value()) << fileId;
        if (!file || !file.value()) {
            return {};
        }
        return readAll(mediaDir() / file.value()->media);
    }

    // Gives each take a script and one timed word, so tests can see listTakes leave them out.
    static Take takeNamed(const std::string& id, std::int64_t createdAt)
    {
        Take take;
        take.id = id;
        take.title = "Take " + id;
        take.createdAt = createdAt;
        take.mime = "video/webm";
        take.scriptBody = "Hello [beat] world";
        take.timeline.words = {{"hello", 0.5}};
        return take;
    }

    // Writes straight into the database, as another program or a damaged disk might have.
    void putRawTake(const std::string& id, std::int64_t createdAt, const std::string& record)
    {
        // Opens the same database file directly, bypassing StudioDatabase. The row takes the given
        // id, time and record text, with fixed values for the last two columns.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((studioDir() / StudioDatabase::kFileName).c_str(), &raw), SQLITE_OK);
        sqlite3_stmt* put = nullptr;
        sqlite3_prepare_v2(raw, "INSERT INTO takes VALUES (?1, ?2, ?3, '', '{}')", -1, &put,
                           nullptr);
        sqlite3_bind_text(put, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(put, 2, createdAt);
        sqlite3_bind_text(put, 3, record.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(put), SQLITE_DONE);
        sqlite3_finalize(put);
        sqlite3_close(raw);
    }
};

TEST_F(StudioDatabaseTest, JoinsPiecesInTheOrderOfTheirNumbers)
{
    StudioDatabase db(options());
    // Pieces arrive as 0, 2, 1 but are joined by number: "zero-" + "one-" + "two" is 12 bytes. A
    // file assembled this way is named "take".
    ASSERT_TRUE(db.putPiece("t", 0, "zero-"));
    ASSERT_TRUE(db.putPiece("t", 2, "two"));
    ASSERT_TRUE(db.putPiece("t", 1, "one-"));
    const auto file = db.assembleFile("t", "video/webm");
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file.value().size, 12);
    EXPECT_EQ(file.value().type, "video/webm");
    EXPECT_EQ(file.value().name, "take");
    EXPECT_EQ(bytesOf(db, "t"), "zero-one-two");
    // The pieces are gone: only the joined file is left.
    EXPECT_EQ(mediaFiles(), std::set<std::string>{file.value().media});
}

TEST_F(StudioDatabaseTest, PiecesInOrderBecomeTheFileWithoutASecondCopy)
{
    StudioDatabase db(options());
    // Five pieces in order leave one media file, so they go into a single run, and assembling
    // keeps that file rather than copying it.
    for (int n = 0; n < 5; ++n) {
        ASSERT_TRUE(db.putPiece("t", n, std::string(3, static_cast<char>('a' + n))));
    }
    const auto pieceFile = *mediaFiles().begin();
    EXPECT_EQ(mediaFiles().size(), 1U);
    const auto file = db.assembleFile("t", "video/mp4");
    ASSERT_TRUE(file);
    EXPECT_EQ(file.value().media, pieceFile);
    EXPECT_EQ(bytesOf(db, "t"), "aaabbbcccdddeee");
}

TEST_F(StudioDatabaseTest, BytesOfAPieceWhoseRowNeverCameAreLeftOut)
{
    // A crash between writing a piece and storing its row leaves bytes past the last piece.
    for (const bool morePieces : {false, true}) {
        SCOPED_TRACE(morePieces ? "more pieces after the crash" : "assembled after the crash");
        const std::string id = morePieces ? "more" : "last";
        StudioDatabase db(options());
        ASSERT_TRUE(db.putPiece(id, 0, "abc"));
        std::string runFile;
        // Finds the run file by its contents, then appends "torn", standing for bytes whose piece
        // row never got written.
        for (const auto& name : mediaFiles()) {
            if (readAll(mediaDir() / name) == "abc") {
                runFile = name;
            }
        }
        std::ofstream(mediaDir() / runFile, std::ios::app | std::ios::binary) << "torn";
        // A later piece must land after "abc" and not after the torn bytes, giving "abcdef".
        // Assembling straight away must stop at 3 bytes.
        if (morePieces) {
            ASSERT_TRUE(db.putPiece(id, 1, "def"));
        }
        const auto file = db.assembleFile(id, "video/webm");
        ASSERT_TRUE(file);
        EXPECT_EQ(bytesOf(db, id), morePieces ? "abcdef" : "abc");
        EXPECT_EQ(file.value().size, morePieces ? 6 : 3);
    }
}

TEST_F(StudioDatabaseTest, AssemblingNoPiecesStoresAnEmptyFileButNeverEmptiesOne)
{
    StudioDatabase db(options());
    // No pieces at all still stores a record, holding zero bytes.
    const auto empty = db.assembleFile("nothing", "audio/webm");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.value().size, 0);
    EXPECT_EQ(bytesOf(db, "nothing"), "");

    // Assembled once already (a crash came before the take was marked ready): a second
    // assembly keeps the recording.
    ASSERT_TRUE(db.putPiece("t", 0, "recorded"));
    ASSERT_TRUE(db.assembleFile("t", "video/webm"));
    // No pieces are left after the first assembly, yet the second keeps the 8 stored bytes.
    const auto again = db.assembleFile("t", "video/webm");
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value().size, 8);
    EXPECT_EQ(bytesOf(db, "t"), "recorded");
}

TEST_F(StudioDatabaseTest, DeletingATakeRemovesEveryFileAndPieceOfItAndKeepsEdits)
{
    StudioDatabase db(options());
    Take take = takeNamed("t", 1);
    take.screen = TakeScreen{"video/webm", 1920, 1080, 0, false};
    take.camera = false;
    take.angles.resize(1);
    take.angles[0].id = "a1";
    ASSERT_TRUE(db.putTake(take));
    ASSERT_TRUE(db.putPiece("t", 0, "main"));
    ASSERT_TRUE(db.assembleFile("t", "video/webm"));
    // A stray piece numbered 5, put after the main file was already assembled.
    ASSERT_TRUE(db.putPiece("t", 5, "stray main piece"));
    ASSERT_TRUE(db.putPiece("t:screen", 0, "screen"));
    ASSERT_TRUE(db.assembleFile("t:screen", "video/webm"));
    ASSERT_TRUE(db.putFile({"t:angle:a1", "camera-2", "video/mp4", "", 0, {}}, "angle"));
    // A piece for an angle the take record doesn't list.
    ASSERT_TRUE(db.putPiece("t:angle:gone", 0, "angle the record no longer lists"));
    // Another take's files, and ids that merely begin like this one's.
    ASSERT_TRUE(db.putTake(takeNamed("t2", 2)));
    ASSERT_TRUE(db.putPiece("t2", 0, "other"));
    // "t:angles" only begins like an angle id of "t" and must survive the delete.
    ASSERT_TRUE(db.putFile({"t:angles", "x", "video/mp4", "", 0, {}}, "not an angle"));
    const auto edit = db.openTake("t");
    ASSERT_TRUE(edit && edit.value());
    // The seven are t's main file, the stray piece, the screen file, angle a1, the unlisted
    // angle's piece, t2's piece and the "t:angles" file.
    ASSERT_EQ(mediaFiles().size(), 7U);

    ASSERT_TRUE(db.deleteTake("t"));

    EXPECT_FALSE(db.getTake("t").value());
    for (const char* id : {"t", "t:screen", "t:angle:a1"}) {
        EXPECT_FALSE(db.getFile(id).value()) << id;
    }
    EXPECT_EQ(mediaFiles().size(), 2U) << "left: t2's piece and the t:angles file";
    EXPECT_EQ(bytesOf(db, "t:angles"), "not an angle");
    // The edit openTake made for "t" outlives the take.
    EXPECT_TRUE(db.getProject(*edit.value()).value());
    // The stray piece of an angle no longer listed went too: assembling it now gives nothing.
    EXPECT_EQ(db.assembleFile("t:angle:gone", "video/mp4").value().size, 0);
}

TEST_F(StudioDatabaseTest, OpenTakePicksTheMostRecentlyChangedEditOrMakesOne)
{
    StudioDatabase db(options());
    ASSERT_TRUE(db.putTake(takeNamed("t", 1)));
    ASSERT_TRUE(db.putTake(takeNamed("lonely", 2)));
    Project older = newProjectFromTake(takeNamed("t", 1), {"older", "c1", 0});
    Project newer = newProjectFromTake(takeNamed("t", 1), {"newer", "c2", 0});
    // Each putProject takes its time from m_now, so "older" ends up changed last.
    m_now = 5'000;
    ASSERT_TRUE(db.putProject(newer));
    m_now = 6'000;
    ASSERT_TRUE(db.putProject(older)); // changed last
    EXPECT_EQ(db.openTake("t").value(), "older");
    m_now = 7'000;
    ASSERT_TRUE(db.putProject(newer));
    EXPECT_EQ(db.openTake("t").value(), "newer");

    // "lonely" has no edit yet, so openTake makes one, stamped with the current 7,000, and returns
    // it again on the next call.
    const auto made = db.openTake("lonely");
    ASSERT_TRUE(made && made.value());
    const auto stored = db.getProject(*made.value());
    ASSERT_TRUE(stored.value());
    EXPECT_TRUE(projectUsesTake(*stored.value(), "lonely"));
    EXPECT_EQ(stored.value()->updatedAt, 7'000);
    EXPECT_EQ(db.openTake("lonely").value(), made.value()) << "made once";

    // An unknown take gives an empty result, not an error.
    EXPECT_FALSE(db.openTake("missing").value());
}

TEST_F(StudioDatabaseTest, RecoversATakeFromItsPieces)
{
    StudioDatabase db(options());
    Take take = takeNamed("t", 1);
    take.status = Take::kRecording;
    take.screen = TakeScreen{"video/webm", 1920, 1080, 0, true};
    ASSERT_TRUE(db.putTake(take));
    ASSERT_TRUE(db.putPiece("t", 0, "12345"));
    ASSERT_TRUE(db.putPiece("t", 1, "678"));
    ASSERT_TRUE(db.putPiece("t:screen", 0, "ab"));

    // Sizes come from the pieces: 5 + 3 = 8 for the main file and 2 for the screen. The status
    // becomes ready, and " (recovered)" is added to the title.
    const auto recovered = db.recoverTake("t");
    ASSERT_TRUE(recovered && recovered.value());
    EXPECT_EQ(recovered.value()->status, "ready");
    EXPECT_EQ(recovered.value()->title, "Take t (recovered)");
    EXPECT_EQ(recovered.value()->size, 8);
    EXPECT_EQ(recovered.value()->screen->size, 2);
    EXPECT_EQ(recovered.value()->timeline, take.timeline);
    EXPECT_EQ(db.getTake("t").value(), recovered.value());
    // Ready takes come back unchanged; a missing one is nothing.
    EXPECT_EQ(db.recoverTake("t").value(), recovered.value());
    EXPECT_FALSE(db.recoverTake("missing").value());
}

TEST_F(StudioDatabaseTest, ListsNewestFirstWithoutTimelinesAndSkipsWhatCantBeRead)
{
    StudioDatabase db(options());
    ASSERT_TRUE(db.putTake(takeNamed("old", 100)));
    ASSERT_TRUE(db.putTake(takeNamed("new", 300)));
    // Neither raw row can be read as a take, one being bad JSON and one lacking an id; both are
    // left out and counted as unreadable.
    putRawTake("garbled", 200, "{not json");
    putRawTake("no id", 250, R"({"title":"x"})");
    ASSERT_TRUE(db.putTake(takeNamed("mid", 200)));

    // Sorted by creation time, newest first: 300, 200, 100. The listing drops timelines and
    // scripts, which getTake still returns in full.
    const auto list = db.listTakes();
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list.value().items.size(), 3U);
    EXPECT_EQ(list.value().items[0].id, "new");
    EXPECT_EQ(list.value().items[1].id, "mid");
    EXPECT_EQ(list.value().items[2].id, "old");
    EXPECT_TRUE(list.value().items[0].timeline.words.empty());
    EXPECT_TRUE(list.value().items[0].scriptBody.empty());
    EXPECT_EQ(list.value().unreadable, 2);
    EXPECT_EQ(db.getTake("new").value()->timeline.words.size(), 1U);
    EXPECT_EQ(db.getTake("new").value()->scriptBody, "Hello [beat] world");
}

TEST_F(StudioDatabaseTest, RemovesOnlyUnnamedFilesOfTheMediaFolder)
{
    {
        StudioDatabase db(options());
        ASSERT_TRUE(db.putPiece("t", 0, "kept piece"));
        ASSERT_TRUE(db.putFile({"f", "x", "image/png", "", 0, {}}, "kept file"));
    }
    const std::set<std::string> named = mediaFiles();
    // Inside the media folder an unnamed file and a symlink are removed, while a subfolder and its
    // contents stay. Files outside the media folder, and the symlink's target, are never touched.
    writeAll(mediaDir() / "p-left-by-a-crash.part", "orphan");
    writeAll(studioDir() / "notes.txt", "beside the media folder");
    writeAll(root() / "outside.txt", "outside the studio");
    std::filesystem::create_directories(mediaDir() / "folder");
    writeAll(mediaDir() / "folder" / "inside.txt", "in a subfolder");
    std::filesystem::create_symlink(root() / "outside.txt", mediaDir() / "link-out");

    StudioDatabase db(options());
    ASSERT_TRUE(db.open()); // cleans up when opened

    // Only the named files plus the subfolder remain.
    std::set<std::string> expected = named;
    expected.insert("folder");
    EXPECT_EQ(mediaFiles(), expected);
    EXPECT_EQ(readAll(root() / "outside.txt"), "outside the studio");
    EXPECT_EQ(readAll(studioDir() / "notes.txt"), "beside the media folder");
    EXPECT_EQ(readAll(mediaDir() / "folder" / "inside.txt"), "in a subfolder");
}

TEST_F(StudioDatabaseTest, DeletesAnEditWithItsOwnFilesOnly)
{
    StudioDatabase db(options());
    ASSERT_TRUE(db.putTake(takeNamed("t", 1)));
    ASSERT_TRUE(db.putFile({"music", "song.mp3", "audio/mpeg", "", 0, {}}, "la"));
    ASSERT_TRUE(db.putFile({"vo", "voice-over.wav", "audio/wav", "", 0, {}}, "hi"));
    Project project = newProjectFromTake(takeNamed("t", 1), {"p", "c", 0});
    project.music = Music{"music", "song.mp3", 0.5};
    project.voiceovers.resize(1);
    project.voiceovers[0].fileId = "vo";
    project.overlays.resize(1);
    // An overlay pointing at a file that was never stored doesn't stop the delete.
    project.overlays[0].fileId = "never stored";
    ASSERT_TRUE(db.putProject(project));

    ASSERT_TRUE(db.deleteProject("p"));
    EXPECT_FALSE(db.getProject("p").value());
    EXPECT_FALSE(db.getFile("music").value());
    EXPECT_FALSE(db.getFile("vo").value());
    EXPECT_TRUE(db.getTake("t").value());
    // Take "t" has no files of its own, so all the media was music and voice-over, and both went
    // with the edit.
    EXPECT_TRUE(mediaFiles().empty());
}

TEST_F(StudioDatabaseTest, ChangesMoveForTakesAndEditsButNotForMedia)
{
    StudioDatabase db(options());
    std::vector<std::uint64_t> seen;
    // The count rises for putTake, putProject, deleteProject and deleteTake, but not for putPiece
    // or assembleFile. After unsubscribing the last putTake isn't seen, so four calls give 1 to 4.
    const auto id = db.changes().subscribe([&](std::uint64_t count) { seen.push_back(count); });
    ASSERT_TRUE(db.putTake(takeNamed("t", 1)));
    ASSERT_TRUE(db.putPiece("t", 0, "x"));
    ASSERT_TRUE(db.assembleFile("t", "video/webm"));
    ASSERT_TRUE(db.putProject(newProjectFromTake(takeNamed("t", 1), {"p", "c", 0})));
    ASSERT_TRUE(db.deleteProject("p"));
    ASSERT_TRUE(db.deleteTake("t"));
    db.changes().unsubscribe(id);
    ASSERT_TRUE(db.putTake(takeNamed("t", 1)));
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 2, 3, 4}));
}

} // namespace
} // namespace tellwave
