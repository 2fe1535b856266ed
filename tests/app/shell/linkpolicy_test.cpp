/*
 * Checks two pure decisions the shell makes: what to do with a clicked link, given its address and
 * the new-window, Ctrl and Shift flags, and how the user agent, touch points and native bridge
 * platform are read into platform facts.
 */
#include "shell/linkpolicy.h"
#include "system/platform.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

TEST(LinkPolicy, OutsideAddressesOpenWithTheSystemOnlyWhenAskedFor)
{
    struct Case {
        const char* url;
        bool newWindow;
        bool ctrl;
        bool shift;
        LinkAction action;
    };
    // An outside address with a recognised scheme opens externally only when a new window or a
    // modifier is asked for, and is ignored otherwise. The uppercase HTTP case shows the scheme is
    // matched regardless of case. File, javascript and protocol-relative addresses are always
    // ignored, while an app path navigates with or without a new window.
    const Case cases[] = {
        {"https://example.org/fact", true, false, false, LinkAction::OpenExternal},
        {"HTTP://example.org", false, true, false, LinkAction::OpenExternal},
        {"mailto:someone@example.org", false, false, true, LinkAction::OpenExternal},
        {"tel:+441234", true, false, false, LinkAction::OpenExternal},
        {"https://example.org", false, false, false, LinkAction::Ignore},
        {"file:///etc/passwd", true, false, false, LinkAction::Ignore},
        {"javascript:alert(1)", true, true, true, LinkAction::Ignore},
        {"/app/live", false, false, false, LinkAction::Navigate},
        {"/app/live", true, false, false, LinkAction::Navigate},
        {"//example.org/x", true, false, false, LinkAction::Ignore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(linkActionFor(c.url, c.newWindow, c.ctrl, c.shift), c.action);
    }
}

TEST(Platform, TellsTabletsMacsAndTheNativeShellApart)
{
    const std::string ipadAgent = "Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)";
    const std::string macAgent = "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)";
    struct Case {
        const char* name;
        PlatformInfo info;
        bool ipad;
        bool mac;
        const char* platform;
    };
    // An iPad that reports a Mac agent is told apart by its five touch points; the same agent with
    // one touch point is a Mac desktop. Only a native bridge platform changes the platform name
    // from web.
    const Case cases[] = {
        {"desktop Linux",
         {"Mozilla/5.0 (X11; Linux) Tellwave/1.0.0", 0, std::nullopt},
         false,
         false,
         "web"},
        {"iPad by name", {ipadAgent, 5, std::nullopt}, true, false, "web"},
        {"iPad posing as a Mac", {macAgent, 5, std::nullopt}, true, false, "web"},
        {"Mac with one touch point", {macAgent, 1, std::nullopt}, false, true, "web"},
        {"native Android shell",
         {"Mozilla/5.0 (Linux; Android 14)", 5, "android"},
         false,
         false,
         "android"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isIPad(c.info), c.ipad);
        EXPECT_EQ(isMacDesktop(c.info), c.mac);
        EXPECT_EQ(platformName(c.info), c.platform);
        // A native shell is exactly one with a bridge platform set, whatever its agent says.
        EXPECT_EQ(isNativeMobile(c.info), c.info.nativeBridgePlatform.has_value());
    }
}

} // namespace
} // namespace tellwave
