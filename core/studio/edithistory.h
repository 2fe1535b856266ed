#pragma once

#include "studio/studiorecords.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave {

/// The editor's undo and redo over whole edits: each step keeps the edit as it was before.
class EditHistory {
public:
    static constexpr std::size_t kMaxSteps = 200;

    /// Keeps `before` as a step. A change of the same non-empty `what` right after the last
    /// (typing a title) joins that step instead, so one undo takes back the whole word.
    void record(const Project& before, std::string_view what = {});
    /// The edit to go back to, with `current` kept for redo; nothing when there is none.
    [[nodiscard]] std::optional<Project> undo(const Project& current);
    [[nodiscard]] std::optional<Project> redo(const Project& current);
    [[nodiscard]] bool canUndo() const { return !m_undo.empty(); }
    [[nodiscard]] bool canRedo() const { return !m_redo.empty(); }

private:
    std::vector<Project> m_undo;
    std::vector<Project> m_redo;
    std::string m_lastWhat;
};

} // namespace tellwave
