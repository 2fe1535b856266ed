// The sync's pure rules: the outbox, the start-over for another account, one push and its
// answers, merging a pulled page, and when runs happen.
#include "sync/outbox.h"
#include "sync/pullrules.h"
#include "sync/pushrules.h"
#include "sync/syncschedule.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace tellwave;
using namespace tellwave::sync;
using Json = nlohmann::json;

namespace {

// Builds a stored script record for id; a negative version leaves the version field out, giving a
// record with no version, and updatedAt defaults to 100.
Json record(const std::string& id, std::int64_t version, std::int64_t updatedAt = 100)
{
    Json out = {
        {"id", id},          {"title", "T " + id}, {"folder", ""},          {"tags", Json::array()},
        {"body", "B " + id}, {"createdAt", 1},     {"updatedAt", updatedAt}};
    if (version >= 0) {
        out["version"] = version;
    }
    return out;
}

// Serialises an outbox entry from its deleted flag and base version, the form the outbox stores
// under each id.
Json entry(bool deleted, std::int64_t base)
{
    return outboxEntryToJson({deleted, base});
}

// Collects each element's id, or an empty string where one is missing, so merge results can be
// compared in order.
std::vector<std::string> idsOf(const Json& list)
{
    std::vector<std::string> ids;
    for (const Json& e : list) {
        ids.push_back(e.value("id", ""));
    }
    return ids;
}

} // namespace

TEST(SyncOutbox, MarksChangesAndDeletions)
{
    struct Case {
        const char* name;
        Json outbox;
        bool deleteIt;
        std::optional<std::int64_t> version;
        std::optional<OutboxEntry> expected;
    };
    // markChanged keeps whatever base is queued and clears a queued deletion. markDeleted takes
    // the script's version as the base and drops the entry when the script has no version or
    // version 0.
    const std::vector<Case> cases = {
        {"new edit starts at base 0", Json::object(), false, std::nullopt, OutboxEntry{false, 0}},
        {"edit keeps a queued base", {{"s", entry(true, 3)}}, false, 3, OutboxEntry{false, 3}},
        {"edit over an edit keeps its base",
         {{"s", entry(false, 5)}},
         false,
         7,
         OutboxEntry{false, 5}},
        {"deletion of a synced record", {{"s", entry(false, 0)}}, true, 4, OutboxEntry{true, 4}},
        {"never synced deletion forgets the entry",
         {{"s", entry(false, 0)}},
         true,
         std::nullopt,
         std::nullopt},
        {"version 0 counts as never synced", Json::object(), true, 0, std::nullopt},
        {"a stray stored value reads as empty", Json("junk"), false, std::nullopt,
         OutboxEntry{false, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        script.id = "s";
        script.version = c.version;
        // Only markDeleted is given the script, so the version column matters only in the deletion
        // cases.
        const Json out = c.deleteIt ? markDeleted(c.outbox, script) : markChanged(c.outbox, "s");
        EXPECT_EQ(outboxEntry(out, "s"), c.expected);
        // waitingCount counts entries, so it is one exactly when an entry remains.
        EXPECT_EQ(waitingCount(out), c.expected ? 1U : 0U);
    }
}

TEST(SyncOutbox, StartingOverQueuesEveryScriptAtBaseZeroAndDropsDeletions)
{
    Json scripts = Json::array({record("a", 4), record("b", -1)});
    scripts[0]["extra"] = "kept";
    // Every script comes back at version 0, a missing version included, with its other fields
    // intact. The outbox is rebuilt from the script list alone, as an edit at base 0 for each id.
    const StartOver over = startOver(scripts);
    ASSERT_EQ(over.scripts.size(), 2U);
    EXPECT_EQ(over.scripts[0]["version"], 0);
    EXPECT_EQ(over.scripts[0]["extra"], "kept");
    EXPECT_EQ(over.scripts[1]["version"], 0);
    EXPECT_EQ(over.outbox, Json({{"a", entry(false, 0)}, {"b", entry(false, 0)}}));

    // Meta round-trips through JSON; an object holding only a cursor, or null, reads as no meta.
    EXPECT_EQ(readMeta(metaToJson({"u1", 42})), (SyncMeta{"u1", 42}));
    EXPECT_EQ(readMeta(Json({{"cursor", 3}})), std::nullopt);
    EXPECT_EQ(readMeta(nullptr), std::nullopt);
}

TEST(SyncPush, TakesTwoHundredAtATimeInOutboxOrder)
{
    Json outbox = Json::object();
    Json scripts = Json::array();
    for (int i = 0; i < 450; ++i) {
        // Offsetting by 1000 keeps every id four digits long, so the JSON object's sorted keys
        // match creation order.
        const std::string id = "id" + std::to_string(1000 + i);
        outbox[id] = entry(false, 0);
        scripts.push_back(record(id, -1));
    }
    std::vector<std::size_t> sizes;
    for (int round = 0; round < 5 && !outbox.empty(); ++round) {
        const PushBatch batch = buildPush(outbox, scripts, 9);
        sizes.push_back(batch.changes.size());
        // more is set whenever entries remain beyond the 200 taken.
        EXPECT_EQ(batch.more, outbox.size() > kPushBatchSize);
        std::vector<PushResult> results;
        for (const Json& change : batch.changes) {
            results.push_back({change["id"], true, 1});
        }
        EXPECT_EQ(batch.changes.front()["id"], outbox.begin().key());
        // Every change is accepted, so settling removes exactly the pushed ids and the next round
        // starts at the next key.
        outbox = settleOutbox(outbox, scripts, batch, results);
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{200, 200, 50}));
}

TEST(SyncPush, BuildsDeletionsAndEditsAndLeavesAMissingRecordQueued)
{
    Json withVersion = record("edit", 6, 500);
    withVersion["tags"] = Json::array({"short"});
    const Json scripts = Json::array({withVersion});
    const Json outbox = {
        {"edit", entry(false, 2)}, {"gone", entry(false, 0)}, {"old", entry(true, 3)}};
    // The third argument becomes the updatedAt of deletions. Changes follow outbox key order, edit
    // then old, and gone has no record so it is skipped.
    const PushBatch batch = buildPush(outbox, scripts, 777);
    ASSERT_EQ(batch.changes.size(), 2U);
    // An edit's baseVersion is the script's version 6, not the queued base 2, and its fields come
    // from the record.
    EXPECT_EQ(batch.changes[0], Json({{"id", "edit"},
                                      {"baseVersion", 6},
                                      {"deleted", false},
                                      {"title", "T edit"},
                                      {"body", "B edit"},
                                      {"folder", ""},
                                      {"tags", {"short"}},
                                      {"createdAt", 1},
                                      {"updatedAt", 500}}));
    // A deletion carries its queued base, empty fields, createdAt 0 and the supplied 777 as
    // updatedAt.
    EXPECT_EQ(batch.changes[1], Json({{"id", "old"},
                                      {"baseVersion", 3},
                                      {"deleted", true},
                                      {"title", ""},
                                      {"body", ""},
                                      {"folder", ""},
                                      {"tags", Json::array()},
                                      {"createdAt", 0},
                                      {"updatedAt", 777}}));
    const std::vector<PushResult> results = {{"edit", true, 7}, {"old", true, 4}};
    // The accepted answers remove edit and old; gone was never pushed and stays queued.
    EXPECT_EQ(settleOutbox(outbox, scripts, batch, results), Json({{"gone", entry(false, 0)}}));
}

TEST(SyncPush, EditsWithoutRecordsNeverFillABatch)
{
    // 250 entries whose records are gone come first in the outbox; the real change behind them
    // still goes in the first batch.
    Json outbox = Json::object();
    for (int i = 0; i < 250; ++i) {
        outbox["a" + std::to_string(1000 + i)] = entry(false, 0);
    }
    outbox["z"] = entry(false, 0);
    // Keys a1000 to a1249 sort before z, yet skipped entries neither count toward the limit nor
    // set more.
    const PushBatch batch = buildPush(outbox, Json::array({record("z", 0)}), 0);
    ASSERT_EQ(batch.changes.size(), 1U);
    EXPECT_EQ(batch.changes[0]["id"], "z");
    EXPECT_FALSE(batch.more);
}

TEST(SyncPush, APushNeverResendsWhatTheRunSentAlready)
{
    // Answers that settle nothing (no results, or the user typing in everything) must not make
    // the run push the same batch for ever.
    Json outbox = Json::object();
    Json scripts = Json::array();
    std::set<std::string> sent;
    for (int i = 0; i < 250; ++i) {
        const std::string id = "id" + std::to_string(1000 + i);
        outbox[id] = entry(false, 0);
        scripts.push_back(record(id, 0));
    }
    // The five-argument form takes a batch size and the ids already sent in this run. Nothing is
    // settled between the calls, so only that set keeps the batches apart.
    const PushBatch first = buildPush(outbox, scripts, 0, kPushBatchSize, sent);
    for (const auto& [id, how] : first.sent) {
        sent.insert(id);
    }
    const PushBatch second = buildPush(outbox, scripts, 0, kPushBatchSize, sent);
    // 250 entries minus the 200 already sent leave 50, with nothing beyond them.
    EXPECT_EQ(second.changes.size(), 50U);
    EXPECT_FALSE(second.more);
    for (const auto& [id, how] : second.sent) {
        sent.insert(id);
    }
    EXPECT_TRUE(buildPush(outbox, scripts, 0, kPushBatchSize, sent).changes.empty());
}

TEST(SyncPush, AnswersSettleOnlyWhatTheyAnswerAndKeepWhatWasTypedMeanwhile)
{
    const Json scripts = Json::array(
        {record("a", 1, 100), record("b", 1, 100), record("c", 1, 100), record("d", 1, 100)});
    const Json sentOutbox = {{"a", entry(false, 1)},
                             {"b", entry(false, 1)},
                             {"c", entry(false, 1)},
                             {"d", entry(false, 1)}};
    const PushBatch batch = buildPush(sentOutbox, scripts, 0);

    // Meanwhile: "b" was typed again, another window's push settled "c", "e" was queued; "d" got
    // no result.
    Json scriptsNow = scripts;
    scriptsNow[1]["updatedAt"] = 200;
    Json outboxNow = sentOutbox;
    outboxNow.erase("c");
    outboxNow["e"] = entry(false, 0);
    const std::vector<PushResult> results = {{"a", true, 2}, {"b", false, 5}, {"c", true, 2}};
    // a is accepted and removed. b was rejected and edited after the batch, and stays with base 0.
    // c, already gone from the outbox, is not brought back. d had no answer and keeps base 1, and
    // e, queued after the batch, is untouched.
    EXPECT_EQ(settleOutbox(outboxNow, scriptsNow, batch, results),
              Json({{"b", entry(false, 0)}, {"d", entry(false, 1)}, {"e", entry(false, 0)}}));

    // Accepted results give the account's version, rejected ones 0; other fields stay.
    scriptsNow[0]["extra"] = true;
    const Json versioned = applyVersions(scriptsNow, results);
    EXPECT_EQ(versioned[0]["version"], 2);
    EXPECT_EQ(versioned[0]["extra"], true);
    EXPECT_EQ(versioned[1]["version"], 0);
    EXPECT_EQ(versioned[1]["updatedAt"], 200);
    // d had no result, so its version 1 stays.
    EXPECT_EQ(versioned[3]["version"], 1);
}

TEST(SyncPush, ReadsResultsLeniently)
{
    EXPECT_EQ(readPushResults(Json::object()), std::nullopt);
    EXPECT_EQ(readPushResults(Json({{"results", "x"}})), std::nullopt);
    // Without a results array there is nothing to read. Inside the array, entries without an id
    // and non-objects are skipped, and any status other than ok reads as rejected.
    const auto results = readPushResults(Json::parse(
        R"({"results":[{"id":"a","status":"ok","version":3},{"id":"b","status":"conflict",
            "version":9},{"status":"ok"},7]})"));
    ASSERT_TRUE(results);
    EXPECT_EQ(*results, (std::vector<PushResult>{{"a", true, 3}, {"b", false, 9}}));
    // A rejected result keeps the version it came with, but resultVersion reports 0 for it.
    EXPECT_EQ(resultVersion((*results)[1]), 0);
}

TEST(SyncPull, MergesByVersionDeletionAndTheIdsLeftAlone)
{
    const Json local = Json::array({record("same", 3), record("older", 2), record("newer", 9),
                                    record("gone", 4), record("queued", 1), record("nover", -1)});
    Json pulledGone = record("gone", 5);
    pulledGone["deletedAt"] = 123;
    Json queuedGone = record("queued", 2);
    queuedGone["deletedAt"] = 123;
    Json fresh = record("fresh", 1);
    fresh["deletedAt"] = nullptr;
    Json ghost = record("ghost", 2);
    ghost["deletedAt"] = 5;
    Json olderPulled = record("older", 3);
    olderPulled["title"] = "account's";
    const Json pulled = Json::array({record("same", 3), olderPulled, record("newer", 4), pulledGone,
                                     queuedGone, record("nover", 1), fresh, ghost});
    // Local order is kept and new ids are appended. older takes the pulled record at its higher
    // version 3, and newer keeps its local 9 over the pulled 4. gone is removed by the pulled
    // deletion, while queued survives its deletion because it is left alone. nover takes the
    // pulled version, fresh is added without deletedAt, and ghost, deleted and unknown locally, is
    // not added.
    const Json merged = mergePulled(local, pulled, {"queued"});
    EXPECT_EQ(idsOf(merged),
              (std::vector<std::string>{"same", "older", "newer", "queued", "nover", "fresh"}));
    EXPECT_EQ(merged[1]["title"], "account's");
    EXPECT_EQ(merged[1]["version"], 3);
    EXPECT_EQ(merged[2]["version"], 9);
    EXPECT_EQ(merged[4]["version"], 1);
    EXPECT_FALSE(merged[5].contains("deletedAt"));

    // The prompter's list leaves nothing alone.
    EXPECT_EQ(idsOf(mergePulled(local, pulled)),
              (std::vector<std::string>{"same", "older", "newer", "nover", "fresh"}));
}

TEST(SyncPull, AddsTheFoldersOfPulledScriptsOnce)
{
    Json a = record("a", 1);
    a["folder"] = " Course ";
    Json b = record("b", 1);
    b["folder"] = "Shop";
    Json c = record("c", 1);
    c["folder"] = "Deleted";
    c["deletedAt"] = 1;
    Json d = record("d", 1);
    d["folder"] = "Course";
    const Json pulled = Json::array({a, b, c, d, record("e", 1)});
    // Folder names are trimmed, and those of deleted scripts and empty ones are ignored. Only
    // names not already listed are appended, so Course appears once although two scripts carry it.
    EXPECT_EQ(addPulledFolders(Json::array({"Shop"}), pulled), Json::array({"Shop", "Course"}));
    // When nothing is new the result is nullopt rather than an unchanged list.
    EXPECT_EQ(addPulledFolders(Json::array({"Shop", "Course"}), pulled), std::nullopt);
}

TEST(SyncPull, ReadsAPageOrNothing)
{
    EXPECT_EQ(readPullPage(Json::object()), std::nullopt);
    // A page whose scripts array is empty reads as nothing.
    EXPECT_EQ(readPullPage(Json({{"scripts", Json::array()}})), std::nullopt);
    const auto page = readPullPage(
        Json::parse(R"({"scripts":[{"id":"a"},{"title":"no id"},3],"cursor":12,"more":true})"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->scripts.size(), 1U);
    EXPECT_EQ(page->cursor, 12);
    EXPECT_TRUE(page->more);
}

TEST(SyncSchedule, ABurstGivesOneRunAfterTheLastAndRunsFoldIntoOneMore)
{
    SyncSchedule schedule;
    // Each schedule call pushes the due time back; with the last at 1900 it falls due at 3400,
    // 1500 ms later, and takeDue fires only once.
    schedule.schedule(1000);
    schedule.schedule(1400);
    schedule.schedule(1900);
    EXPECT_FALSE(schedule.takeDue(3399));
    EXPECT_TRUE(schedule.takeDue(3400));
    EXPECT_FALSE(schedule.takeDue(3400));

    // The first request starts a run, and requests during it only leave one follow-up pending.
    EXPECT_TRUE(schedule.requestRun());
    EXPECT_FALSE(schedule.requestRun());
    EXPECT_FALSE(schedule.requestRun());
    // Finishing with a follow-up pending reports true and stays running for it; the next finish
    // ends the run.
    EXPECT_TRUE(schedule.finishRun());
    EXPECT_TRUE(schedule.running());
    EXPECT_FALSE(schedule.finishRun());
    EXPECT_FALSE(schedule.running());
    EXPECT_TRUE(schedule.requestRun());
}
