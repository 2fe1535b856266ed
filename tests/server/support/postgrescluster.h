#pragma once

#include "testserver.h"

#include <cstdint>
#include <string>

namespace tellwave::server::test {

/// A private PostgreSQL cluster for one test program: made with Debian's initdb in a temporary
/// folder, run by pg_ctl as an unprivileged user (nobody, when the tests run as root), on
/// 127.0.0.1 and a free port; stopped and removed at the end.
class PostgresCluster {
public:
    /// The folder of initdb and pg_ctl, or empty when PostgreSQL's server is not installed.
    [[nodiscard]] static std::string binaries();

    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    [[nodiscard]] const std::string& url() const { return m_url; }

private:
    [[nodiscard]] std::string asOwner(const std::string& command) const;

    TempDir m_dir;
    std::string m_bin;
    std::string m_url;
    bool m_running = false;
};

} // namespace tellwave::server::test
