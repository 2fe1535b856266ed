/*
 * Exercises the script library through the fixture's in-memory store, fake sync and fake desk
 * link. Each case drives the library's public calls, then reads back the listing, the raw stored
 * JSON, the ids the sync recorded and the messages the link kept. The fixture's clock moves only
 * when a case adds to it, and ids come out as id0, id1, … in creation order, so expected ids and
 * stamps follow from the order of calls. Several cases write stored keys straight into the store
 * after the library exists, and the library then reads those values back.
 */
#include "fakelibrarydeps.h"
#include "library/libraryrules.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

using Json = nlohmann::json;

class ScriptLibraryTest : public ::testing::Test, protected LibraryFixture {
protected:
    // Collects ids in listing order, so comparing them checks both which scripts exist and their
    // newest-first order.
    std::vector<std::string> ids() const
    {
        std::vector<std::string> out;
        for (const Script& s : library->listScripts()) {
            out.push_back(s.id);
        }
        return out;
    }

    // Stores two paired devices plus a non-object entry (5) and marks only tab1 connected, so
    // messages must reach just the device that is both paired and connected while the stray entry
    // is passed over.
    void pairDevices()
    {
        store->writeStored("tellwave.desk.devices",
                           Json::parse(R"([{"id":"tab1","name":"Studio iPad"},
                                           {"id":"tab2","name":"Phone"}, 5])"),
                           Json::array());
        link.connected = {"tab1"};
    }
};

TEST_F(ScriptLibraryTest, CreatesAnUntitledEmptyScriptAtTheFront)
{
    // The first script takes id0; the untitled one below takes id1 and must land ahead of it.
    library->createScript({.title = "First"});
    // Advancing the clock shows the new script's created and updated stamps come from the clock at
    // its own creation.
    clock += 10;
    const Script created = library->createScript();
    EXPECT_EQ(created.title, "Untitled script");
    EXPECT_EQ(created.body, "");
    EXPECT_EQ(created.createdAt, clock);
    EXPECT_EQ(created.updatedAt, clock);
    EXPECT_EQ(ids(), (std::vector<std::string>{"id1", "id0"}));
    EXPECT_EQ(library->findScript("id1"), created);
    // An unknown id gives nullopt rather than some default script.
    EXPECT_EQ(library->findScript("nope"), std::nullopt);
}

TEST_F(ScriptLibraryTest, SavingKeepsThePlaceStampsTheTimeAndQueuesTheChange)
{
    library->createScript({.title = "A"});
    Script b = library->createScript({.title = "B"});
    clock += 5000;
    b.body = "Changed";
    // Saving restamps updatedAt with the current clock, here 5000 later than creation.
    const Script saved = library->saveScript(b);
    EXPECT_EQ(saved.updatedAt, clock);
    // B stays first although it was just saved, so saving keeps a script's place rather than
    // moving it to the front.
    EXPECT_EQ(ids(), (std::vector<std::string>{"id1", "id0"}));
    EXPECT_EQ(library->findScript("id1")->body, "Changed");
    // Each create queues a change and so does the save: id0, id1, then id1 again.
    EXPECT_EQ(sync.changed, (std::vector<std::string>{"id0", "id1", "id1"}));

    // A script whose id the library does not hold is inserted on save, at the front like a new
    // one.
    Script unknown = b;
    unknown.id = "elsewhere";
    library->saveScript(unknown);
    EXPECT_EQ(ids().front(), "elsewhere");
}

TEST_F(ScriptLibraryTest, SavingFilesFoldersOnceTrimmedAndNeverBlank)
{
    // Folder names are trimmed, so "  Course " and "Course" file as one entry, while
    // whitespace-only and empty names add nothing.
    library->createScript({.folder = "  Course "});
    library->createScript({.folder = "Course"});
    library->createScript({.folder = "   "});
    library->createScript({.folder = ""});
    EXPECT_EQ(library->listFolders(), std::vector<std::string>{"Course"});
    // addFolder trims and drops duplicates the same way, and the list keeps the order folders were
    // first added.
    library->addFolder(" Shop ");
    library->addFolder("Shop");
    EXPECT_EQ(library->listFolders(), (std::vector<std::string>{"Course", "Shop"}));
}

TEST_F(ScriptLibraryTest, SavingKeepsFieldsAndEntriesItDoesNotKnow)
{
    // The stored list holds a non-object entry and a record with unknown fields; the save must
    // write both back untouched and change only the title.
    store->writeStored(
        "tellwave.desk.scripts",
        Json::parse(R"(["stray",{"id":"a","title":"T","version":3,"extra":{"k":1}}])"),
        Json::array());
    Script a = *library->findScript("a");
    a.title = "T2";
    library->saveScript(a);
    const Json stored = store->readStored("tellwave.desk.scripts", Json::array());
    ASSERT_EQ(stored.size(), 2U);
    EXPECT_EQ(stored[0], "stray");
    EXPECT_EQ(stored[1]["extra"]["k"], 1);
    EXPECT_EQ(stored[1]["version"], 3);
    EXPECT_EQ(stored[1]["title"], "T2");
}

TEST_F(ScriptLibraryTest, SavingAnOlderCopyKeepsTheVersionTheSyncWrote)
{
    // The editor read the record before a push gave it version 7 (or read it with version 2):
    // its save keeps what the sync stored, so the next push is based on the account's version.
    struct Case {
        const char* name;
        std::optional<std::int64_t> editorCopy;
    };
    // Whatever version the editor's copy carries (none, older or newer), the save returns and
    // stores the 7 already in the store.
    for (const Case& c : {Case{"copy without a version", std::nullopt}, Case{"older copy", 2},
                          Case{"copy claiming a newer one", 9}}) {
        SCOPED_TRACE(c.name);
        // The store is rewritten each round so every case starts from version 7.
        store->writeStored("tellwave.desk.scripts",
                           Json::parse(R"([{"id":"a","title":"T","version":7}])"), Json::array());
        Script editorCopy = *library->findScript("a");
        editorCopy.version = c.editorCopy;
        editorCopy.body = "typed";
        EXPECT_EQ(library->saveScript(editorCopy).version, 7);
        EXPECT_EQ(library->findScript("a")->version, 7);
        EXPECT_EQ(library->findScript("a")->body, "typed");
    }
}

TEST_F(ScriptLibraryTest, DeletingRecordsTheIdEvenWhenUnknown)
{
    library->createScript();
    library->deleteScript("id0");
    // Deleting an id that was never stored still enters the deletion list, but the sync hears only
    // about the script that existed.
    library->deleteScript("ghost");
    EXPECT_TRUE(library->listScripts().empty());
    EXPECT_EQ(library->listDeleted(), (std::vector<std::string>{"id0", "ghost"}));
    EXPECT_EQ(sync.deleted, std::vector<std::string>{"id0"});
}

TEST_F(ScriptLibraryTest, SendsOnlyToConnectedPairedDevices)
{
    // With no devices paired nothing is sent, yet the sync still gets the change.
    library->createScript();
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(sync.changed.size(), 1U);

    pairDevices();
    const Script saved = library->createScript({.title = "Sent"});
    // Once devices are paired, the create sends an upsert and the delete a remove, each addressed
    // to tab1 alone.
    library->deleteScript("id0");
    ASSERT_EQ(link.sent.size(), 2U);
    EXPECT_EQ(link.sent[0]["type"], "upsert");
    EXPECT_EQ(link.sent[0]["to"], "tab1");
    EXPECT_EQ(link.sent[0]["script"]["title"], "Sent");
    EXPECT_EQ(link.sent[1], (Json{{"type", "remove"}, {"to", "tab1"}, {"id", "id0"}}));

    // Loading the demo sends one sync message carrying all six demo scripts and the deletion list,
    // not one upsert per script.
    library->loadDemoLibrary();
    ASSERT_EQ(link.sent.size(), 3U);
    EXPECT_EQ(link.sent[2]["type"], "sync");
    EXPECT_EQ(link.sent[2]["to"], "tab1");
    EXPECT_EQ(link.sent[2]["scripts"].size(), 6U);
    EXPECT_EQ(link.sent[2]["deleted"], Json::array({"id0"}));
    (void)saved;
}

TEST_F(ScriptLibraryTest, LoadingTheDemoTwiceReplacesTheLibrary)
{
    // Seeds a folder, a script in it and a deleted id so the demo load has user data to replace.
    library->addFolder("Mine");
    library->createScript({.folder = "Mine"});
    library->deleteScript("gone");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // No demo script may reuse an id listed before the load, so the second round shows each
        // load mints fresh ids.
        const std::vector<std::string> before = ids();
        library->loadDemoLibrary();
        const std::vector<Script> scripts = library->listScripts();
        ASSERT_EQ(scripts.size(), 6U);
        for (const Script& s : scripts) {
            EXPECT_EQ(std::find(before.begin(), before.end(), s.id), before.end());
        }
        // The user's folder is gone: the folder list is replaced by the demo's five.
        EXPECT_EQ(library->listFolders(), (std::vector<std::string>{"3D Printing", "Course", "Shop",
                                                                    "Sponsors", "Channel"}));
    }
    // The replaced scripts went to the sync as deletions, not to the deletion list.
    EXPECT_EQ(library->listDeleted(), std::vector<std::string>{"gone"});
    // Deletions are the one user script on the first load plus six demo scripts on the second;
    // changes are the one create plus six per load.
    EXPECT_EQ(sync.deleted.size(), 1U + 6U);
    EXPECT_EQ(sync.changed.size(), 1U + 12U);
}

TEST_F(ScriptLibraryTest, SampleScriptIsFreshAndFiledIn3DPrinting)
{
    // Two samples in a row get distinct ids and the current clock, and filing both adds their
    // folder to the list only once.
    const Script first = library->createSampleScript();
    const Script second = library->createSampleScript();
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.folder, "3D Printing");
    EXPECT_EQ(first.createdAt, clock);
    EXPECT_EQ(library->listFolders(), std::vector<std::string>{"3D Printing"});
}

TEST_F(ScriptLibraryTest, PrompterScriptGoesToBothListsWithoutLinkOrFolder)
{
    pairDevices();
    // The tablet's own list already holds one script, so the prompter script must be placed at its
    // front.
    store->writeStored("tellwave.tab.scripts", Json::parse(R"([{"id":"tablet-sample"}])"),
                       Json::array());
    // With an empty title one is derived from the body: outer whitespace is trimmed, and from
    // "[smile] Hello there" the bracketed direction is dropped to give "Hello there".
    const Script script = library->createPrompterScript("", "  [smile] Hello there\n\nMore  ");
    EXPECT_EQ(script.title, "Hello there");
    EXPECT_EQ(script.body, "[smile] Hello there\n\nMore");
    EXPECT_EQ(ids().front(), script.id);
    const Json tab = store->readStored("tellwave.tab.scripts", Json::array());
    ASSERT_EQ(tab.size(), 2U);
    EXPECT_EQ(tab[0]["id"], script.id);
    // The script reaches no device through the link, files no folder, and the sync hears of it
    // exactly once.
    EXPECT_TRUE(link.sent.empty());
    EXPECT_TRUE(library->listFolders().empty());
    EXPECT_EQ(sync.changed, std::vector<std::string>{script.id});
}

TEST_F(ScriptLibraryTest, StrayStoredValuesReadAsEmpty)
{
    // A stored value that is not a list reads as no scripts and non-string folder entries are
    // skipped; creating a script afterwards still works over the bad value.
    store->writeStored("tellwave.desk.scripts", Json("not a list"), Json::array());
    store->writeStored("tellwave.desk.folders", Json::parse(R"(["A", 3, null])"), Json::array());
    EXPECT_TRUE(library->listScripts().empty());
    EXPECT_EQ(library->listFolders(), std::vector<std::string>{"A"});
    library->createScript();
    EXPECT_EQ(library->listScripts().size(), 1U);
}

TEST_F(ScriptLibraryTest, WatchersHearScriptsAndFolders)
{
    int calls = 0;
    // subscribe returns a callable that stops the notifications when invoked.
    auto unsubscribe = library->subscribe([&calls] { ++calls; });
    library->createScript({.folder = "New"}); // the list, then the folder list
    EXPECT_EQ(calls, 2);
    unsubscribe();
    library->createScript();
    // After unsubscribing, further changes leave the count as it was.
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace tellwave
