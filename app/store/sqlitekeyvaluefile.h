#pragma once

#include "store/ikeyvaluefile.h"

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace tellwave {

/// The persistent string store as one SQLite file in write-ahead-log mode, so that readers in
/// other processes never wait for a writer. A file that cannot be written to (a read-only
/// folder) is read as it is and refuses writes. A damaged file is never written to: a copy is
/// kept beside it first, and what can still be read is read. A file that cannot be opened at
/// all leaves the store unavailable: reads find nothing and writes are refused.
class SqliteKeyValueFile final : public IKeyValueFile {
public:
    explicit SqliteKeyValueFile(const std::string& path);
    ~SqliteKeyValueFile() override;
    SqliteKeyValueFile(const SqliteKeyValueFile&) = delete;
    SqliteKeyValueFile& operator=(const SqliteKeyValueFile&) = delete;

    [[nodiscard]] bool isOpen() const { return m_db != nullptr; }
    /// Why the file could not be opened, in SQLite's words; empty when it is open.
    [[nodiscard]] const std::string& openError() const { return m_openError; }

    [[nodiscard]] std::optional<std::string> read(const std::string& key) override;
    [[nodiscard]] bool write(const std::string& key, const std::string& text) override;
    [[nodiscard]] bool remove(const std::string& key) override;
    [[nodiscard]] StoreTrouble trouble() const override { return m_trouble; }

private:
    bool openForWriting();
    bool openForReading(bool immutable);
    bool prepare(sqlite3_stmt** statement, const char* sql);
    void close();
    void noteFailure(int code);
    void keepCopyAside();

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_select = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    std::string m_openError;
    std::string m_path;
    StoreTrouble m_trouble = StoreTrouble::None;
    bool m_copiedAside = false;
};

} // namespace tellwave
