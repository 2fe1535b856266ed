/*
 * Checks the order in which the shell lifecycle starts and stops each shell's services, which mode
 * it remembers in the local store, and how a prompter's fallback handler turns a go-live command
 * into a play address. A recording implementation of the services logs each call as a string. The
 * title callback logs into the same list, so each title shows its place in the order.
 */
#include "../store/fakekeyvaluefile.h"
#include "shell/ishellservices.h"
#include "shell/shelllifecycle.h"
#include "store/localstore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tellwave {
namespace {

// Records the order of the shells' calls and keeps the fallback handler it was given.
class RecordingServices final : public IShellServices {
public:
    void startSyncLoop() override { calls.push_back("sync"); }
    void createDeskLink() override { calls.push_back("desk-link"); }
    void createPrompterLink() override { calls.push_back("prompter-link"); }
    void closeLink() override { calls.push_back("close-link"); }
    bool hasLink() const override { return false; }
    void seedSampleScript() override { calls.push_back("seed"); }
    void startCrewService(Navigate) override { calls.push_back("crew"); }
    void stopCrewService() override { calls.push_back("stop-crew"); }
    // The returned removal clears the stored handler, so a test can tell whether the handler is
    // still registered after the prompter is left.
    Removal registerFallbackHandler(CommandHandler h) override
    {
        calls.push_back("fallback");
        handler = std::move(h);
        return [this] {
            calls.push_back("remove-fallback");
            handler = nullptr;
        };
    }

    std::vector<std::string> calls;
    CommandHandler handler;
};

class Shells : public ::testing::Test {
protected:
    // Members are built in declaration order, so the file, store and services exist before the
    // lifecycle that takes references to them, whatever order this list is written in.
    Shells()
        : store(file, nullptr)
        , lifecycle(
              store, services, [this](const std::string& a) { opened.push_back(a); },
              [this](const std::string& t) {
                  title = t;
                  services.calls.push_back("title:" + t);
              })
    {}

    std::shared_ptr<FakeKeyValueFile> file = std::make_shared<FakeKeyValueFile>();
    LocalStore store;
    RecordingServices services;
    std::vector<std::string> opened;
    std::string title;
    ShellLifecycle lifecycle;
};

TEST_F(Shells, DeskStartsInOrderAndRemembersTheMode)
{
    lifecycle.enter(Shell::Desk);
    // The desk starts the sync loop before its link and sets the title last; lastMode is stored as
    // JSON text, hence the quoted value.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"sync", "desk-link", "title:Tellwave"}));
    EXPECT_EQ(file->texts["tellwave.lastMode"], R"("app")");
    lifecycle.enter(Shell::Desk);
    EXPECT_EQ(services.calls.size(), 3u) << "moving between desk screens starts nothing again";
}

TEST_F(Shells, PrompterStartsInOrderAndTheSyncLoopOnlyOncePerWindow)
{
    lifecycle.enter(Shell::Desk);
    services.calls.clear();
    // Switching from desk to prompter closes the desk link first and does not start the sync loop
    // again in the same window. The fallback handler is registered after the title.
    lifecycle.enter(Shell::Prompter);
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"close-link", "seed", "prompter-link", "crew",
                                        "title:Tellwave prompter", "fallback"}));
    EXPECT_EQ(file->texts["tellwave.lastMode"], R"("prompter")");

    services.calls.clear();
    lifecycle.enter(Shell::Studio);
    // Leaving the prompter undoes its setup in reverse: the fallback is removed, the crew stopped
    // and the link closed, and the studio starts nothing of its own.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"remove-fallback", "stop-crew",
                                                        "close-link", "title:Studio · Tellwave"}));
    EXPECT_EQ(file->texts["tellwave.lastMode"], R"("prompter")") << "the studio is no mode";
}

TEST_F(Shells, AStandInPrompterWindowStartsItsShellButLeavesTheMode)
{
    file->texts["tellwave.lastMode"] = R"("app")";
    // With mode remembering off, the prompter still starts everything, including the sync loop
    // since nothing ran before, but the stored app mode is left alone.
    lifecycle.setRemembersMode(false);
    lifecycle.enter(Shell::Prompter);
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"sync", "seed", "prompter-link", "crew",
                                        "title:Tellwave prompter", "fallback"}));
    EXPECT_EQ(file->texts["tellwave.lastMode"], R"("app")");
}

TEST_F(Shells, GoLiveCommandOpensThePlayScreen)
{
    lifecycle.enter(Shell::Prompter);
    ASSERT_TRUE(services.handler);
    // The handler returns true only for a go-live command it acts on; the pause command is refused
    // and opens nothing.
    EXPECT_TRUE(services.handler({{"action", "golive"}, {"scriptId", "s-1"}}));
    EXPECT_FALSE(services.handler({{"action", "pause"}, {"scriptId", "s-1"}}));
    EXPECT_EQ(opened, (std::vector<std::string>{"/prompter/play/s-1?golive=1"}));
}

TEST(GoLiveAddress, KeepsTheScriptIdInsideItsSegment)
{
    using J = nlohmann::json;
    struct Case {
        const char* name;
        J command;
        std::optional<std::string> address;
    };
    // The id is percent-encoded as one segment, so slashes, ? and = cannot spill into the path or
    // query. A missing, empty or non-text id, another action, or a command that is not an object
    // gives no address.
    const Case cases[] = {
        {"plain id",
         {{"action", "golive"}, {"scriptId", "tablet-sample"}},
         "/prompter/play/tablet-sample?golive=1"},
        {"id with path and query characters",
         {{"action", "golive"}, {"scriptId", "../app?dev=1"}},
         "/prompter/play/..%2Fapp%3Fdev%3D1?golive=1"},
        {"missing id", {{"action", "golive"}}, std::nullopt},
        {"empty id", {{"action", "golive"}, {"scriptId", ""}}, std::nullopt},
        {"id that is not text", {{"action", "golive"}, {"scriptId", 7}}, std::nullopt},
        {"other action", {{"action", "stop"}, {"scriptId", "s"}}, std::nullopt},
        {"not an object", J::array({"golive"}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShellLifecycle::goLiveAddress(c.command), c.address);
    }
}

} // namespace
} // namespace tellwave
