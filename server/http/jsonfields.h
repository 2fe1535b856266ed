#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tellwave::server {

/// A request's JSON object with typed, bounded reads. Every read failure throws ApiError 400
/// with a message that names the field, so handlers check nothing by hand.
class JsonFields {
public:
    /// An empty body counts as {}; anything but an object is refused.
    explicit JsonFields(const std::string& body);
    explicit JsonFields(nlohmann::json object);

    /// The text, trimmed when asked, at most maxChars code points. Missing or empty: refused.
    [[nodiscard]] std::string requiredText(const char* name, std::size_t maxChars,
                                           bool trim = true) const;
    /// Missing or null gives an empty text.
    [[nodiscard]] std::string optionalText(const char* name, std::size_t maxChars,
                                           bool trim = true) const;
    [[nodiscard]] std::int64_t optionalInteger(const char* name, std::int64_t fallback) const;
    [[nodiscard]] bool optionalBool(const char* name, bool fallback) const;
    [[nodiscard]] const nlohmann::json* find(const char* name) const;
    [[nodiscard]] JsonFields object(const char* name) const;

    [[nodiscard]] const nlohmann::json& json() const { return m_object; }

private:
    nlohmann::json m_object;
};

/// Code points in valid UTF-8 text (what the client's length limits count, near enough).
[[nodiscard]] std::size_t codePoints(const std::string& text);

} // namespace tellwave::server
