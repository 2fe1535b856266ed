#include "shell/failurelog.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tellwave {

namespace {

// Enough to tell what went wrong; a screen stuck in a failing loop must not grow this forever.
constexpr std::size_t kKept = 50;

template <typename T> void keep(std::vector<T>& list, T item)
{
    if (list.size() == kKept) {
        list.erase(list.begin());
    }
    list.push_back(std::move(item));
}

} // namespace

FailureLog::FailureLog(Clock clock)
    : m_clock(std::move(clock))
{}

void FailureLog::record(std::string source, std::string message)
{
    RecordedFailure failure{std::move(source), std::move(message), m_clock()};
    keep(m_failures, failure);
    if (m_reporter) {
        m_reporter(failure);
    }
}

void FailureLog::warn(std::string message)
{
    keep(m_warnings, std::move(message));
}

void FailureLog::setReporter(Reporter reporter)
{
    m_reporter = std::move(reporter);
}

bool isUncaughtScriptError(std::string_view description)
{
    // The engine words an exception that left a handler or a binding as the error's own
    // "Name: message"; its warnings about bindings and components are worded otherwise.
    static constexpr std::array<std::string_view, 8> kNames = {
        "Error",       "EvalError", "RangeError", "ReferenceError",
        "SyntaxError", "TypeError", "URIError",   "AggregateError"};
    return std::ranges::any_of(kNames, [description](std::string_view name) {
        return description.starts_with(name) && description.size() > name.size() &&
               description[name.size()] == ':';
    });
}

} // namespace tellwave
