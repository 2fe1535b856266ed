#pragma once

#include "prompter/promptersettings.h"
#include "prompter/resumepoint.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tellwave {

class LocalStore;

/// What a prompter session keeps in the local store: the reader's settings, the answer to the
/// microphone question and the resume point of an unfinished take.
class SessionStore {
public:
    explicit SessionStore(std::shared_ptr<LocalStore> store);

    [[nodiscard]] PrompterSettings settings() const;
    /// Writes `change` over the stored settings, keeping the rest.
    void changeSettings(const nlohmann::json& change);

    /// "granted", "denied" or "unknown".
    [[nodiscard]] std::string micPermission() const;
    void storeMic(const std::string& permission);

    [[nodiscard]] std::optional<ResumePoint> resumePoint() const;
    void saveResumePoint(const ResumePoint& point);
    void deleteResumePoint();

private:
    std::shared_ptr<LocalStore> m_store;
};

} // namespace tellwave
