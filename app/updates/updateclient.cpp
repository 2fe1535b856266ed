/*
 * Talks to the update service over HTTP with calls that block the calling thread. check asks the
 * endpoint built from origin, target, architecture and version and reads an offer; download
 * streams the offered archive to a file, reporting each piece. Both wait in waitFor, where an
 * interrupted thread cuts the request short.
 */
#include "updates/updateclient.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

namespace tellwave {

namespace {

// An archive far larger than any release is not one; it would only fill the disk.
constexpr qint64 kLargestArchive = qint64(2) * 1024 * 1024 * 1024;
constexpr qint64 kReadBufferBytes = 64 * 1024;

template <typename T> Result<T> failed(const QString& why)
{
    return Result<T>::failure(why.toStdString());
}

// Waits for the reply on this thread; a program that is closing interrupts the thread, and the
// request ends at once instead of at its timeout.
void waitFor(QNetworkReply& reply)
{
    QEventLoop wait;
    QObject::connect(&reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &reply, [&reply] {
        // Polled every 100 ms, since the thread's interruption flag sends no signal.
        if (QThread::currentThread()->isInterruptionRequested()) {
            reply.abort();
        }
    });
    watch.start(100);
    // A reply that already finished emits finished no more, and the loop would have nothing to
    // quit it.
    if (!reply.isFinished()) {
        wait.exec();
    }
}

int statusOf(const QNetworkReply& reply)
{
    // Zero when no HTTP answer came, since the attribute is then absent.
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

UpdateClient::UpdateClient(UpdateSettings settings)
    : m_settings(std::move(settings))
    , m_network(std::make_unique<QNetworkAccessManager>())
{}

UpdateClient::~UpdateClient() = default;

Result<std::optional<updates::UpdateOffer>> UpdateClient::check()
{
    using Answer = std::optional<updates::UpdateOffer>;
    const std::string endpoint =
        updates::updateEndpoint(m_settings.apiOrigin.toStdString(), m_settings.target.toStdString(),
                                m_settings.arch.toStdString(), m_settings.version.toStdString());
    QNetworkRequest request{QUrl(QString::fromStdString(endpoint))};
    request.setTransferTimeout(m_settings.requestTimeoutMs);
    request.setRawHeader("Accept", "application/json");
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    waitFor(*reply);
    const int status = statusOf(*reply);
    // An error with status 0 means no HTTP answer at all. An error with a status, such as 404,
    // goes on to the checks below and reads "the update service answered 404".
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        return failed<Answer>(reply->errorString());
    }
    if (status == 204) {
        return Answer();
    }
    if (status != 200) {
        return failed<Answer>(QStringLiteral("the update service answered %1").arg(status));
    }
    // An offer is a few hundred bytes; a huge body is not one.
    const QByteArray body = reply->read(1024 * 1024);
    auto reading = updates::readUpdateOffer(std::string_view(body.constData(), body.size()));
    if (!reading.offer) {
        return Result<Answer>::failure(reading.error);
    }
    return Answer(std::move(reading.offer));
}

Result<std::monostate> UpdateClient::download(const updates::UpdateOffer& offer,
                                              const QString& file, const PieceReceived& piece)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return failed<std::monostate>(out.errorString());
    }
    QNetworkRequest request{QUrl(QString::fromStdString(offer.url))};
    request.setTransferTimeout(m_settings.requestTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    // The archive goes to disk as it comes, never whole in memory.
    reply->setReadBufferSize(kReadBufferBytes);
    QString problem;
    qint64 written = 0;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        // Once a problem is set, or when the answer is not 200, data is dropped, so an error page
        // never reaches the file.
        if (!problem.isEmpty() || statusOf(*reply) != 200) {
            return;
        }
        const QByteArray data = reply->readAll();
        written += data.size();
        // The total is counted before writing, so the chunk that takes it past 2 GiB is never
        // written and aborts the transfer instead.
        if (written > kLargestArchive || out.write(data) != data.size()) {
            problem = written > kLargestArchive ? QStringLiteral("the download is too large")
                                                : out.errorString();
            reply->abort();
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Each piece reports its own size, and the Content-Length when the server sent one.
        piece(static_cast<std::uint64_t>(data.size()),
              length.isValid() ? std::optional<std::uint64_t>(length.toULongLong()) : std::nullopt);
    });
    waitFor(*reply);
    out.close();
    // The recorded problem is checked first, since abort also sets the reply's error; then a
    // non-200 status, then any other network error. A partial file stays for the caller to remove.
    if (!problem.isEmpty()) {
        return failed<std::monostate>(problem);
    }
    if (statusOf(*reply) != 200) {
        return failed<std::monostate>(
            QStringLiteral("the download was refused (%1)").arg(statusOf(*reply)));
    }
    if (reply->error() != QNetworkReply::NoError) {
        return failed<std::monostate>(reply->errorString());
    }
    return std::monostate{};
}

} // namespace tellwave
