/*
 * Runs an in-process server for tests inside a temporary folder and exposes its mail folder and
 * SQLite file. TestServer declares its folder first, so the folder exists before the server starts
 * and is removed only after the destructor has stopped the server. lastCodeFor reads the mail
 * files the server writes, and execSql opens its own connection to the database.
 */
#include "testserver.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tellwave::server::test {

TempDir::TempDir()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tellwave-server-XXXXXX").string();
    // mkdtemp replaces XXXXXX in place, so pattern then holds the created path.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

ServerOptions testOptions(const std::filesystem::path& folder)
{
    ServerOptions options;
    options.host = "127.0.0.1";
    // Port 0 lets the system pick a free port, which start() returns.
    options.port = 0;
    options.dataDir = (folder / "data").string();
    options.mailDir = (folder / "mail").string();
    // The smallest argon2 cost, so sign-ups in tests stay fast.
    options.argon2Ops = 1;
    options.argon2MemKiB = 8;
    options.workerThreads = 4;
    options.ioThreads = 2;
    return options;
}

TestServer::TestServer(const std::function<void(ServerOptions&)>& adjust)
{
    ServerOptions options = testOptions(m_dir.path());
    if (adjust) {
        // Runs after the defaults, so a test can override any of them.
        adjust(options);
    }
    m_server = std::make_unique<TellwaveServer>(options);
    auto port = m_server->start();
    if (!port) {
        throw std::runtime_error("test server did not start: " + port.error());
    }
    m_port = port.value();
}

TestServer::~TestServer()
{
    m_server->stop();
}

std::string TestServer::lastCodeFor(const std::string& email) const
{
    std::vector<std::filesystem::path> mails;
    std::error_code ec;
    // The error_code form means a missing mail folder gives no entries and an empty result instead
    // of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path() / "mail", ec)) {
        if (entry.path().extension() == ".eml") {
            mails.push_back(entry.path());
        }
    }
    // Paths are sorted and walked from the end, so the last name in order wins among mails to the
    // address.
    std::sort(mails.begin(), mails.end());
    for (auto it = mails.rbegin(); it != mails.rend(); ++it) {
        std::ifstream in(*it);
        std::stringstream text;
        text << in.rdbuf();
        const std::string mail = text.str();
        // Matches only the exact header line with its CRLF ending.
        if (mail.find("To: " + email + "\r\n") == std::string::npos) {
            continue;
        }
        std::smatch match;
        // Takes the first line that holds only whitespace followed by exactly six digits.
        static const std::regex code("\\r\\n\\s+(\\d{6})\\r\\n");
        if (std::regex_search(mail, match, code)) {
            return match[1];
        }
    }
    return {};
}

void TestServer::execSql(const std::string& sql) const
{
    sqlite3* db = nullptr;
    if (sqlite3_open(database().c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open the test database");
    }
    // Waits up to 5 seconds for the server's locks before failing with busy.
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        throw std::runtime_error("sql failed: " + message);
    }
}

} // namespace tellwave::server::test
