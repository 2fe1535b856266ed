#pragma once

#include "tellwaveserver.h"

#include <filesystem>
#include <functional>
#include <string>

namespace tellwave::server::test {

/// A private folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

/// tellwave-server in this process on 127.0.0.1 and a free port, with SQLite and a mail folder
/// in a temporary folder, and the cheapest password hashing so tests stay fast.
class TestServer {
public:
    explicit TestServer(const std::function<void(ServerOptions&)>& adjust = {});
    ~TestServer();

    [[nodiscard]] std::uint16_t port() const { return m_port; }
    [[nodiscard]] const std::filesystem::path& folder() const { return m_dir.path(); }
    [[nodiscard]] std::filesystem::path database() const
    {
        return m_dir.path() / "data" / "tellwave.db";
    }
    [[nodiscard]] TellwaveServer& server() { return *m_server; }

    /// The six-digit code of the newest mail to that address; empty when none came.
    [[nodiscard]] std::string lastCodeFor(const std::string& email) const;
    /// Runs SQL on the server's SQLite file, to move times a test cannot wait for.
    void execSql(const std::string& sql) const;

private:
    TempDir m_dir;
    std::unique_ptr<TellwaveServer> m_server;
    std::uint16_t m_port = 0;
};

/// The options a test server starts from.
[[nodiscard]] ServerOptions testOptions(const std::filesystem::path& folder);

} // namespace tellwave::server::test
