/*
 * Creates, starts and stops a throwaway PostgreSQL cluster with the system's initdb and pg_ctl,
 * run through the shell as nobody when the process is root. The constructor finds the programs,
 * picks a free loopback port, initializes the cluster in the temporary folder and starts the
 * server, and only then sets url(). The destructor stops the server only if that start succeeded.
 */
#include "postgrescluster.h"

#include "loopbackport.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tellwave::server::test {
namespace {

void run(const std::string& command)
{
    // Throws on a non-zero result, which covers both a failed launch and a non-zero exit.
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

} // namespace

std::string PostgresCluster::binaries()
{
    std::error_code ec;
    std::string best;
    // The error_code form makes a missing folder an empty loop and an empty result. The largest
    // path string wins; for example, ".../16/bin" is chosen over ".../15/bin".
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const auto bin = entry.path() / "bin";
        if (std::filesystem::exists(bin / "initdb") && std::filesystem::exists(bin / "pg_ctl")) {
            best = std::max(best, bin.string());
        }
    }
    return best;
}

std::string PostgresCluster::asOwner(const std::string& command) const
{
    // PostgreSQL refuses to run as root.
    if (geteuid() != 0) {
        return command;
    }
    // setpriv runs the command as nobody with a cleared environment.
    return "setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env " + command;
}

PostgresCluster::PostgresCluster()
    : m_bin(binaries())
{
    if (m_bin.empty()) {
        throw std::runtime_error("PostgreSQL's initdb is not installed");
    }
    const std::string root = m_dir.path().string();
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        // The folder is handed to nobody so that initdb and the server, run as nobody, can write
        // into it.
        if (!nobody || chown(root.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            throw std::runtime_error("cannot hand the cluster folder to nobody");
        }
    }
    const int port = tellwave::testing::freeLoopbackPort();
    if (port == 0) {
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    // Makes the cluster with superuser tellwave and trust authentication, skips syncing to disk,
    // and writes output to initdb.log.
    run(asOwner(m_bin + "/initdb -D " + root +
                "/cluster -U tellwave -A trust --no-sync -E UTF8 "
                "--locale=C.UTF-8 > " +
                root + "/initdb.log 2>&1"));
    // -w -t 60 waits up to 60 s for the server to accept connections. The socket goes in the
    // temporary folder, durability settings are off, and max_connections is raised to 200.
    run(asOwner(m_bin + "/pg_ctl -D " + root + "/cluster -l " + root +
                "/server.log -w -t 60 -o \"-p " + std::to_string(port) + " -k " + root +
                " -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off"
                " -c full_page_writes=off -c max_connections=200\" start > /dev/null"));
    // Set only after a successful start, so the destructor never tries to stop a server that never
    // ran.
    m_running = true;
    m_url = "postgresql://tellwave@127.0.0.1:" + std::to_string(port) + "/postgres";
}

PostgresCluster::~PostgresCluster()
{
    if (m_running) {
        // Immediate mode stops without waiting for clients. The result is ignored, so a failed
        // stop does not throw out of the destructor.
        const std::string command = asOwner(m_bin + "/pg_ctl -D " + m_dir.path().string() +
                                            "/cluster -m immediate -w stop > /dev/null");
        [[maybe_unused]] const int rc = std::system(command.c_str());
    }
}

} // namespace tellwave::server::test
