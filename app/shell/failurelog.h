#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave {

/// A failure the interface met, as the window that met it reports it.
struct RecordedFailure {
    /// "window" (uncaught error), "promise" (failed asynchronous work) or "screen".
    std::string source;
    std::string message;
    std::int64_t atMs = 0;

    bool operator==(const RecordedFailure&) const = default;
};

/// The process's record of what went wrong in its windows: real failures, which the windows
/// also report to the account service, and warnings (the QML engine's), which stay here and in
/// the developer's log.
class FailureLog {
public:
    using Clock = std::function<std::int64_t()>;
    /// Told of each failure as it is recorded.
    using Reporter = std::function<void(const RecordedFailure&)>;

    explicit FailureLog(Clock clock);

    void record(std::string source, std::string message);
    void warn(std::string message);
    void setReporter(Reporter reporter);
    [[nodiscard]] const std::vector<RecordedFailure>& failures() const { return m_failures; }
    [[nodiscard]] const std::vector<std::string>& warnings() const { return m_warnings; }

private:
    Clock m_clock;
    Reporter m_reporter;
    std::vector<RecordedFailure> m_failures;
    std::vector<std::string> m_warnings;
};

/// Whether a message of the QML engine is a script error nobody caught (a thrown `Error`,
/// `TypeError`, …) rather than a warning about a binding or a component.
[[nodiscard]] bool isUncaughtScriptError(std::string_view description);

} // namespace tellwave
