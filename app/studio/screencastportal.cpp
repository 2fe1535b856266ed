#include "studio/screencastportal.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <utility>

namespace tellwave {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

constexpr uint kMonitor = 1;
constexpr uint kWindow = 2;
constexpr uint kCancelled = 1;

/// The first stream of Start's results: its PipeWire node, kind and size.
bool firstStream(const QVariant& value, uint& node, QVariantMap& properties)
{
    if (!value.canConvert<QDBusArgument>()) {
        return false;
    }
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(ua{sv})")) {
        return false;
    }
    bool found = false;
    argument.beginArray();
    while (!argument.atEnd()) {
        uint id = 0;
        QVariantMap props;
        argument.beginStructure();
        argument >> id >> props;
        argument.endStructure();
        if (!found) {
            node = id;
            properties = props;
            found = true;
        }
    }
    argument.endArray();
    return found;
}

} // namespace

ScreenCastPortal::ScreenCastPortal(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{}

ScreenCastPortal::~ScreenCastPortal()
{
    close();
}

bool ScreenCastPortal::available(const QDBusConnection& bus)
{
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    if (bus.interface()->isServiceRegistered(kService).value()) {
        return true;
    }
    const QStringList activatable = bus.interface()->activatableServiceNames().value();
    return activatable.contains(kService);
}

void ScreenCastPortal::request()
{
    close();
    QVariantMap options{
        {QStringLiteral("session_handle_token"), QStringLiteral("tellwave%1").arg(++m_counter)}};
    ask(Step::creating, QStringLiteral("CreateSession"), {options});
}

void ScreenCastPortal::close()
{
    unsubscribe();
    m_step = Step::idle;
    if (!m_session.isEmpty()) {
        m_bus.send(QDBusMessage::createMethodCall(kService, m_session,
                                                  QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")));
        m_session.clear();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void ScreenCastPortal::ask(Step step, const QString& method, QList<QVariant> arguments)
{
    unsubscribe();
    m_step = step;
    const QString token = QStringLiteral("tellwave%1").arg(++m_counter);
    // The portal answers on a path made of our name and the token.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_requestPath =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    m_bus.connect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
    QVariantMap options = arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.push_back(options);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kScreenCast, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, step](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                if (m_step != step) {
                    return;
                }
                const QDBusPendingReply<QDBusObjectPath> reply = *done;
                if (reply.isError()) {
                    fail(reply.error().message());
                }
            });
}

void ScreenCastPortal::onResponse(uint response, const QVariantMap& results)
{
    const Step step = m_step;
    unsubscribe();
    if (response == kCancelled) {
        close();
        emit cancelled();
        return;
    }
    if (response != 0) {
        fail(QStringLiteral("The desktop did not share the screen."));
        return;
    }
    switch (step) {
    case Step::creating: {
        m_session = results.value(QStringLiteral("session_handle")).toString();
        if (m_session.isEmpty()) {
            fail(QStringLiteral("The desktop gave no session."));
            return;
        }
        const QVariantMap options{{QStringLiteral("types"), kMonitor | kWindow},
                                  {QStringLiteral("multiple"), false}};
        ask(Step::selecting, QStringLiteral("SelectSources"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), options});
        return;
    }
    case Step::selecting:
        ask(Step::starting, QStringLiteral("Start"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QString(), QVariantMap()});
        return;
    case Step::starting:
        openRemote(results);
        return;
    case Step::idle:
    case Step::opening:
        return;
    }
}

void ScreenCastPortal::openRemote(const QVariantMap& results)
{
    uint node = 0;
    QVariantMap properties;
    if (!firstStream(results.value(QStringLiteral("streams")), node, properties)) {
        fail(QStringLiteral("The desktop shared nothing."));
        return;
    }
    m_share = {};
    m_share.surface = properties.value(QStringLiteral("source_type")).toUInt() == kWindow
                          ? QStringLiteral("window")
                          : QStringLiteral("monitor");
    const QVariant size = properties.value(QStringLiteral("size"));
    if (size.canConvert<QDBusArgument>()) {
        const auto argument = size.value<QDBusArgument>();
        argument.beginStructure();
        argument >> m_share.width >> m_share.height;
        argument.endStructure();
    }
    m_step = Step::opening;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kScreenCast,
                                                       QStringLiteral("OpenPipeWireRemote"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap()});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, node](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                if (m_step != Step::opening) {
                    return;
                }
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *done;
                if (reply.isError() || !reply.value().isValid()) {
                    fail(reply.isError() ? reply.error().message()
                                         : QStringLiteral("The desktop gave no stream."));
                    return;
                }
                // Ours to keep while the screen is shared; the recorder's pipeline dups it.
                m_fd = ::dup(reply.value().fileDescriptor());
                m_step = Step::idle;
                m_share.source = QStringLiteral("pipewire:%1:%2").arg(m_fd).arg(node);
                emit shared(m_share);
            });
}

void ScreenCastPortal::fail(const QString& reason)
{
    close();
    emit failed(reason);
}

void ScreenCastPortal::unsubscribe()
{
    if (!m_requestPath.isEmpty()) {
        m_bus.disconnect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
        m_requestPath.clear();
    }
}

} // namespace tellwave
