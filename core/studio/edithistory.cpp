#include "studio/edithistory.h"

#include <utility>

namespace tellwave {

void EditHistory::record(const Project& before, std::string_view what)
{
    m_redo.clear();
    if (!what.empty() && what == m_lastWhat && !m_undo.empty()) {
        return;
    }
    m_lastWhat = what;
    if (m_undo.size() == kMaxSteps) {
        m_undo.erase(m_undo.begin());
    }
    m_undo.push_back(before);
}

std::optional<Project> EditHistory::undo(const Project& current)
{
    if (m_undo.empty()) {
        return std::nullopt;
    }
    Project back = std::move(m_undo.back());
    m_undo.pop_back();
    m_redo.push_back(current);
    m_lastWhat.clear();
    return back;
}

std::optional<Project> EditHistory::redo(const Project& current)
{
    if (m_redo.empty()) {
        return std::nullopt;
    }
    Project forward = std::move(m_redo.back());
    m_redo.pop_back();
    m_undo.push_back(current);
    m_lastWhat.clear();
    return forward;
}

} // namespace tellwave
