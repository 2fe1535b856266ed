// A device of its own for the sync's end-to-end test: its own store file, its own account
// session and sync on the system clock, driven line by line on standard input:
//   signin JSON | write ID BODY… | read ID | run | quit
// `write` creates the script ID or saves a new body into it, as the editor does. It answers
// "ready", "wrote ID", "script ID JSON" (null when absent) and, after every sync run,
// "synced STATUS TEXT".
#include "account/accountsession.h"
#include "scripts/scriptlibrary.h"
#include "store/localstore.h"
#include "store/sqlitekeyvaluefile.h"
#include "store/storehub.h"
#include "sync/scriptsync.h"
#include "sync/systemsyncclock.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

// Each answer is flushed at once, so a parent process reading the pipe sees the line as soon as it
// is said and not only when the output buffer fills or the peer exits.
void say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

// Needs exactly two arguments, the store file and the API origin; any other count prints the usage
// to standard error and exits with status 2 before any store or network object is built.
int main(int argc, char** argv)
{
    using namespace tellwave;
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: sync_peer STORE_FILE API_ORIGIN\n", stderr);
        return 2;
    }
    auto file = std::make_shared<SqliteKeyValueFile>(argv[1]);
    // The hub's tasks are posted to this thread's event loop with a zero-delay single shot, so
    // each one runs after the current handler returns and never inside it.
    StoreHub hub(file, nullptr, [](std::function<void()> task) {
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
    });
    std::shared_ptr<LocalStore> store = hub.openWindow();
    QNetworkAccessManager network;
    SystemSyncClock clock;

    AccountSession::Setup accountSetup;
    accountSetup.store = store;
    accountSetup.settings.apiOrigin = QString::fromLocal8Bit(argv[2]);
    accountSetup.settings.requestTimeoutMs = 5000;
    accountSetup.network = &network;
    AccountSession account(std::move(accountSetup));

    ScriptSync::Setup syncSetup;
    syncSetup.store = store;
    syncSetup.account = &account;
    syncSetup.clock = &clock;
    syncSetup.deviceName = [] { return std::string("Peer desk"); };
    ScriptSync sync(std::move(syncSetup));
    // Every finished run, whether started by `run` or by the sync itself, prints one "synced"
    // line, so a parent can wait for that line after sending `run`.
    QObject::connect(&sync, &ScriptSync::runFinished, [&] {
        say("synced " +
            syncStatusText(account.syncStatus(), account.waitingChanges(), clock.now()));
    });

    ScriptLibrary::Setup librarySetup;
    librarySetup.store = store;
    librarySetup.sync = &sync;
    ScriptLibrary library(std::move(librarySetup));

    // Splits at the first space into a command and the rest, and takes the ID as the rest up to
    // its next space. For "write a1 hello world" the command is "write", the ID "a1" and the body
    // "hello world". Unknown commands and blank lines do nothing and answer nothing.
    const auto handle = [&](const std::string& line) {
        const std::size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        const std::size_t idEnd = rest.find(' ');
        const std::string id = rest.substr(0, idEnd);
        if (command == "signin") {
            // Parsing with exceptions turned off means malformed JSON does not throw here; the
            // parser's discarded value is passed on as it is.
            account.storeSignIn(readStoredSignIn(nlohmann::json::parse(rest, nullptr, false)));
            sync.start();
        } else if (command == "write") {
            // With no text after the ID the body is empty; a new script takes its ID as its title
            // too.
            const std::string body = idEnd == std::string::npos ? "" : rest.substr(idEnd + 1);
            if (auto script = library.findScript(id)) {
                script->body = body;
                library.saveScript(*script);
            } else {
                library.createScript({.id = id, .title = id, .body = body});
            }
            say("wrote " + id);
        } else if (command == "read") {
            const auto script = library.findScript(id);
            say("script " + id + " " +
                (script ? scriptToJson(*script) : nlohmann::json(nullptr)).dump());
        } else if (command == "run") {
            // Only starts a run; the "synced" answer comes later from the runFinished connection.
            sync.runNow();
        } else if (command == "quit") {
            QCoreApplication::quit();
        }
    };
    // Holds bytes read but not yet ended by a newline, since one read can stop mid-line or carry
    // several lines.
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // A read of zero bytes (end of input) or an error quits, so closing the parent's end of
        // the pipe ends the peer.
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        // Each complete line is cut off the front before it is handled; for "run\nread a" the peer
        // handles "run" and keeps "read a" until its newline arrives.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            handle(line);
        }
    });
    say("ready");
    return QCoreApplication::exec();
}
