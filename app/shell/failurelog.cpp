#include "shell/failurelog.h"

#include <utility>

namespace tellwave {

namespace {

// Enough to tell what went wrong; a screen stuck in a failing loop must not grow this forever.
constexpr std::size_t kKept = 50;

} // namespace

FailureLog::FailureLog(Clock clock)
    : m_clock(std::move(clock))
{}

void FailureLog::record(std::string source, std::string message)
{
    RecordedFailure failure{std::move(source), std::move(message), m_clock()};
    if (m_failures.size() == kKept) {
        m_failures.erase(m_failures.begin());
    }
    m_failures.push_back(failure);
    if (m_reporter) {
        m_reporter(failure);
    }
}

void FailureLog::setReporter(Reporter reporter)
{
    m_reporter = std::move(reporter);
}

} // namespace tellwave
