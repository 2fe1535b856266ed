#include "clirunner.h"
#include "command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tellwave::cli {
namespace {

using testing::Outcome;
using testing::run;
using Times = std::vector<std::int64_t>;

Json simulate(const std::string& input)
{
    const Outcome outcome = run({"link-sim"}, input);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    return Json::parse(outcome.out, nullptr, false);
}

Times timesOf(const Json& records, const std::string& type = "")
{
    Times times;
    for (const Json& record : records) {
        if (type.empty() || record["message"]["type"] == type) {
            times.push_back(record["at"]);
        }
    }
    return times;
}

Times snapshotTimes(const Json& out)
{
    Times times;
    for (const Json& snapshot : out["snapshots"]) {
        times.push_back(snapshot["at"]);
    }
    return times;
}

const std::string kDesk =
    R"("role":"desk","selfId":"desk-1","selfName":"Linux PC","allowed":["tab-1"],)";
const std::string kPing = R"({"type":"ping","from":"tab-1","role":"tab","name":"iPad")";

TEST(LinkSimCommand, ReplaysEventsBetweenTicksInVirtualTime)
{
    const Json out = simulate(
        "{" + kDesk + R"("until":5000,"events":[)" + R"({"at":1000,"receive":)" + kPing +
        R"(,"mid":"a"}},)" + R"({"at":1000,"receive":)" + kPing + R"(,"mid":"a"},"remote":true},)" +
        R"({"at":1200,"receive":{"type":"state","from":"tab-1",)"
        R"("to":"desk-1","state":null,"mid":"b"}},)"
        R"({"at":1400,"send":{"type":"cmd","to":"tab-1","cmd":{}}}]})");
    EXPECT_EQ(timesOf(out["transmitted"], "ping"), (Times{0, 1000, 2000, 3000, 4000, 5000}));
    EXPECT_EQ(timesOf(out["transmitted"], "cmd"), Times{1400});
    EXPECT_EQ(out["transmitted"][2]["message"]["from"], "desk-1");
    EXPECT_EQ(timesOf(out["handled"]), Times{1200}) << "the ping heard twice is handled nowhere";
    EXPECT_EQ(out["connects"], Json::parse(R"([{"at":1000,"id":"tab-1","reconnect":false}])"));
    EXPECT_EQ(snapshotTimes(out), (Times{1000, 4500}));
    const Json& reconnecting = out["snapshots"][1]["peers"]["tab-1"];
    EXPECT_EQ(reconnecting["state"], "reconnecting");
    EXPECT_EQ(reconnecting["downSince"], 1200) << "the state message was heard last";
    EXPECT_EQ(reconnecting["attempt"], 1);
    EXPECT_EQ(reconnecting["name"], "iPad");
}

TEST(LinkSimCommand, APrompterMeetsItsDeskByAccountAndLivesThroughADrop)
{
    const Json out =
        simulate(R"({"role":"tab","selfId":"tab-1","selfName":"iPad","allowed":[],)"
                 R"("device":{"id":"tab-1","kind":"tablet"},"until":16000,"events":[)"
                 R"({"at":500,"receive":{"type":"ping","from":"desk-1","role":"desk",)"
                 R"("name":"Mac","mid":"p1"},"remote":true},)"
                 R"({"at":600,"allowed":["desk-1"]},)"
                 R"({"at":1000,"receive":{"type":"ping","from":"desk-1","role":"desk",)"
                 R"("name":"Mac","mid":"p2"},"remote":true},)"
                 R"({"at":2000,"simulateDrop":9000},)"
                 R"({"at":2100,"send":{"type":"state","to":"desk-1","state":null}},)"
                 R"({"at":2200,"sendRaw":{"type":"unpair","to":"desk-1"}},)"
                 R"({"at":9000,"retryNow":true},)"
                 R"({"at":12000,"receive":{"type":"ping","from":"desk-1","role":"desk",)"
                 R"("name":"Mac","mid":"p3"}},)"
                 R"({"at":16000,"forget":"desk-1"}]})");
    EXPECT_EQ(out["transmitted"][0]["message"]["device"]["kind"], "tablet");
    EXPECT_EQ(
        out["remotePeers"],
        Json::parse(R"([{"at":500,"id":"desk-1","role":"desk","name":"Mac","device":null}])"));
    EXPECT_EQ(timesOf(out["transmitted"], "state"), Times{}) << "lost while muted";
    EXPECT_EQ(timesOf(out["transmitted"], "unpair"), Times{2200});
    EXPECT_EQ(timesOf(out["transmitted"], "ping"),
              (Times{0, 1000, 11000, 12000, 13000, 14000, 15000, 16000}));
    EXPECT_EQ(out["connects"], Json::parse(R"([{"at":1000,"id":"desk-1","reconnect":false},)"
                                           R"({"at":12000,"id":"desk-1","reconnect":true}])"));
    const Json& snapshots = out["snapshots"];
    // At 10000 the count by time reaches 3, which Try now already showed: nothing to publish.
    EXPECT_EQ(snapshotTimes(out),
              (Times{1000, 2000, 4500, 7000, 9000, 11000, 12000, 15500, 16000}));
    EXPECT_EQ(snapshots[1]["muted"], true);
    EXPECT_EQ(snapshots[4]["peers"]["desk-1"]["attempt"], 3) << "Try now adds one";
    EXPECT_EQ(snapshots[5]["muted"], false);
    EXPECT_EQ(snapshots[6]["peers"]["desk-1"]["backInSync"],
              Json::parse(R"({"downMs":11000,"at":12000})"));
    EXPECT_EQ(snapshots[8]["peers"], Json::object());
}

TEST(LinkSimCommand, MalformedMessagesLeaveTheOutputAsItWas)
{
    const std::string head = "{" + kDesk + R"("until":4000,"events":[)";
    const std::string tail = R"({"at":1000,"receive":)" + kPing + R"(}}]})";
    const Outcome plain = run({"link-sim"}, head + tail);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string noise[] = {
        R"({"at":500,"receiveText":"not json"},)",
        R"({"at":500,"receiveText":"[[[[[[[["},)",
        R"({"at":500,"receive":[1,2,3]},)",
        R"({"at":500,"receive":{"type":"ping","role":"tab","mid":"x"},"remote":true},)",
        R"({"at":500,"receive":{"type":"ping","from":"tab-1","role":"tab","mid":4}},)",
        R"({"at":500,"receive":"ping"},)",
    };
    for (const std::string& event : noise) {
        SCOPED_TRACE(event);
        const Outcome outcome = run({"link-sim"}, head + event + tail);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, plain.out);
    }
}

TEST(LinkSimCommand, FailsWithOneMessageOnBadInput)
{
    struct Case {
        std::string input;
        std::string message;
    };
    const std::string start = "{" + kDesk + R"("until":1000,"events":)";
    const Case cases[] = {
        {"nonsense",
         "Couldn’t read standard input: it isn’t valid JSON, or it nests more than 64 levels "
         "deep."},
        {"[]", "Couldn’t read standard input: it needs to be a JSON object."},
        {R"({"role":"phone"})", "link-sim needs \"role\": \"desk\" or \"tab\"."},
        {R"({"role":"desk","selfId":""})", "link-sim needs \"selfId\": a text that isn’t empty."},
        {R"({"role":"desk","selfId":"d"})", "link-sim needs \"selfName\": a text."},
        {R"({"role":"desk","selfId":"d","selfName":"D","allowed":"tab-1"})",
         "link-sim needs \"allowed\": a list of ids."},
        {R"({"role":"desk","selfId":"d","selfName":"D","allowed":[1]})",
         "link-sim needs \"allowed\": a list of ids."},
        {R"({"role":"desk","selfId":"d","selfName":"D","allowed":[],"device":"x"})",
         "link-sim needs \"device\" to be an object when it is given."},
        {R"({"role":"desk","selfId":"d","selfName":"D","allowed":[]})",
         "link-sim needs \"until\" in whole milliseconds from 0 to 86400000."},
        {R"({"role":"desk","selfId":"d","selfName":"D","allowed":[],"until":1e12})",
         "link-sim needs \"until\" in whole milliseconds from 0 to 86400000."},
        {R"({"role":"desk","selfId":"d","selfName":"D","allowed":[],"until":-1})",
         "link-sim needs \"until\" in whole milliseconds from 0 to 86400000."},
        {R"({"role":"desk","selfId":"d","selfName":"D","allowed":[],"until":0})",
         "link-sim needs \"events\": a list."},
        {R"({"role":"desk","selfId":"d","selfName":"D","allowed":[],"until":0,"events":[],)"
         R"("extra":1})",
         "link-sim doesn’t know the field “extra”."},
        {start + "[1]}", "Event 1 needs to be an object."},
        {start + R"([{"retryNow":true}]})",
         "Event 1 needs a time \"at\" in whole milliseconds from 0 to until."},
        {start + R"([{"at":1001,"retryNow":true}]})",
         "Event 1 needs a time \"at\" in whole milliseconds from 0 to until."},
        {start + R"([{"at":0.5,"retryNow":true}]})",
         "Event 1 needs a time \"at\" in whole milliseconds from 0 to until."},
        {start + R"([{"at":9,"retryNow":true},{"at":8,"retryNow":true}]})",
         "Event 2 happens before the event ahead of it."},
        {start + R"([{"at":0}]})",
         "Event 1 needs one of receive, receiveText, send, sendRaw, allowed, retryNow, "
         "simulateDrop or forget."},
        {start + R"([{"at":0,"recieve":{}}]})", "Event 1 has an unknown field “recieve”."},
        {start + R"([{"at":0,"retryNow":true,"forget":"x"}]})",
         "Event 1 needs exactly one action."},
        {start + R"([{"at":0,"send":"ping"}]})", "Event 1 needs a message object to send."},
        {start + R"([{"at":0,"sendRaw":[]}]})", "Event 1 needs a message object to send."},
        {start + R"([{"at":0,"receive":{},"remote":"yes"}]})",
         "Event 1: \"remote\" is true or false, beside \"receive\"."},
        {start + R"([{"at":0,"send":{},"remote":true}]})",
         "Event 1: \"remote\" is true or false, beside \"receive\"."},
        {start + R"([{"at":0,"receiveText":{}}]})", "Event 1 needs \"receiveText\": a text."},
        {start + R"([{"at":0,"allowed":["a",null]}]})",
         "Event 1 needs \"allowed\": a list of ids."},
        {start + R"([{"at":0,"retryNow":1}]})", "Event 1 needs \"retryNow\": true."},
        {start + R"([{"at":0,"simulateDrop":-5}]})",
         "Event 1 needs \"simulateDrop\" in whole milliseconds, at least 0."},
        {start + R"([{"at":0,"forget":7}]})", "Event 1 needs \"forget\": an id."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        testing::expectRefused(run({"link-sim"}, c.input), c.message);
    }
    const Outcome extra = run({"link-sim", "a.json", "b.json"});
    EXPECT_EQ(extra.status, 1);
    EXPECT_EQ(extra.err, "Unexpected argument “b.json”.\n");
}

} // namespace
} // namespace tellwave::cli
