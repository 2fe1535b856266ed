#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tellwave::server {

struct Account {
    std::string id;
    std::string email;
    std::string name;
    std::optional<std::string> passwordHash;
};

enum class CodeCheck { Accepted, Invalid, Expired, TooManyAttempts };

struct PairClaim {
    std::string accountId;
    std::string deskId;
    std::string deskName;
};

/// One pushed change, as the desk sends it.
struct ScriptChange {
    std::string id;
    std::int64_t baseVersion = 0;
    bool deleted = false;
    std::string title;
    std::string body;
    std::string folder;
    std::string tagsJson = "[]";
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
};

struct ChangeResult {
    std::string id;
    bool accepted = false;
    std::int64_t version = 0; // the new version, or the stored one on a conflict
};

/// A script as pulled: the latest state, deletions as tombstones.
struct StoredScript {
    std::string id;
    std::string title;
    std::string body;
    std::string folder;
    std::string tagsJson;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::int64_t version = 0;
    std::optional<std::int64_t> deletedAt;
};

struct PullPage {
    std::vector<StoredScript> scripts;
    std::int64_t cursor = 0;
    bool more = false;
};

} // namespace tellwave::server
