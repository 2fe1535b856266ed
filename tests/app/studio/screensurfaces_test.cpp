#include "../../support/privatedisplay.h"
#include "studio/screensurfaces.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tellwave {
namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply); // NOLINT(*-no-malloc,*-owning-memory)
    return value;
}

/// A mapped window of one colour, titled, as another application's would be.
xcb_window_t makeWindow(xcb_connection_t* connection, const xcb_screen_t& screen, std::int16_t x,
                        std::uint32_t colour, const std::string& title, bool ours)
{
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = {colour};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.root, x, 20, 320, 180, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_NAME"),
                        atom(connection, "UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    if (ours) {
        const auto pid = static_cast<std::uint32_t>(getpid());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                            atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    xcb_map_window(connection, window);
    return window;
}

QImage pictureOf(const QString& dataUrl)
{
    const QString prefix = QStringLiteral("data:image/png;base64,");
    if (!dataUrl.startsWith(prefix)) {
        return {};
    }
    return QImage::fromData(QByteArray::fromBase64(dataUrl.mid(prefix.size()).toLatin1()), "PNG");
}

// The chooser's list on an X server of its own: the screen, then the windows the window
// manager lists, each with a picture of what it shows; this program's own windows left out.
TEST(ScreenSurfaces, listsTheScreenAndOtherWindowsWithTheirPictures)
{
    testing::PrivateDisplay display;
    if (!display.ready()) {
        GTEST_SKIP() << "Xvfb is needed here";
    }
    xcb_connection_t* connection = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const xcb_screen_t& screen = *xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const std::vector<xcb_window_t> clients = {
        makeWindow(connection, screen, 20, 0xff0000, "Slides — Presenter", false),
        makeWindow(connection, screen, 360, 0x00ff00, "Tellwave", true),
    };
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen.root,
                        atom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
                        static_cast<std::uint32_t>(clients.size()), clients.data());
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); // NOLINT

    const std::vector<ScreenSurface> surfaces = x11Surfaces(QString::fromStdString(display.name()));
    xcb_disconnect(connection);

    ASSERT_EQ(surfaces.size(), 2U);
    EXPECT_EQ(surfaces[0].surface, QStringLiteral("monitor"));
    EXPECT_EQ(surfaces[0].source, QStringLiteral("x11:") + QString::fromStdString(display.name()));
    const QImage whole = pictureOf(surfaces[0].thumbnail);
    ASSERT_FALSE(whole.isNull());
    EXPECT_EQ(whole.width(), 160);

    EXPECT_EQ(surfaces[1].label, QStringLiteral("Slides — Presenter"));
    EXPECT_EQ(surfaces[1].surface, QStringLiteral("window"));
    EXPECT_EQ(surfaces[1].source, QStringLiteral("x11:%1:0x%2")
                                      .arg(QString::fromStdString(display.name()))
                                      .arg(clients[0], 0, 16));
    const QImage window = pictureOf(surfaces[1].thumbnail);
    ASSERT_EQ(window.size(), QSize(160, 90));
    EXPECT_EQ(QColor(window.pixel(80, 45)), QColor(Qt::red));
}

TEST(ScreenSurfaces, aDisplayThatCantBeReachedOffersNothing)
{
    EXPECT_TRUE(x11Surfaces(QStringLiteral(":999")).empty());
}

} // namespace
} // namespace tellwave
