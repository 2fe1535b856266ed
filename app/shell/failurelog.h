#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tellwave {

/// A failure the interface met, kept for the problem report that a later part sends.
struct RecordedFailure {
    /// "window" (uncaught error), "promise" (failed asynchronous work) or "screen".
    std::string source;
    std::string message;
    std::int64_t atMs = 0;

    bool operator==(const RecordedFailure&) const = default;
};

/// The global failure hooks' record for this process.
class FailureLog {
public:
    using Clock = std::function<std::int64_t()>;
    /// Told of each failure as it is recorded (the problem report, once it exists).
    using Reporter = std::function<void(const RecordedFailure&)>;

    explicit FailureLog(Clock clock);

    void record(std::string source, std::string message);
    void setReporter(Reporter reporter);
    [[nodiscard]] const std::vector<RecordedFailure>& failures() const { return m_failures; }

private:
    Clock m_clock;
    Reporter m_reporter;
    std::vector<RecordedFailure> m_failures;
};

} // namespace tellwave
