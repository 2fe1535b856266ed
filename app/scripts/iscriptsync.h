#pragma once

#include <string>

namespace tellwave {

struct Script;

/// The account's script sync as the library sees it (`ScriptSync`, one per window, once the
/// window has an account session).
class IScriptSync {
public:
    virtual ~IScriptSync() = default;
    /// Queues the record for the next push and schedules one.
    virtual void scriptChanged(const std::string& id) = 0;
    /// Queues a deletion when the record has a version, else forgets any queued change.
    virtual void scriptDeleted(const Script& script) = 0;
};

} // namespace tellwave
