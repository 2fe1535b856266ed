#include "studio/screencastportal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <string>

struct PortalStream {
    uint node = 0;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(PortalStream)

QDBusArgument& operator<<(QDBusArgument& out, const PortalStream& stream)
{
    out.beginStructure();
    out << stream.node << stream.properties;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, PortalStream& stream)
{
    in.beginStructure();
    in >> stream.node >> stream.properties;
    in.endStructure();
    return in;
}

namespace tellwave {
namespace {

/// A message bus of its own, so that a stand-in portal can take the portal's name.
class PrivateBus {
public:
    PrivateBus()
    {
        FILE* out = popen("dbus-daemon --session --fork --nopidfile --print-address=1 "
                          "--print-pid=1 2>/dev/null",
                          "r");
        if (out == nullptr) {
            return;
        }
        char line[512] = {};
        if (fgets(line, sizeof line, out) != nullptr) {
            m_address = QString::fromUtf8(line).trimmed();
        }
        if (fgets(line, sizeof line, out) != nullptr) {
            m_pid = std::stoi(line);
        }
        pclose(out);
    }
    ~PrivateBus()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    [[nodiscard]] bool ready() const { return !m_address.isEmpty() && m_pid > 0; }
    [[nodiscard]] QDBusConnection connect(const QString& name) const
    {
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QString m_address;
    int m_pid = -1;
};

/// A portal session: the stand-in counts how often it was closed.
class StandInSession : public QObject {
    Q_OBJECT

public:
    int closed = 0;

public slots:
    void Close() { ++closed; }
};

/// The desktop portal's screen cast as a desktop would answer it: each request is answered by
/// a Response signal on the request's own path, with what `answer` says for that method.
class StandInPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")

public:
    uint startResponse = 0;
    bool refuseSources = false;
    uint sourceType = 2;
    QStringList calls;
    StandInSession session;

    explicit StandInPortal(QDBusConnection bus)
        : m_bus(std::move(bus))
    {}

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options)
    {
        calls << QStringLiteral("CreateSession");
        const QString session =
            QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                .arg(caller(), options.value("session_handle_token").toString());
        m_bus.registerObject(session, QStringLiteral("org.freedesktop.portal.Session"),
                             &this->session, QDBusConnection::ExportAllSlots);
        return answer(options, 0, {{QStringLiteral("session_handle"), session}});
    }
    QDBusObjectPath SelectSources(const QDBusObjectPath&, const QVariantMap& options)
    {
        calls << QStringLiteral("SelectSources:%1").arg(options.value("types").toUInt());
        if (refuseSources) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Screen casting is off."));
            return {};
        }
        return answer(options, 0, {});
    }
    QDBusObjectPath Start(const QDBusObjectPath&, const QString&, const QVariantMap& options)
    {
        calls << QStringLiteral("Start");
        QDBusArgument size;
        size.beginStructure();
        size << 1280 << 720;
        size.endStructure();
        const PortalStream stream{42,
                                  {{QStringLiteral("source_type"), sourceType},
                                   {QStringLiteral("size"), QVariant::fromValue(size)}}};
        return answer(
            options, startResponse,
            {{QStringLiteral("streams"), QVariant::fromValue(QList<PortalStream>{stream})}});
    }
    QDBusUnixFileDescriptor OpenPipeWireRemote(const QDBusObjectPath&, const QVariantMap&)
    {
        calls << QStringLiteral("OpenPipeWireRemote");
        int ends[2] = {-1, -1};
        if (pipe(ends) != 0) {
            return {};
        }
        QDBusUnixFileDescriptor remote(ends[0]); // a copy of its own
        ::close(ends[0]);
        ::close(ends[1]);
        return remote;
    }

private:
    /// The caller's name as the portal writes it in paths.
    QString caller() const
    {
        QString name = message().service().mid(1);
        name.replace(QLatin1Char('.'), QLatin1Char('_'));
        return name;
    }

    QDBusObjectPath answer(const QVariantMap& options, uint response, const QVariantMap& results)
    {
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(caller(), options.value("handle_token").toString());
        // After the reply, as the desktop answers once the user has chosen.
        QTimer::singleShot(10, this, [this, path, response, results] {
            QDBusMessage signal = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << response << results;
            m_bus.send(signal);
        });
        return QDBusObjectPath(path);
    }

    QDBusConnection m_bus;
};

void waitUntil(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

class ScreenCastPortalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "screencastportal_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        qDBusRegisterMetaType<PortalStream>();
        qDBusRegisterMetaType<QList<PortalStream>>();
        if (!m_bus.ready()) {
            GTEST_SKIP() << "dbus-daemon is needed here";
        }
        m_desktop.emplace(m_bus.connect(QStringLiteral("desktop")));
        m_portal.emplace(*m_desktop);
        ASSERT_TRUE(m_desktop->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        ASSERT_TRUE(m_desktop->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                              &*m_portal, QDBusConnection::ExportAllSlots));
        m_client.emplace(m_bus.connect(QStringLiteral("program")));
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    }

    struct Outcome {
        std::optional<PortalShare> share;
        bool cancelled = false;
        QString failure;
        [[nodiscard]] bool any() const { return share || cancelled || !failure.isEmpty(); }
    };

    Outcome ask(ScreenCastPortal& portal)
    {
        Outcome outcome;
        QObject::connect(&portal, &ScreenCastPortal::shared,
                         [&](const PortalShare& share) { outcome.share = share; });
        QObject::connect(&portal, &ScreenCastPortal::cancelled, [&] { outcome.cancelled = true; });
        QObject::connect(&portal, &ScreenCastPortal::failed,
                         [&](const QString& reason) { outcome.failure = reason; });
        portal.request();
        waitUntil([&] { return outcome.any(); });
        return outcome;
    }

    PrivateBus m_bus;
    std::optional<QDBusConnection> m_desktop;
    std::optional<StandInPortal> m_portal;
    std::optional<QDBusConnection> m_client;
};

TEST_F(ScreenCastPortalTest, TheSharedWindowComesAsAPipeWireStreamUntilTheSessionCloses)
{
    ASSERT_TRUE(ScreenCastPortal::available(*m_client));
    ScreenCastPortal portal(*m_client);
    const Outcome outcome = ask(portal);
    ASSERT_TRUE(outcome.share) << outcome.failure.toStdString();
    EXPECT_EQ(m_portal->calls,
              QStringList({"CreateSession", "SelectSources:3", "Start", "OpenPipeWireRemote"}));
    EXPECT_EQ(outcome.share->surface, QStringLiteral("window"));
    EXPECT_EQ(outcome.share->width, 1280);
    EXPECT_EQ(outcome.share->height, 720);
    const QStringList parts = outcome.share->source.split(QLatin1Char(':'));
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], QStringLiteral("pipewire"));
    EXPECT_EQ(parts[2], QStringLiteral("42"));
    const int fd = parts[1].toInt();
    EXPECT_NE(fcntl(fd, F_GETFD), -1) << "the stream's connection is kept while shared";

    portal.close();
    waitUntil([&] { return m_portal->session.closed > 0; });
    EXPECT_EQ(m_portal->session.closed, 1);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

TEST_F(ScreenCastPortalTest, SayingNoInTheDesktopsDialogIsACancelAndARefusalAFailure)
{
    m_portal->startResponse = 1;
    ScreenCastPortal first(*m_client);
    const Outcome cancelled = ask(first);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.share);

    m_portal->startResponse = 2;
    ScreenCastPortal second(*m_client);
    EXPECT_EQ(ask(second).failure, QStringLiteral("The desktop did not share the screen."));

    m_portal->refuseSources = true;
    ScreenCastPortal third(*m_client);
    EXPECT_EQ(ask(third).failure, QStringLiteral("Screen casting is off."));
}

TEST_F(ScreenCastPortalTest, ABusWithoutAPortalHasNothingToAsk)
{
    m_desktop->unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    EXPECT_FALSE(ScreenCastPortal::available(*m_client));
}

} // namespace
} // namespace tellwave

#include "screencastportal_test.moc"
