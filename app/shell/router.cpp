#include "shell/router.h"

#include <utility>

namespace tellwave {

Router::Router(StartContextSource startContext)
    : m_startContext(std::move(startContext))
{}

const ResolvedRoute& Router::navigate(std::string_view address)
{
    m_current = resolveRoute(address, m_startContext());
    m_entries.push_back(formatLocation(m_current.location));
    m_ahead.clear();
    return m_current;
}

const ResolvedRoute& Router::replace(std::string_view address)
{
    m_current = resolveRoute(address, m_startContext());
    const std::string entry = formatLocation(m_current.location);
    if (m_entries.empty()) {
        m_entries.push_back(entry);
    } else {
        m_entries.back() = entry;
    }
    return m_current;
}

bool Router::back()
{
    if (m_entries.size() < 2) {
        return false;
    }
    m_ahead.push_back(std::move(m_entries.back()));
    m_entries.pop_back();
    m_current = resolveRoute(m_entries.back(), m_startContext());
    return true;
}

bool Router::forward()
{
    if (m_ahead.empty()) {
        return false;
    }
    m_entries.push_back(std::move(m_ahead.back()));
    m_ahead.pop_back();
    m_current = resolveRoute(m_entries.back(), m_startContext());
    return true;
}

std::string Router::currentAddress() const
{
    return formatLocation(m_current.location);
}

} // namespace tellwave
