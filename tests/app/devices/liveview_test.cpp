// Going live and steering a paired prompter from the desk's live view, over the channel between
// windows: what the view shows from each report, the commands its controls send, the way back to
// the editor, and both sides' notices when the link drops and returns.
#include "devicerig.h"
#include "devices/deskstatusmodel.h"
#include "devices/devicechipmodel.h"
#include "devices/liveviewmodel.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

using namespace tellwave;
using nlohmann::json;
using Case = LiveViewModel::Case;

namespace {

// Three paragraphs of 3, 4 and 2 words, nine in all, matching totalTokens 9 and paragraphs 3 in
// reportAt.
const std::string kBody = "One two three.\n\nFour five six seven.\n\nEight nine.";

// Builds a device's live-state report for script s1; only phase, paragraph, cursor, fontSize and
// mode vary between calls.
json reportAt(const char* phase, int paragraph, int cursor, int fontSize = 48,
              const char* mode = "voice")
{
    return {
        {"scriptId", "s1"}, {"title", "Glass bed"}, {"body", kBody},    {"mirror", false},
        {"flip", false},    {"cursor", cursor},     {"totalTokens", 9}, {"paragraph", paragraph},
        {"paragraphs", 3},  {"mode", mode},         {"wpm", 150},       {"fontSize", fontSize},
        {"phase", phase},   {"elapsedMs", 65000},   {"readSeconds", 4}};
}

/// A desk and a paired device that keeps its last command.
struct PairedWindows {
    // Members are built in declaration order: the hub first, then both windows on it, then the
    // pairing that needs both windows.
    PairedWindows()
        : hub(testing::makeChannelHub())
        , desk(hub, testing::kProgramAgent)
        , device(hub, testing::kProgramAgent)
        , deviceId(testing::pairDirectly(desk, device))
    {
        // Every command the device receives is appended to commands and reported as handled.
        removeHandler = device.links->setCommandHandler([this](const json& command) {
            commands.push_back(command);
            return true;
        });
    }
    // Removes the handler, which captures this, before commands and the windows are destroyed.
    ~PairedWindows() { removeHandler(); }

    /// The device reports, and the desk has it.
    void report(const json& state)
    {
        // Only phase, cursor and fontSize are compared, so the wait ends once the desk's copy
        // agrees on those three fields.
        device.links->reportLiveState(state);
        QTRY_VERIFY(desk.links->liveStates().contains(deviceId) &&
                    desk.links->liveStates().at(deviceId).value("phase", "") ==
                        state.value("phase", "") &&
                    desk.links->liveStates().at(deviceId).value("cursor", -1) ==
                        state.value("cursor", -1) &&
                    desk.links->liveStates().at(deviceId).value("fontSize", -1) ==
                        state.value("fontSize", -1));
    }

    std::shared_ptr<LinkChannelHub> hub;
    testing::DeviceWindow desk;
    testing::DeviceWindow device;
    std::string deviceId;
    std::vector<json> commands;
    IShellServices::Removal removeHandler;
};

} // namespace

class LiveView : public QObject {
    Q_OBJECT

private slots:
    void goLiveWithoutADeviceAsksToPairAndSendsNothing()
    {
        auto hub = testing::makeChannelHub();
        testing::DeviceWindow desk(hub, testing::kProgramAgent);
        DeviceChipModel chip;
        chip.attach(desk.links.get());
        // With no device paired, go-live is not blocked, but it refuses, sends nothing, and its
        // title asks for pairing.
        QVERIFY(!chip.goLiveBlocked());
        QCOMPARE(chip.goLiveTitle(), QStringLiteral("Pair a tablet first"));
        QVERIFY(!chip.goLive(QStringLiteral("s1")));

        LiveViewModel live;
        // An id the desk does not know gives the NoDevice case.
        live.attach(desk.links.get(), "no-such-device");
        QCOMPARE(live.viewCase(), Case::NoDevice);
    }

    void theViewFollowsReportsAndItsControlsSendCommands()
    {
        PairedWindows windows;
        // Waits for the desk's bus to reach the device before any control is used.
        QTRY_VERIFY(windows.desk.links->deskLink().bus().isConnected(windows.deviceId));

        DeviceChipModel chip;
        chip.attach(windows.desk.links.get());
        QTRY_VERIFY(!chip.goLiveBlocked());
        QCOMPARE(chip.goLiveTitle(), QStringLiteral("Open the prompter on Studio tablet"));
        // goLive sends a single golive command naming the script.
        QVERIFY(chip.goLive(QStringLiteral("s1")));
        QTRY_COMPARE(windows.commands.size(), std::size_t(1));
        QVERIFY(windows.commands[0] == json({{"action", "golive"}, {"scriptId", "s1"}}));

        LiveViewModel live;
        // No device id is given, yet the view waits for and then follows the one paired device,
        // whose name shows in the pill.
        live.attach(windows.desk.links.get(), {});
        QCOMPARE(live.viewCase(), Case::Waiting);
        QCOMPARE(live.pill(), QStringLiteral("WAITING FOR STUDIO TABLET"));

        windows.report(reportAt("live", 0, 1));
        QTRY_COMPARE(live.viewCase(), Case::Connected);
        QCOMPARE(live.pill(), QStringLiteral("LIVE"));
        // elapsedMs 65000 is 01:05, and readSeconds 4 is 0:04.
        QCOMPARE(live.timeText(), QStringLiteral("01:05 / 0:04"));
        // Paragraph 0 shows as ¶1 of 3, and cursor 1 of totalTokens 9 rounds to 11%.
        QCOMPARE(live.showsText(), QStringLiteral("¶1 OF 3 · 11%"));
        QCOMPARE(live.modePill(), QStringLiteral("LISTENING"));
        QCOMPARE(live.playLabel(), QStringLiteral("Pause"));
        QCOMPARE(live.previousLabel(), QStringLiteral("‹ ¶1"));
        // At paragraph 0 there is no earlier paragraph to jump to.
        QVERIFY(!live.previousEnabled());
        QCOMPARE(live.nextLabel(), QStringLiteral("¶2 ›"));
        QCOMPARE(live.paragraphs().size(), 3);
        QCOMPARE(live.paragraphs()[1].toMap()[QStringLiteral("excerpt")].toString(),
                 QStringLiteral("Four five six seven."));

        // Each control, and what it sends from the state the device last reported.
        struct Press {
            const char* name;
            json state;
            std::function<void()> press;
            // A null value means the press must send nothing.
            json sent;
        };
        // Expected results: next at paragraph 2, the last of 3, sends nothing; the font size stays
        // within 24 and 96 while A+ at 48 gives 50; a pace of 233 is sent as 220.
        const std::vector<Press> presses = {
            {"jump",
             reportAt("live", 0, 1),
             [&] { live.jump(2); },
             {{"action", "jump"}, {"paragraph", 2}}},
            {"next at the last does nothing", reportAt("live", 2, 8), [&] { live.next(); }, {}},
            {"previous",
             reportAt("live", 2, 8),
             [&] { live.previous(); },
             {{"action", "jump"}, {"paragraph", 1}}},
            {"A+ at 96",
             reportAt("paused", 1, 4, 96),
             [&] { live.larger(); },
             {{"action", "size"}, {"fontSize", 96}}},
            {"A− at 24",
             reportAt("paused", 1, 4, 24),
             [&] { live.smaller(); },
             {{"action", "size"}, {"fontSize", 24}}},
            {"A+ at 48",
             reportAt("paused", 1, 4, 48),
             [&] { live.larger(); },
             {{"action", "size"}, {"fontSize", 50}}},
            {"toggle", reportAt("paused", 1, 4), [&] { live.toggle(); }, {{"action", "toggle"}}},
            {"mode",
             reportAt("paused", 1, 4),
             [&] { live.setMode(QStringLiteral("auto")); },
             {{"action", "mode"}, {"mode", "auto"}}},
            {"pace",
             reportAt("paused", 1, 4),
             [&] { live.setWpm(233); },
             {{"action", "wpm"}, {"wpm", 220}}},
            {"end", reportAt("paused", 1, 4), [&] { live.endTake(); }, {{"action", "end"}}},
        };
        for (const Press& press : presses) {
            // Each press starts from its own report and waits until the view shows that cursor and
            // font size, so the command is derived from that state.
            windows.report(press.state);
            QTRY_COMPARE(live.cursor(), press.state["cursor"].get<int>());
            QTRY_COMPARE(live.fontSize(), press.state["fontSize"].get<int>());
            // Cleared after the report, so only this press's command is checked.
            windows.commands.clear();
            press.press();
            if (press.sent.is_null()) {
                // An absent command can't be awaited, so a short wait gives any stray one time to
                // arrive.
                QTest::qWait(50);
                QVERIFY2(windows.commands.empty(), press.name);
            } else {
                QTRY_VERIFY2(!windows.commands.empty(), press.name);
                QVERIFY2(windows.commands.back() == press.sent, press.name);
            }
        }
        // The last report was paused at paragraph 1, shown as ¶2, in voice mode: Play, no mode
        // pill, and the next jump goes to ¶3.
        QCOMPARE(live.playLabel(), QStringLiteral("Play"));
        QCOMPARE(live.modePill(), QString());
        QCOMPARE(live.nextLabel(), QStringLiteral("¶3 ›"));

        // The take the view showed running ends: back to its editor.
        QSignalSpy ended(&live, &LiveViewModel::takeEnded);
        windows.report(reportAt("ended", 2, 9));
        QTRY_COMPARE(ended.size(), 1);
        // takeEnded carries the script id from the report.
        QCOMPARE(ended[0][0].toString(), QStringLiteral("s1"));
        // The prompter closing empties the table, and the view keeps the last state.
        windows.device.links->reportLiveState(nullptr);
        // A null report keeps the device's entry in the desk's table but sets it to null.
        QTRY_VERIFY(windows.desk.links->liveStates().at(windows.deviceId).is_null());
        QCOMPARE(live.viewCase(), Case::Connected);
        // That cursor is the one from the ended report.
        QCOMPARE(live.cursor(), 9);
    }

    void aDropOfFiveSecondsShowsOnBothSidesAndEndsInBackInSync()
    {
        PairedWindows windows;
        QTRY_VERIFY(windows.desk.links->deskLink().bus().isConnected(windows.deviceId));
        LiveViewModel live;
        live.attach(windows.desk.links.get(), windows.deviceId);
        DeviceChipModel chip;
        chip.attach(windows.desk.links.get());
        DeskStatusModel deskStatus;
        // The device's status model follows its link to the desk.
        deskStatus.attach(windows.device.links.get());
        QCOMPARE(deskStatus.deskName(), QStringLiteral("Linux PC"));
        QTRY_COMPARE(deskStatus.state(), QStringLiteral("connected"));
        windows.report(reportAt("live", 1, 4));
        QTRY_COMPARE(live.viewCase(), Case::Connected);

        // The device's side drops the link for 5000 ms; the view is expected to notice within five
        // seconds.
        windows.device.links->prompterLink().simulateDrop(5000);
        QTRY_COMPARE_WITH_TIMEOUT(live.viewCase(), Case::Dropped, 5000);
        QCOMPARE(live.pill(), QStringLiteral("RECONNECTING"));
        QVERIFY(live.droppedText().startsWith(
            QStringLiteral("Studio tablet dropped off the network ")));
        QVERIFY(live.droppedText().contains(
            QStringLiteral("It's still prompting and still listening.")));
        // The last report was at paragraph 1, which reads as ¶2.
        QCOMPARE(live.lastSeenText(), QStringLiteral("last seen at ¶2"));
        QVERIFY(live.attemptText().startsWith(QStringLiteral("attempt ")));
        QTRY_COMPARE_WITH_TIMEOUT(deskStatus.notePill(), QStringLiteral("DESKTOP · RECONNECTING"),
                                  5000);
        QCOMPARE(deskStatus.noteText(),
                 QStringLiteral("Keep going. Prompter runs on this computer."));
        // Commands are not sent while the device is away.
        windows.commands.clear();
        // Pressed while the device is away and checked only after the link returns, so a command
        // queued and resent on return would also fail here.
        live.toggle();

        // Six seconds covers the five-second drop plus the reconnect.
        QTRY_VERIFY_WITH_TIMEOUT(chip.syncNotice(), 6000);
        QVERIFY(windows.commands.empty());
        QCOMPARE(chip.syncNoticeBold(), QStringLiteral("Back in sync with Studio tablet."));
        QVERIFY(chip.syncNoticeText().endsWith(QStringLiteral("s · nothing missed")));
        QTRY_COMPARE(deskStatus.notePill(), QStringLiteral("BACK IN SYNC"));
        QVERIFY(deskStatus.noteText().startsWith(QStringLiteral("Offline for ")));
        QCOMPARE(live.viewCase(), Case::Connected);
        // The notice lasts as long as the link keeps the moment.
        QTRY_VERIFY_WITH_TIMEOUT(!chip.syncNotice(), 4000);
        QTRY_COMPARE(deskStatus.notePill(), QString());
    }
};

QTEST_MAIN(LiveView)
#include "liveview_test.moc"
