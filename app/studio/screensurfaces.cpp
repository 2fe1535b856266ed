#include "studio/screensurfaces.h"

#include "studio/screencastportal.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tellwave {

namespace {

struct FreeReply {
    void operator()(void* reply) const { free(reply); } // NOLINT(*-no-malloc,*-owning-memory)
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window,
                                         xcb_atom_t name, xcb_atom_t type, std::uint32_t longs)
{
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, longs), nullptr));
}

QString windowTitle(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t netName,
                    xcb_atom_t utf8)
{
    for (const auto& [name, type] :
         {std::pair{netName, utf8},
          std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
        const auto reply = property(connection, window, name, type, 256);
        if (reply && xcb_get_property_value_length(reply.get()) > 0) {
            return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                     xcb_get_property_value_length(reply.get()));
        }
    }
    return {};
}

constexpr int kThumbnailWidth = 160;

/// A window's picture, scaled down to a thumbnail as a PNG data URL.
QString thumbnailOf(xcb_connection_t* connection, xcb_window_t window)
{
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0 ||
        (geometry->depth != 24 && geometry->depth != 32)) {
        return {};
    }
    const Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          geometry->width, geometry->height, ~std::uint32_t{0}),
                            nullptr));
    const int width = geometry->width;
    const int height = geometry->height;
    // Depth 24 and 32 come as 32 bits a pixel, blue first, on every server this runs against.
    if (!image || xcb_get_image_data_length(image.get()) < std::int64_t{width} * height * 4) {
        return {};
    }
    const QImage picture(xcb_get_image_data(image.get()), width, height, width * 4,
                         QImage::Format_RGB32);
    const QImage small = picture.scaledToWidth(kThumbnailWidth, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace

std::vector<ScreenSurface> x11Surfaces(const QString& display)
{
    std::vector<ScreenSurface> surfaces;
    xcb_connection_t* connection = xcb_connect(display.toUtf8().constData(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return surfaces;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen != nullptr) {
        surfaces.push_back({QStringLiteral("Entire screen"), QStringLiteral("x11:") + display,
                            QStringLiteral("monitor"), thumbnailOf(connection, screen->root)});
    }
    const xcb_atom_t clients = atom(connection, "_NET_CLIENT_LIST");
    const xcb_atom_t netName = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    const xcb_atom_t pid = atom(connection, "_NET_WM_PID");
    if (screen != nullptr && clients != XCB_ATOM_NONE) {
        const auto list = property(connection, screen->root, clients, XCB_ATOM_WINDOW, 1024);
        const int count = list ? xcb_get_property_value_length(list.get()) /
                                     static_cast<int>(sizeof(xcb_window_t))
                               : 0;
        const auto* ids =
            list ? static_cast<const xcb_window_t*>(xcb_get_property_value(list.get())) : nullptr;
        for (int i = 0; i < count; ++i) {
            const xcb_window_t window = ids[i]; // NOLINT(*-pointer-arithmetic)
            // This program's own surfaces would put the script in the video.
            const auto owner = property(connection, window, pid, XCB_ATOM_CARDINAL, 1);
            if (owner && xcb_get_property_value_length(owner.get()) == 4 &&
                *static_cast<const std::uint32_t*>(xcb_get_property_value(owner.get())) ==
                    static_cast<std::uint32_t>(getpid())) {
                continue;
            }
            const QString title = windowTitle(connection, window, netName, utf8);
            if (title.isEmpty()) {
                continue;
            }
            surfaces.push_back({title,
                                QStringLiteral("x11:%1:0x%2").arg(display).arg(window, 0, 16),
                                QStringLiteral("window"), thumbnailOf(connection, window)});
        }
    }
    xcb_disconnect(connection);
    return surfaces;
}

bool desktopChoosesScreen()
{
    if (qEnvironmentVariableIsSet("TELLWAVE_SCREEN")) {
        return false;
    }
    return qEnvironmentVariable("TELLWAVE_SCREEN_PORTAL") == QLatin1String("1") ||
           QGuiApplication::platformName() == QLatin1String("wayland");
}

bool canShareScreens()
{
    if (desktopChoosesScreen()) {
        return ScreenCastPortal::available(QDBusConnection::sessionBus());
    }
    return qEnvironmentVariableIsSet("TELLWAVE_SCREEN") ||
           (QGuiApplication::platformName() == QLatin1String("xcb") &&
            qEnvironmentVariableIsSet("DISPLAY"));
}

std::vector<ScreenSurface> screenSurfaces()
{
    const QString named = qEnvironmentVariable("TELLWAVE_SCREEN");
    if (!named.isEmpty()) {
        const bool window = named.count(QLatin1Char(':')) >= 3;
        return {{window ? QStringLiteral("Window") : QStringLiteral("Entire screen"),
                 named,
                 window ? QStringLiteral("window") : QStringLiteral("monitor"),
                 {}}};
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return {};
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        return {};
    }
    std::vector<ScreenSurface> surfaces = x11Surfaces(display);
    if (surfaces.empty()) {
        // The server could not be asked: the recorder may still reach it.
        surfaces.push_back({QStringLiteral("Entire screen"),
                            QStringLiteral("x11:") + display,
                            QStringLiteral("monitor"),
                            {}});
    }
    return surfaces;
}

QString surfaceLabel(const QString& surface)
{
    if (surface == QLatin1String("monitor")) {
        return QStringLiteral("WHOLE SCREEN");
    }
    if (surface == QLatin1String("window")) {
        return QStringLiteral("WINDOW");
    }
    if (surface == QLatin1String("browser")) {
        return QStringLiteral("TAB");
    }
    return QStringLiteral("SCREEN");
}

} // namespace tellwave
