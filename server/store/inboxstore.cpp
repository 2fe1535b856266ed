/*
 * Writes user feedback and problem reports as new rows, each with a fresh id from newId and the
 * given time.
 */
#include "store/inboxstore.h"

#include "auth/secrets.h"

namespace tellwave::server {

void InboxStore::addFeedback(const Feedback& feedback, std::int64_t now)
{
    m_db.transaction([&](ISqlConnection& c) {
        // A missing account id and an empty email are both stored as NULL rather than as text.
        c.query("INSERT INTO feedback (id, account_id, message, email, path, device, app_version, "
                "created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
                {newId(), feedback.accountId ? SqlValue(*feedback.accountId) : SqlValue(nullptr),
                 feedback.message,
                 feedback.email.empty() ? SqlValue(nullptr) : SqlValue(feedback.email),
                 feedback.path, feedback.device, feedback.appVersion, now});
    });
}

void InboxStore::addReport(const ProblemReport& report, std::int64_t now)
{
    m_db.transaction([&](ISqlConnection& c) {
        // The stack column is NULL when the report carries none.
        c.query("INSERT INTO reports (id, message, stack, path, app_version, created_at) "
                "VALUES ($1, $2, $3, $4, $5, $6)",
                {newId(), report.message,
                 report.stack ? SqlValue(*report.stack) : SqlValue(nullptr), report.path,
                 report.appVersion, now});
    });
}

} // namespace tellwave::server
