/*
 * Checks that StudioStorage runs posted database jobs one at a time, in posting order, on a thread
 * other than the caller's, and that destroying it finishes every queued job first. post takes a
 * job and, optionally, a callback that receives the job's Done result. submit hands back a future
 * for the job's own result.
 */
#include "studio/studiostorage.h"
#include "studiotestfolder.h"

#include <thread>

namespace tellwave {
namespace {

using testing::StudioTestFolder;

class StudioStorageTest : public StudioTestFolder {};

TEST_F(StudioStorageTest, RunsWorkInOrderOnItsOwnThread)
{
    const auto caller = std::this_thread::get_id();
    std::vector<std::int64_t> order;
    std::vector<std::uint64_t> changes;
    // Declared outside the block so the future outlives the storage and is read only after the
    // queue has drained.
    std::future<Result<std::optional<StoredFile>>> file;
    {
        StudioStorage storage(options());
        storage.changes().subscribe([&](std::uint64_t count) {
            EXPECT_NE(std::this_thread::get_id(), caller);
            changes.push_back(count);
        });
        for (int n = 3; n >= 0; --n) {
            storage.post([n](StudioDatabase& db) { return db.putPiece("t", n, std::to_string(n)); },
                         [&order, n](const StudioDatabase::Done& done) {
                             EXPECT_TRUE(done);
                             order.push_back(n);
                         });
        }
        storage.post([](StudioDatabase& db) { (void)db.assembleFile("t", "video/webm"); });
        Take take;
        take.id = "t";
        storage.post([take](StudioDatabase& db) { (void)db.putTake(take); });
        file = storage.submit([](StudioDatabase& db) { return db.getFile("t"); });
        storage.post([](StudioDatabase& db) { (void)db.deleteTake("t"); });
    } // drains the queue
    EXPECT_EQ(order, (std::vector<std::int64_t>{3, 2, 1, 0}));
    // The change counter reaches 2 over the whole run, and each value is reported once to the
    // subscriber.
    EXPECT_EQ(changes, (std::vector<std::uint64_t>{1, 2}));
    const auto stored = file.get();
    ASSERT_TRUE(stored && stored.value());
    // The four pieces "3", "2", "1" and "0" are one byte each, so the file assembled before the
    // delete has size 4.
    EXPECT_EQ(stored.value()->size, 4);
    // The delete, posted after submit, runs last and leaves no media files behind.
    EXPECT_TRUE(mediaFiles().empty());
}

} // namespace
} // namespace tellwave
