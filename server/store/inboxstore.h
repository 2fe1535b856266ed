#pragma once

#include "store/database.h"

#include <optional>

namespace tellwave::server {

struct Feedback {
    std::optional<std::string> accountId;
    std::string message;
    std::string email;
    std::string path;
    std::string device;
    std::string appVersion;
};

struct ProblemReport {
    std::string message;
    std::optional<std::string> stack;
    std::string path;
    std::string appVersion;
};

/// What users send us: feedback and problem reports, kept for people to read.
class InboxStore {
public:
    explicit InboxStore(IDatabase& database)
        : m_db(database)
    {}

    void addFeedback(const Feedback& feedback, std::int64_t now);
    void addReport(const ProblemReport& report, std::int64_t now);

private:
    IDatabase& m_db;
};

} // namespace tellwave::server
