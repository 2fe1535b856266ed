// The script sync's figures against a tellwave-server (SQLite) on 127.0.0.1:
//  - a new desk with 1,000 scripts pushing everything in one run, and a second device of the
//    same account pulling them all in its first run;
//  - one run with nothing to do: the requests it makes and its time (median of 50).
#include "../tests/app/sync/syncdevice.h"
#include "support/apiclient.h"
#include "support/testserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace tellwave;
using server::test::ApiClient;
using server::test::TestServer;
using testing::SyncDevice;

namespace {

constexpr int kScripts = 1000;
constexpr int kIdleRuns = 50;

// About a minute of speech per script: a realistic body, not an empty record.
std::string bodyOf(int n)
{
    std::string body;
    for (int p = 0; p < 4; ++p) {
        body += "Paragraph " + std::to_string(p) + " of script " + std::to_string(n) +
                ". [beat] Here is what changed this week, and why it matters to you. ";
        body += "Three upgrades, one honest review, and a question for the comments.\n\n";
    }
    return body;
}

double timedRun(SyncDevice& device)
{
    QElapsedTimer timer;
    timer.start();
    if (!device.runAndWait()) {
        std::fprintf(stderr, "a run did not end\n");
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestServer server;
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    const auto reply = ApiClient(server.port())
                           .post("/api/auth/sign-up/email", {{"email", "bench@example.com"},
                                                             {"password", "correct horse"},
                                                             {"name", "Bench"}});
    const auto signIn = signInFromAnswer(reply.json, "");
    if (!signIn) {
        std::fprintf(stderr, "sign-up failed: %s\n", reply.body.c_str());
        return 1;
    }

    SyncDevice desk(origin);
    desk.account->storeSignIn(*signIn);
    for (int i = 0; i < kScripts; ++i) {
        desk.library->createScript({.title = "Script " + std::to_string(i), .body = bodyOf(i)});
    }
    const double pushMs = timedRun(desk);
    std::printf(
        "new desk, %d scripts: one run pushed them in %zu requests (%zu pushes) in %.0f ms\n",
        kScripts, desk.network.sent.size(), desk.network.count("/api/sync/push"), pushMs);

    SyncDevice second(origin);
    second.account->storeSignIn(*signIn);
    const double pullMs = timedRun(second);
    std::printf("second device: its first run pulled %zu scripts in %zu requests in %.0f ms\n",
                second.library->listScripts().size(), second.network.sent.size(), pullMs);

    std::vector<double> idle;
    std::size_t requests = 0;
    for (int i = 0; i < kIdleRuns; ++i) {
        desk.network.sent.clear();
        idle.push_back(timedRun(desk));
        requests = desk.network.sent.size();
    }
    std::sort(idle.begin(), idle.end());
    std::printf("a run with nothing to do: %zu request(s), median %.2f ms, max %.2f ms\n", requests,
                idle[idle.size() / 2], idle.back());
    return 0;
}
