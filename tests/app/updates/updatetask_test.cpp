// The update task against a real tellwave-server on 127.0.0.1 offering releases signed at test
// time with Debian's minisign, installing into an installation root of the test's.
#include "support/testserver.h"
#include "updates/networkupdatebackend.h"
#include "updates/updatetask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tellwave;

namespace {

/// The window and the process as the task sees them, written down; dialogs answered from a list.
class RecordingFront final : public IUpdateFront {
public:
    // Answers are used front first, one per dialog; once the list is empty every further dialog
    // gets no answer, the same as a dialog that could not be shown.
    std::vector<std::optional<int>> answers;
    std::vector<UpdateDialogRequest> dialogs;
    QStringList titles;
    QStringList errors;
    QString restartedInto;

    std::optional<int> ask(const UpdateDialogRequest& dialog) override
    {
        // Each dialog is recorded before answering, so tests see its text even when the answer is
        // none.
        dialogs.push_back(dialog);
        if (answers.empty()) {
            return std::nullopt;
        }
        const auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    // The task is always told a main window exists.
    bool hasMainWindow() override { return true; }
    void setMainWindowTitle(const std::string& title) override
    {
        titles << QString::fromStdString(title);
    }
    void restart(const std::string& program) override
    {
        restartedInto = QString::fromStdString(program);
    }
    void writeError(const std::string& line) override { errors << QString::fromStdString(line); }
};

/// Counts the pieces the download arrives in.
class CountingBackend final : public IUpdateBackend {
public:
    // Holds only a reference, so the wrapped backend must outlive this one; check() is passed
    // through unchanged.
    explicit CountingBackend(IUpdateBackend& inner)
        : m_inner(inner)
    {}
    int pieces = 0;

    Result<std::optional<updates::UpdateOffer>> check() override { return m_inner.check(); }
    Result<std::string> downloadAndInstall(const updates::UpdateOffer& offer,
                                           const PieceReceived& piece) override
    {
        // Counts each progress call before forwarding it, so `pieces` is how many times the
        // download reported progress.
        return m_inner.downloadAndInstall(offer, [&](std::uint64_t length, auto total) {
            ++pieces;
            piece(length, total);
        });
    }

private:
    IUpdateBackend& m_inner;
};

/// Serves one file as an old server would: no length announced, the end of the data marked by
/// closing the connection, written in small pieces.
class LengthlessServer : public QTcpServer {
public:
    // Set after listen() and before the download starts; it is read only when a request arrives.
    QByteArray body;

    LengthlessServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Takes every waiting connection on each signal, since one signal can stand for
            // several.
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Replies only once the data read in this call contains the blank line that
                    // ends a request's headers.
                    if (!socket->readAll().contains("\r\n\r\n")) {
                        return;
                    }
                    // HTTP/1.0 with no Content-Length leaves the client no total, so only the
                    // closed connection marks the end. The body goes out in 4096-byte writes:
                    // 10000 bytes become 4096, 4096 and 1808.
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: application/gzip\r\n\r\n");
                    for (qsizetype at = 0; at < body.size(); at += 4096) {
                        socket->write(body.mid(at, 4096));
                    }
                    // Qt closes the connection only after the queued writes have gone out, so the
                    // whole body arrives before the end.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits up to 60 seconds and returns the exit code after a normal exit, or -1 after a crash; only
// standard output is captured into `out`.
int run(const QString& program, const QStringList& arguments, QByteArray* out = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (out) {
        *out = process.readAllStandardOutput();
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

class UpdateTaskTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Built once in initTestCase and serving releases() for every case.
    std::unique_ptr<server::test::TestServer> m_server;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString installRoot() const { return path(QStringLiteral("install")); }
    QString releases() const { return path(QStringLiteral("releases")); }

    // A release of `version` whose program says its version, and `payload` bytes that do not
    // compress, signed by `key`; `url` when it is downloaded from elsewhere.
    QString publish(const QString& version, int payload, const QString& key,
                    const QString& url = {})
    {
        // The staging folder is wiped first so a second publish of the same version starts from
        // nothing.
        const QString staging = path(QStringLiteral("staging-") + version);
        QDir(staging).removeRecursively();
        QDir().mkpath(staging + QStringLiteral("/bin"));
        QDir().mkpath(staging + QStringLiteral("/share"));
        writeProgram(staging + QStringLiteral("/bin/tellwave"), version);
        QFile data(staging + QStringLiteral("/share/payload.bin"));
        data.open(QIODevice::WriteOnly);
        QByteArray bytes(payload, Qt::Uninitialized);
        // A fixed seed gives the same bytes on every run, and random bytes keep gzip from
        // shrinking them, so the archive is about `payload` bytes long.
        QRandomGenerator random(19);
        for (char& byte : bytes) {
            byte = static_cast<char>(random.bounded(256));
        }
        data.write(bytes);
        data.close();
        const QString folder = releases() + QLatin1Char('/') + version;
        QDir().mkpath(folder);
        const QString file = QStringLiteral("tellwave-%1-linux-x86_64.tar.gz").arg(version);
        const QString archive = folder + QLatin1Char('/') + file;
        // Archiving "." from inside the staging folder puts bin/ and share/ at the archive's top.
        // The signature carries the version as its trusted comment. If tar or minisign fails, the
        // empty string returned is what the callers check.
        if (run(QStringLiteral("tar"), {QStringLiteral("-czf"), archive, QStringLiteral("-C"),
                                        staging, QStringLiteral(".")}) != 0 ||
            run(QStringLiteral("minisign"),
                {QStringLiteral("-S"), QStringLiteral("-s"), path(key + QStringLiteral(".key")),
                 QStringLiteral("-m"), archive, QStringLiteral("-t"),
                 QStringLiteral("Tellwave ") + version}) != 0) {
            return {};
        }
        // The description names the archive by file name; a `url` is written only when given,
        // pointing the download elsewhere.
        nlohmann::json description = {{"version", version.toStdString()},
                                      {"notes", "test"},
                                      {"pub_date", "2026-12-13T00:00:00Z"},
                                      {"file", file.toStdString()}};
        if (!url.isEmpty()) {
            description["url"] = url.toStdString();
        }
        QFile json(folder + QStringLiteral("/release.json"));
        json.open(QIODevice::WriteOnly);
        json.write(QByteArray::fromStdString(description.dump()));
        return archive;
    }

    static void writeProgram(const QString& file, const QString& version)
    {
        QFile program(file);
        program.open(QIODevice::WriteOnly);
        // The program only prints its version, so installedVersion can tell which installation
        // `current` points at.
        program.write(QStringLiteral("#!/bin/sh\necho Tellwave %1\n").arg(version).toUtf8());
        program.close();
        // Owner read, write and execute, so the script can be started directly.
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    UpdateSettings settings() const
    {
        UpdateSettings settings;
        // The API origin is the test server's port; version 1.0.0 makes any higher published
        // release newer.
        settings.apiOrigin = QStringLiteral("http://127.0.0.1:%1").arg(m_server->port());
        settings.webOrigin = QStringLiteral("https://tellwave.app");
        // The build setting's form: the public key file as base64.
        settings.publicKey =
            QString::fromLatin1(readAll(path(QStringLiteral("release.pub"))).toBase64());
        settings.arch = QStringLiteral("x86_64");
        settings.version = QStringLiteral("1.0.0");
        settings.installRoot = installRoot();
        settings.requestTimeoutMs = 10000;
        return settings;
    }

    UpdateTask::Outcome update(RecordingFront& front, int* pieces = nullptr,
                               const UpdateSettings& with = {})
    {
        // Settings with an empty API origin stand for "not given", so the default settings are
        // used; a caller's own settings must carry an origin.
        NetworkUpdateBackend backend(with.apiOrigin.isEmpty() ? settings() : with);
        CountingBackend counting(backend);
        // A new backend and task per call, so nothing carries over between calls; `pieces` is
        // written only when asked for.
        const auto outcome = UpdateTask(front, counting, "https://tellwave.app").run();
        if (pieces) {
            *pieces = counting.pieces;
        }
        return outcome;
    }

    QString installedVersion() const
    {
        QByteArray out;
        // Runs the program through the `current` link; a failed start leaves the output, and so
        // the result, empty.
        run(installRoot() + QStringLiteral("/current/bin/tellwave"), {}, &out);
        return QString::fromUtf8(out).trimmed();
    }

private slots:
    void initTestCase()
    {
        // Without minisign no release can be signed, so the whole test is skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("minisign")).isEmpty()) {
            QSKIP("minisign is not installed (Debian's minisign): no releases to sign");
        }
        QVERIFY(m_dir.isValid());
        for (const char* key : {"release", "stranger"}) {
            // Generates two key pairs, the trusted "release" and a "stranger"; -W stores the
            // secret key without a password, so signing asks nothing.
            QCOMPARE(run(QStringLiteral("minisign"),
                         {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"),
                          path(QLatin1String(key) + QStringLiteral(".pub")), QStringLiteral("-s"),
                          path(QLatin1String(key) + QStringLiteral(".key"))}),
                     0);
        }
        QDir().mkpath(releases());
        m_server =
            std::make_unique<server::test::TestServer>([this](server::ServerOptions& options) {
                options.updatesDir = releases().toStdString();
            });
    }

    // An installation of 1.0.0, and no releases, before every case.
    void init()
    {
        // Every case starts from an install root holding only 1.0.0 and an empty releases folder,
        // so no earlier case's release or installation is seen.
        QDir(installRoot()).removeRecursively();
        QDir(releases()).removeRecursively();
        QDir().mkpath(releases());
        QDir().mkpath(installRoot() + QStringLiteral("/1.0.0/bin"));
        writeProgram(installRoot() + QStringLiteral("/1.0.0/bin/tellwave"),
                     QStringLiteral("1.0.0"));
        // The link target is relative, so `current` resolves inside the install root wherever that
        // lies.
        QVERIFY(QFile::link(QStringLiteral("1.0.0"), installRoot() + QStringLiteral("/current")));
    }

    void withoutNetworkTheCheckIsSkippedOnStandardError()
    {
        UpdateSettings offline = settings();
        // An origin on another port than the test server's, so the check cannot reach it.
        offline.apiOrigin = QStringLiteral("http://127.0.0.1:9");
        RecordingFront front;
        // A failed check writes exactly one line to standard error and shows no dialog and no
        // title.
        QCOMPARE(update(front, nullptr, offline), UpdateTask::Outcome::CheckFailed);
        QCOMPARE(front.errors.size(), 1);
        QVERIFY2(front.errors[0].startsWith(QStringLiteral("update check skipped: ")),
                 qPrintable(front.errors[0]));
        QVERIFY(front.dialogs.empty());
        QVERIFY(front.titles.isEmpty());
    }

    void nothingNewerMeansNothingShown()
    {
        RecordingFront front;
        // With no release published, nothing is asked and nothing is reported.
        QCOMPARE(update(front), UpdateTask::Outcome::UpToDate);
        QVERIFY(front.dialogs.empty());
        QVERIFY(front.errors.isEmpty());
    }

    void laterLeavesTheVersionAndAsksAgainNextStart()
    {
        QVERIFY(!publish(QStringLiteral("1.1.0"), 1000, QStringLiteral("release")).isEmpty());
        // Answering "Later" (1) on two separate runs shows that declining is not remembered: each
        // new start asks again.
        for (int start = 0; start < 2; ++start) {
            RecordingFront front;
            front.answers = {1};
            QCOMPARE(update(front), UpdateTask::Outcome::Declined);
            QCOMPARE(front.dialogs.size(), std::size_t{1});
            QCOMPARE(front.dialogs[0].title, std::string("Update Tellwave"));
            QCOMPARE(front.dialogs[0].message, updates::offerMessage("1.1.0"));
            QCOMPARE(front.dialogs[0].buttons, (std::vector<std::string>{"Update now", "Later"}));
            QVERIFY(front.titles.isEmpty());
        }
        // A dialog that could not be shown declines too.
        RecordingFront broken;
        // No answers queued, so ask returns none and the task declines.
        QCOMPARE(update(broken), UpdateTask::Outcome::Declined);
        QCOMPARE(installedVersion(), QStringLiteral("Tellwave 1.0.0"));
    }

    void aSignedReleaseIsInstalledBesideAndStartedInto()
    {
        QVERIFY(!publish(QStringLiteral("1.1.0"), 1000, QStringLiteral("release")).isEmpty());
        // An older release is not chosen.
        QVERIFY(!publish(QStringLiteral("1.0.5"), 10, QStringLiteral("release")).isEmpty());
        RecordingFront front;
        front.answers = {0};
        QCOMPARE(update(front), UpdateTask::Outcome::Restarting);
        QVERIFY2(front.errors.isEmpty(), qPrintable(front.errors.join('\n')));
        // The restart goes through the `current` link, which now points at the new folder.
        QCOMPARE(front.restartedInto, installRoot() + QStringLiteral("/current/bin/tellwave"));
        QCOMPARE(QFileInfo(installRoot() + QStringLiteral("/current")).symLinkTarget(),
                 installRoot() + QStringLiteral("/1.1.0"));
        QCOMPARE(installedVersion(), QStringLiteral("Tellwave 1.1.0"));
        // The previous version stays beside it; nothing half-done is left.
        QVERIFY(QFileInfo::exists(installRoot() + QStringLiteral("/1.0.0/bin/tellwave")));
        // Only the two versions and the link remain; no other file or folder, hidden ones
        // included, is left in the install root.
        QCOMPARE(
            QDir(installRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("1.0.0"), QStringLiteral("1.1.0"),
                         QStringLiteral("current")}));
        QCOMPARE(front.titles.last(), QStringLiteral("Tellwave · updating 100%"));
    }

    void tenMegabytesInSmallPiecesChangeTheTitleAtMost101Times()
    {
        // Ten million bytes that do not compress arrive in far more than 101 pieces.
        QVERIFY(!publish(QStringLiteral("1.2.0"), 10 * 1000 * 1000, QStringLiteral("release"))
                     .isEmpty());
        RecordingFront front;
        front.answers = {0};
        int pieces = 0;
        QCOMPARE(update(front, &pieces), UpdateTask::Outcome::Restarting);
        qInfo("10 MB archive: %d pieces, %lld title changes", pieces,
              static_cast<long long>(front.titles.size()));
        QVERIFY2(pieces > 101, qPrintable(QString::number(pieces)));
        // At most 101 titles, one per whole percent from 0 to 100; removeDuplicates() returning 0
        // shows no title was set twice.
        QVERIFY(front.titles.size() <= 101);
        QCOMPARE(front.titles.first(), QStringLiteral("Tellwave · updating 0%"));
        QCOMPARE(front.titles.last(), QStringLiteral("Tellwave · updating 100%"));
        QCOMPARE(front.titles.removeDuplicates(), 0);
        QCOMPARE(installedVersion(), QStringLiteral("Tellwave 1.2.0"));
    }

    void aDownloadOfUnknownLengthChangesNoTitle()
    {
        // Serves the archive without a length, standing in for an older download server.
        LengthlessServer standIn;
        QVERIFY(standIn.listen(QHostAddress::LocalHost));
        const QString archive = publish(
            QStringLiteral("1.1.0"), 300000, QStringLiteral("release"),
            QStringLiteral("http://127.0.0.1:%1/tellwave.tar.gz").arg(standIn.serverPort()));
        QVERIFY(!archive.isEmpty());
        standIn.body = readAll(archive);
        RecordingFront front;
        front.answers = {0};
        int pieces = 0;
        QCOMPARE(update(front, &pieces), UpdateTask::Outcome::Restarting);
        // Progress still arrives in several pieces, but with no known total no percentage title is
        // set.
        QVERIFY(pieces > 1);
        QVERIFY(front.titles.isEmpty());
        QCOMPARE(installedVersion(), QStringLiteral("Tellwave 1.1.0"));
    }

    void aReleaseThatDoesNotVerifyIsNeverInstalled_data()
    {
        // Each row names one way the download can fail: signed by the stranger's key, changed
        // after signing, or offered but gone from the server.
        QTest::addColumn<QString>("how");
        QTest::newRow("signed by another key") << QStringLiteral("stranger");
        QTest::newRow("changed after signing") << QStringLiteral("changed");
        QTest::newRow("refused by the server") << QStringLiteral("missing");
    }

    void aReleaseThatDoesNotVerifyIsNeverInstalled()
    {
        QFETCH(QString, how);
        const QString archive =
            publish(QStringLiteral("1.1.0"), 5000,
                    how == QLatin1String("stranger") ? QStringLiteral("stranger")
                                                     : QStringLiteral("release"));
        QVERIFY(!archive.isEmpty());
        if (how == QLatin1String("changed")) {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Flip every bit of one byte: writing a fixed byte left the archive unchanged
            // whenever the archive (its tar times vary) already held that byte there.
            const qint64 middle = file.size() / 2;
            QVERIFY(file.seek(middle));
            char byte = 0;
            QVERIFY(file.getChar(&byte));
            QVERIFY(file.seek(middle));
            QVERIFY(file.putChar(static_cast<char>(~byte)));
        } else if (how == QLatin1String("missing")) {
            // Offered, but gone by the time it is fetched: the server answers 404.
            QVERIFY(QFile::remove(archive));
        }
        RecordingFront front;
        // The first 0 accepts the offer; the second answers the failure dialog.
        front.answers = {0, 0};
        QCOMPARE(update(front), UpdateTask::Outcome::Failed);
        // After a failure the title goes back to the program's plain name.
        QCOMPARE(front.titles.last(), QStringLiteral("Tellwave"));
        QCOMPARE(front.dialogs.size(), std::size_t{2});
        QCOMPARE(front.dialogs[1].title, std::string("Update Tellwave"));
        QCOMPARE(front.dialogs[1].message, updates::failureMessage("https://tellwave.app"));
        QCOMPARE(front.dialogs[1].buttons, std::vector<std::string>{"OK"});
        QVERIFY(front.restartedInto.isEmpty());
        QCOMPARE(installedVersion(), QStringLiteral("Tellwave 1.0.0"));
        // A failed update leaves no new version folder and keeps `current` on 1.0.0.
        QCOMPARE(
            QDir(installRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("1.0.0"), QStringLiteral("current")}));
    }

    // `cmake --install` into a prefix of the test's, as `make install` does, then updated there:
    // the launcher and the desktop entry start the new version afterwards.
    void anInstalledCopyIsUpdatedInItsPrefix()
    {
        // Installs the build into a prefix of the test's, then checks that the launcher runs 1.0.0
        // and that the program sits under lib/tellwave/1.0.0 in that prefix.
        const QString prefix = path(QStringLiteral("prefix"));
        QCOMPARE(run(QStringLiteral("cmake"),
                     {QStringLiteral("--install"), QStringLiteral(TELLWAVE_BUILD_DIR),
                      QStringLiteral("--prefix"), prefix}),
                 0);
        const QString launcher = prefix + QStringLiteral("/bin/tellwave");
        QByteArray out;
        QCOMPARE(run(launcher, {QStringLiteral("--version")}, &out), 0);
        QCOMPARE(out.trimmed(), QByteArray("Tellwave 1.0.0"));
        const QString program = prefix + QStringLiteral("/lib/tellwave/1.0.0/bin/tellwave");
        QCOMPARE(installRootOf(program), prefix + QStringLiteral("/lib/tellwave"));
        // The desktop entry starts the launcher with %u, so updating the program behind the
        // launcher also updates what the entry starts.
        QVERIFY(readAll(prefix + QStringLiteral("/share/applications/app.tellwave.desktop.desktop"))
                    .contains(("Exec=" + launcher + " %u\n").toUtf8()));

        QVERIFY(!publish(QStringLiteral("1.1.0"), 1000, QStringLiteral("release")).isEmpty());
        UpdateSettings installed = settings();
        // The install root is taken from where the installed program lies, not from the default
        // settings.
        installed.installRoot = installRootOf(program);
        RecordingFront front;
        front.answers = {0};
        QCOMPARE(update(front, nullptr, installed), UpdateTask::Outcome::Restarting);
        QCOMPARE(front.restartedInto,
                 prefix + QStringLiteral("/lib/tellwave/current/bin/tellwave"));
        // The same launcher now prints 1.1.0, so it follows `current`, while the old program file
        // stays in place.
        QCOMPARE(run(launcher, {}, &out), 0);
        QCOMPARE(out.trimmed(), QByteArray("Tellwave 1.1.0"));
        QVERIFY(QFileInfo::exists(program));
    }

    void aCopyThatIsNotInstalledDownloadsNothing()
    {
        QVERIFY(!publish(QStringLiteral("1.1.0"), 1000, QStringLiteral("release")).isEmpty());
        UpdateSettings loose = settings();
        // With no install root the update fails after the offer is accepted; no piece is
        // downloaded, and the two dialogs are the offer and the failure.
        loose.installRoot.clear();
        RecordingFront front;
        front.answers = {0, 0};
        int pieces = 0;
        QCOMPARE(update(front, &pieces, loose), UpdateTask::Outcome::Failed);
        QCOMPARE(pieces, 0);
        QCOMPARE(front.dialogs.size(), std::size_t{2});
    }
};

// No window is needed here, so the test runs without a GUI.
QTEST_GUILESS_MAIN(UpdateTaskTest)
#include "updatetask_test.moc"
