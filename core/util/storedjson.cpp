#include "util/storedjson.h"

#include <cmath>

namespace tellwave {

namespace {

// Measured on the text before parsing, so that an outsized value is never built at all.
bool nestsWithin(std::string_view text, std::size_t maxDepth)
{
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (inString) {
            if (c == '\\') {
                ++pos;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) {
                return false;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

} // namespace

std::optional<nlohmann::json> parseStoredJson(std::string_view text)
{
    if (!nestsWithin(text, kMaxStoredDepth)) {
        return std::nullopt;
    }
    nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

std::string textField(const nlohmann::json& record, std::string_view key)
{
    if (!record.is_object()) {
        return {};
    }
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::int64_t> wholeNumberField(const nlohmann::json& record, std::string_view key)
{
    if (!record.is_object()) {
        return std::nullopt;
    }
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number()) {
        return std::nullopt;
    }
    const double value = it->get<double>();
    if (!std::isfinite(value) || std::fabs(value) > 4.6e18) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

} // namespace tellwave
