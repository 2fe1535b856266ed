#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tellwave::server {

/// One bound value of a statement. Statements number their parameters $1, $2, … on both
/// back ends, so every query is written once.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

/// One result row, every column as text (or none for NULL).
struct SqlRow {
    std::vector<std::optional<std::string>> columns;

    [[nodiscard]] std::string text(std::size_t index) const;
    [[nodiscard]] std::int64_t integer(std::size_t index) const;
    [[nodiscard]] bool isNull(std::size_t index) const;
};

/// A connection, used by one thread at a time. Failures throw SqlError.
class ISqlConnection {
public:
    virtual ~ISqlConnection() = default;
    virtual std::vector<SqlRow> query(std::string_view sql,
                                      const std::vector<SqlValue>& params = {}) = 0;
    /// Runs several statements without parameters (the migrations).
    virtual void execScript(std::string_view sql) = 0;
};

class SqlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The rows' home: SQLite in a folder or a PostgreSQL server.
class IDatabase {
public:
    virtual ~IDatabase() = default;

    /// Runs fn inside one transaction; rolls back when fn throws. A read-then-write sequence first
    /// updates the row it depends on (the account's), which locks it on PostgreSQL; SQLite takes
    /// its one writer lock at the start.
    virtual void transaction(const std::function<void(ISqlConnection&)>& fn) = 0;

    /// Applies the schema steps not yet applied; several instances starting at once apply each
    /// step once.
    virtual void migrate() = 0;

    [[nodiscard]] virtual bool isPostgres() const = 0;
};

} // namespace tellwave::server
