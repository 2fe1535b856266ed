#include "http/jsonfields.h"

#include "http/apitypes.h"

namespace tellwave::server {
namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

std::size_t codePoints(const std::string& text)
{
    std::size_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

JsonFields::JsonFields(const std::string& body)
{
    if (body.empty()) {
        m_object = nlohmann::json::object();
        return;
    }
    m_object = nlohmann::json::parse(body, nullptr, false);
    if (m_object.is_discarded() || !m_object.is_object()) {
        throw ApiError(400, "Invalid JSON body");
    }
}

JsonFields::JsonFields(nlohmann::json object)
    : m_object(std::move(object))
{
    if (!m_object.is_object()) {
        throw ApiError(400, "Invalid JSON body");
    }
}

const nlohmann::json* JsonFields::find(const char* name) const
{
    auto found = m_object.find(name);
    if (found == m_object.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

std::string JsonFields::optionalText(const char* name, std::size_t maxChars, bool trim) const
{
    const nlohmann::json* value = find(name);
    if (!value) {
        return {};
    }
    if (!value->is_string()) {
        throw ApiError(400, std::string("Field ") + name + " must be text");
    }
    std::string text = value->get<std::string>();
    if (trim) {
        text = trimmed(text);
    }
    if (codePoints(text) > maxChars) {
        throw ApiError(400, std::string("Field ") + name + " is too long (at most " +
                                std::to_string(maxChars) + " characters)");
    }
    return text;
}

std::string JsonFields::requiredText(const char* name, std::size_t maxChars, bool trim) const
{
    std::string text = optionalText(name, maxChars, trim);
    if (text.empty()) {
        throw ApiError(400, std::string("Missing field: ") + name);
    }
    return text;
}

std::int64_t JsonFields::optionalInteger(const char* name, std::int64_t fallback) const
{
    const nlohmann::json* value = find(name);
    if (!value) {
        return fallback;
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    // Times come from JavaScript numbers: accept whole floats, refuse fractions and giants.
    if (value->is_number_float()) {
        const double number = value->get<double>();
        if (number >= -9.0e15 && number <= 9.0e15 &&
            number == static_cast<double>(static_cast<std::int64_t>(number))) {
            return static_cast<std::int64_t>(number);
        }
    }
    throw ApiError(400, std::string("Field ") + name + " must be a whole number");
}

bool JsonFields::optionalBool(const char* name, bool fallback) const
{
    const nlohmann::json* value = find(name);
    if (!value) {
        return fallback;
    }
    if (!value->is_boolean()) {
        throw ApiError(400, std::string("Field ") + name + " must be true or false");
    }
    return value->get<bool>();
}

JsonFields JsonFields::object(const char* name) const
{
    const nlohmann::json* value = find(name);
    if (!value || !value->is_object()) {
        throw ApiError(400, std::string("Missing field: ") + name);
    }
    return JsonFields(*value);
}

} // namespace tellwave::server
