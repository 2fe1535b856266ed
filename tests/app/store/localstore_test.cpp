/*
 * Tests LocalStore windows made by one StoreHub over the in-memory file and a fake bus. The
 * scheduler handed to the hub queues tasks in a deque, and deliverEvents runs them, so a test
 * decides when other windows learn of a write. FakeBus records what is published and keeps the
 * receiver the hub installs, so a test can inject a change as if it came from another process. The
 * cases cover caching, fallbacks for missing, unparsable or deeply nested text, listener order and
 * removal, delivery between windows, refused writes and trouble reports.
 */
#include "fakekeyvaluefile.h"
#include "store/istorebus.h"
#include "store/localstore.h"
#include "store/storehub.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tellwave {
namespace {

using Json = LocalStore::Json;

class FakeBus final : public IStoreBus {
public:
    void publish(const StoreChange& change) override { published.push_back(change); }
    void setReceiver(Receiver r) override { receiver = std::move(r); }

    std::vector<StoreChange> published;
    Receiver receiver;
};

// Two windows of one process over one persistent store, with the change events queued until
// the test lets them arrive.
class TwoWindows : public ::testing::Test {
protected:
    void deliverEvents()
    {
        // Each task is popped before it runs, so tasks queued by a running task are also run
        // before this returns.
        while (!queue.empty()) {
            auto task = std::move(queue.front());
            queue.pop_front();
            task();
        }
    }

    std::shared_ptr<FakeKeyValueFile> file = std::make_shared<FakeKeyValueFile>();
    std::shared_ptr<FakeBus> bus = std::make_shared<FakeBus>();
    std::deque<std::function<void()>> queue;
    // Members are initialised in declaration order, so the hub must follow file, bus and queue,
    // and both windows must follow the hub.
    StoreHub hub{file, bus,
                 [this](std::function<void()> task) { queue.push_back(std::move(task)); }};
    std::shared_ptr<LocalStore> a = hub.openWindow();
    std::shared_ptr<LocalStore> b = hub.openWindow();
};

TEST_F(TwoWindows, MissingKeyKeepsTheFallbackOfTheFirstRead)
{
    EXPECT_EQ(a->readStored("tellwave.lastMode", "first"), "first");
    // The first read cached "first" for the missing key, so the second fallback is ignored and the
    // file is read only once.
    EXPECT_EQ(a->readStored("tellwave.lastMode", "second"), "first");
    EXPECT_EQ(file->reads, 1) << "later reads are served from the cache";
}

TEST_F(TwoWindows, TextThatIsNotJsonReadsAsFallbackUntilTheKeyIsWritten)
{
    file->texts["tellwave.dev"] = "{panel: true";
    EXPECT_EQ(a->readStored("tellwave.dev", Json::object()), Json::object());
    EXPECT_EQ(file->texts["tellwave.dev"], "{panel: true") << "bad text stays until written";

    // The unparsable text counts as absent, so the update function gets the fallback empty object
    // and returns panel true. The compact JSON result then replaces the bad text.
    const Json written = a->writeStored(
        "tellwave.dev",
        [](const Json& current) {
            return Json{{"panel", current.empty()}};
        },
        Json::object());
    EXPECT_EQ(written, (Json{{"panel", true}}));
    EXPECT_EQ(file->texts["tellwave.dev"], R"({"panel":true})");
}

TEST_F(TwoWindows, ValueNestedTooDeeplyReadsAsFallbackAndStaysStored)
{
    struct Case {
        const char* key;
        std::string text;
        Json fallback;
    };
    // Each text nests 100,000 levels deep, as arrays, arrays inside an array, or objects.
    const Case cases[] = {
        {"tellwave.dev", std::string(100'000, '[') + std::string(100'000, ']'), Json::object()},
        {"tellwave.desk.scripts", "[" + std::string(100'000, '[') + std::string(100'000, ']') + "]",
         Json::array()},
        {"tellwave.tab.settings",
         [] {
             std::string text;
             for (int k = 0; k < 100'000; ++k) {
                 text += "{\"a\":";
             }
             return text + "1" + std::string(100'000, '}');
         }(),
         Json::object()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        file->texts[c.key] = c.text;
        EXPECT_EQ(a->readStored(c.key, c.fallback), c.fallback);
        EXPECT_EQ(file->texts[c.key], c.text) << "the stored text is left for the user's data";
    }
}

TEST_F(TwoWindows, WriteCallsOwnListenersAtOnceInOrderEvenWhenNothingChanged)
{
    std::vector<std::string> calls;
    auto first =
        a->subscribeStored("k", [&] { calls.push_back("first:" + a->readStored("k", 0).dump()); });
    auto second = a->subscribeStored("k", [&] { calls.push_back("second"); });

    a->writeStored("k", 1, 0);
    a->writeStored("k", 1, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:1", "second", "first:1", "second"}));

    // Running the queued tasks adds no calls.
    deliverEvents();
    EXPECT_EQ(calls.size(), 4u) << "the writer never hears its own change event";
}

TEST_F(TwoWindows, UpdateFunctionSeesTheCurrentValueOrTheFallback)
{
    // The first write finds n missing, so current is the fallback 10 and the result 11. The second
    // finds 11 and stores 12.
    const auto add = [](const Json& current) { return current.get<int>() + 1; };
    EXPECT_EQ(a->writeStored("n", add, 10), 11);
    EXPECT_EQ(a->writeStored("n", add, 10), 12);
    EXPECT_EQ(file->texts["n"], "12");
}

TEST_F(TwoWindows, ListenerRemovedByAnEarlierListenerIsNotCalled)
{
    int laterCalls = 0;
    // `later` is declared before `earlier` captures it by reference, so `earlier` calls the
    // function assigned on the next line.
    LocalStore::Unsubscribe later;
    // During the write, this listener unsubscribes `later` before its turn, and the dispatch then
    // skips it.
    auto earlier = a->subscribeStored("k", [&] { later(); });
    later = a->subscribeStored("k", [&] { ++laterCalls; });
    a->writeStored("k", 1, 0);
    EXPECT_EQ(laterCalls, 0);
}

TEST_F(TwoWindows, UnsubscribeOutlivingItsStoreDoesNothing)
{
    auto unsubscribe = a->subscribeStored("k", [] {});
    // The window is destroyed before its unsubscribe function is called.
    a.reset();
    unsubscribe();
}

TEST_F(TwoWindows, WriteReachesTheOtherWindowWithTheValueAlreadyReadable)
{
    Json seenInB;
    int bCalls = 0;
    auto subscription = b->subscribeStored("tellwave.lastMode", [&] {
        ++bCalls;
        seenInB = b->readStored("tellwave.lastMode", nullptr);
    });
    // This read caches null in b. The listener later sees "prompter", so b's cache has taken the
    // new value before its listener is called.
    EXPECT_EQ(b->readStored("tellwave.lastMode", nullptr), nullptr);

    a->writeStored("tellwave.lastMode", "prompter", nullptr);
    EXPECT_EQ(bCalls, 0) << "other windows hear of it later, like a change event";
    deliverEvents();
    EXPECT_EQ(bCalls, 1);
    EXPECT_EQ(seenInB, "prompter");
    ASSERT_EQ(bus->published.size(), 1u);
    EXPECT_EQ(bus->published[0], (StoreChange{"tellwave.lastMode", R"("prompter")"}));
}

TEST_F(TwoWindows, UnwatchedKeyIsRereadFromTheStoreAndCallsNobody)
{
    // b caches k but does not watch it. After delivery the entry is dropped, and the next read
    // costs exactly one more file read.
    EXPECT_EQ(b->readStored("k", 0), 0);
    a->writeStored("k", 5, 0);
    deliverEvents();
    const int readsBefore = file->reads;
    EXPECT_FALSE(b->isCached("k"));
    EXPECT_EQ(b->readStored("k", 0), 5);
    EXPECT_EQ(file->reads, readsBefore + 1);
}

TEST_F(TwoWindows, KeyStaysWatchedAfterItsLastListenerHasGone)
{
    int calls = 0;
    // The returned unsubscribe is called at once, so the key was watched but has no listeners
    // left.
    b->subscribeStored("k", [&] { ++calls; })();
    a->writeStored("k", 3, 0);
    deliverEvents();
    EXPECT_TRUE(b->isWatched("k"));
    EXPECT_TRUE(b->isCached("k")) << "a watched key takes the new value instead of dropping it";
    EXPECT_EQ(b->readStored("k", 0), 3);
    EXPECT_EQ(calls, 0);
}

TEST_F(TwoWindows, RemovingAWatchedKeyElsewhereShowsTheFallback)
{
    file->texts["tellwave.auth"] = R"({"token":"t"})";
    int calls = 0;
    auto subscription = b->subscribeStored("tellwave.auth", [&] { ++calls; });
    EXPECT_EQ(b->readStored("tellwave.auth", nullptr), (Json{{"token", "t"}}));

    // The removal reaches b as an absent value, so b's read gives the fallback it is handed now.
    a->removeStored("tellwave.auth");
    deliverEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(b->isCached("tellwave.auth")) << "held as absent, not re-read";
    EXPECT_EQ(b->readStored("tellwave.auth", "signed out"), "signed out");
}

TEST_F(TwoWindows, RefusedWriteStaysInTheWritingWindowOnly)
{
    file->texts["k"] = "1";
    EXPECT_EQ(b->readStored("k", 0), 1);
    int aCalls = 0;
    int bCalls = 0;
    auto aSub = a->subscribeStored("k", [&] { ++aCalls; });
    auto bSub = b->subscribeStored("k", [&] { ++bCalls; });

    // With writes refused, a keeps 2 in its own cache and calls its listener, but nothing is
    // published, so b still holds 1.
    file->refuseWrites = true;
    EXPECT_EQ(a->writeStored("k", 2, 0), 2);
    deliverEvents();
    EXPECT_EQ(a->readStored("k", 0), 2);
    EXPECT_EQ(aCalls, 1);
    EXPECT_EQ(bCalls, 0);
    EXPECT_EQ(b->readStored("k", 0), 1);
    EXPECT_TRUE(bus->published.empty());
}

// The window hears once of each worse kind of trouble, whether it began before or during use.
TEST_F(TwoWindows, TroubleWithTheSavedDataIsToldOnceForEachKind)
{
    struct Case {
        const char* name;
        StoreTrouble before;
        std::function<void(FakeKeyValueFile&, LocalStore&)> use;
        std::vector<StoreTrouble> told;
    };
    const Case cases[] = {
        {"none",
         StoreTrouble::None,
         [](FakeKeyValueFile&, LocalStore& store) {
             store.writeStored("k", 1, 0);
             store.removeStored("k");
         },
         {}},
        {"refused writes and removals",
         StoreTrouble::None,
         [](FakeKeyValueFile& file, LocalStore& store) {
             file.refuseWrites = true;
             store.writeStored("k", 1, 0);
             store.writeStored("k", 2, 0);
             store.removeStored("k");
             EXPECT_EQ(store.readStored("k", 0), 0) << "the window works on with its cache";
         },
         {StoreTrouble::CannotWrite}},
        {"a read-only store from the start",
         StoreTrouble::CannotWrite,
         [](FakeKeyValueFile& file, LocalStore& store) {
             file.refuseWrites = true;
             store.writeStored("k", 1, 0);
         },
         {StoreTrouble::CannotWrite}},
        {"data found damaged while reading, after a refused write",
         StoreTrouble::None,
         [](FakeKeyValueFile& file, LocalStore& store) {
             file.refuseWrites = true;
             store.writeStored("a", 1, 0);
             file.reported = StoreTrouble::CannotRead;
             (void)store.readStored("b", 0);
             (void)store.readStored("c", 0);
         },
         {StoreTrouble::CannotWrite, StoreTrouble::CannotRead}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = std::make_shared<FakeKeyValueFile>();
        file->reported = c.before;
        // The store is built straight over the file, outside the hub, with nullptr as its second
        // argument.
        LocalStore store(file, nullptr);
        std::vector<StoreTrouble> told;
        store.setTroubleListener([&](StoreTrouble trouble) { told.push_back(trouble); });
        c.use(*file, store);
        EXPECT_EQ(told, c.told);
        // The current trouble is the last kind told, or None when nothing was told.
        EXPECT_EQ(store.trouble(), c.told.empty() ? StoreTrouble::None : c.told.back());
    }
}

TEST_F(TwoWindows, ExternalChangeEdgeCases)
{
    struct Case {
        const char* name;
        StoreChange change;
        bool watched;
        int expectedCalls;
        bool expectedCached;
    };
    const Case cases[] = {
        {"cleared store", {std::nullopt, std::nullopt}, true, 0, true},
        {"unparsable text on a watched key", {"k", "{oops"}, true, 1, false},
        {"unparsable text on an unwatched key", {"k", "{oops"}, false, 0, false},
        {"valid text on a watched key", {"k", "7"}, true, 1, true},
        {"text nested too deeply on a watched key",
         {"k", std::string(100'000, '[') + std::string(100'000, ']')},
         true,
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case, with k cached by one read.
        auto window = hub.openWindow();
        (void)window->readStored("k", 0);
        int calls = 0;
        // A do-nothing default lets `subscription()` be called whether or not the key was watched.
        LocalStore::Unsubscribe subscription = [] {};
        if (c.watched) {
            subscription = window->subscribeStored("k", [&] { ++calls; });
        }
        window->applyExternalChange(c.change);
        EXPECT_EQ(calls, c.expectedCalls);
        EXPECT_EQ(window->isCached("k"), c.expectedCached);
        subscription();
    }
}

TEST_F(TwoWindows, ChangeFromAnotherProcessReachesEveryWindowHere)
{
    int aCalls = 0;
    int bCalls = 0;
    auto aSub = a->subscribeStored("k", [&] { ++aCalls; });
    auto bSub = b->subscribeStored("k", [&] { ++bCalls; });
    ASSERT_TRUE(bus->receiver);
    // A change from the receiver reaches both windows synchronously, without deliverEvents, and is
    // not published again.
    bus->receiver(StoreChange{"k", "9"});
    EXPECT_EQ(aCalls, 1);
    EXPECT_EQ(bCalls, 1);
    EXPECT_EQ(a->readStored("k", 0), 9);
    EXPECT_TRUE(bus->published.empty()) << "received changes are not sent on again";
}

TEST_F(TwoWindows, ClosedWindowIsForgotten)
{
    auto subscription = b->subscribeStored("k", [] {});
    // b is destroyed while its subscription handle still exists, and delivery of a's write must
    // skip the closed window.
    b.reset();
    a->writeStored("k", 1, 0);
    deliverEvents();
    EXPECT_EQ(a->readStored("k", 0), 1);
}

} // namespace
} // namespace tellwave
