#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

// One push of the outbox: which changes go, and what the answers do to the records and the
// outbox. The outbox and the records are re-read when the answers are applied, so a change made
// meanwhile (in this window or another) is never lost.

namespace tellwave::sync {

/// At most this many changes go in one request.
inline constexpr std::size_t kPushBatchSize = 200;

struct PushBatch {
    /// The `changes` of the request.
    nlohmann::json changes = nlohmann::json::array();
    /// Every id sent, with whether it went as a deletion and, for an edit, the record's
    /// `updatedAt` when it was read (to see that the user typed during the push).
    struct Sent {
        bool deleted = false;
        std::int64_t updatedAt = 0;
    };
    std::map<std::string, Sent> sent;
    /// The outbox held more than one batch: push again after this one.
    bool more = false;
};

/// The first `limit` entries of the outbox, in its order, as changes built from the desk list.
/// An edit whose record is gone sends nothing, stays queued and takes no place in the batch.
/// Ids in `alreadySent` (sent earlier in the same run) are passed over, so a run ends even when
/// the answers settle nothing.
[[nodiscard]] PushBatch buildPush(const nlohmann::json& outbox, const nlohmann::json& deskScripts,
                                  std::int64_t now, std::size_t limit = kPushBatchSize,
                                  const std::set<std::string>& alreadySent = {});

struct PushResult {
    std::string id;
    bool accepted = false;
    /// The account's version: the new one when accepted.
    std::int64_t version = 0;

    bool operator==(const PushResult&) const = default;
};

/// The answer's `results`; nothing when it has none (a malformed answer).
[[nodiscard]] std::optional<std::vector<PushResult>> readPushResults(const nlohmann::json& body);

/// The version each result gives its script: the account's when accepted, else 0 (so that the
/// account's copy replaces it at the next pull).
[[nodiscard]] std::int64_t resultVersion(const PushResult& result);

/// The desk list with those versions written into the matching records, and nothing else
/// changed.
[[nodiscard]] nlohmann::json applyVersions(const nlohmann::json& deskScripts,
                                           const std::vector<PushResult>& results);

/// The outbox after the answers: an id with a result is removed, except an edit typed during
/// the push (the record's `updatedAt` moved) or an entry that changed kind meanwhile, which
/// stays queued on the version it now has. Ids without a result, and ids queued meanwhile, stay.
[[nodiscard]] nlohmann::json settleOutbox(const nlohmann::json& outbox,
                                          const nlohmann::json& deskScripts, const PushBatch& batch,
                                          const std::vector<PushResult>& results);

} // namespace tellwave::sync
