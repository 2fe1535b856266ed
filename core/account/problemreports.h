#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tellwave {

/// Different problems a window reports between two loads of its page.
inline constexpr std::size_t kReportsPerLoad = 10;
inline constexpr std::size_t kReportMessageCharacters = 500;
inline constexpr std::size_t kReportStackCharacters = 4000;

/// Which problems a window still reports: each message and source once, and no more than
/// kReportsPerLoad different ones until the page loads again.
class ProblemReportGate {
public:
    /// True when this one is to be sent; it is then remembered.
    [[nodiscard]] bool admit(std::string_view message, std::string_view source);
    /// The page loaded again.
    void reset() { m_keys.clear(); }
    [[nodiscard]] std::size_t admitted() const { return m_keys.size(); }

private:
    std::set<std::string, std::less<>> m_keys;
};

/// The body of `/api/report`: "[source] message" cut to 500 characters, the stack (when there
/// is one) cut to 4000.
[[nodiscard]] nlohmann::json problemReportBody(std::string_view source, std::string_view message,
                                               const std::optional<std::string>& stack,
                                               std::string_view path);

/// `text` with every occurrence of `secret` replaced, so a token that found its way into an
/// error's text is not sent on.
[[nodiscard]] std::string withoutSecret(std::string text, std::string_view secret);

} // namespace tellwave
