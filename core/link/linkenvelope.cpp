/*
 * Reads and builds the routing layer of link messages. readEnvelope checks the type, from, mid and
 * to fields through textField, which tells an absent field from one of the wrong kind, so optional
 * fields may be missing but never malformed. newMessageId joins two base-36 numbers into one id.
 */
#include "link/linkenvelope.h"

#include "util/storedjson.h"

#include <algorithm>

namespace tellwave {

namespace {

enum class Field { absent, text, other };

// Returns absent, text or other. Only on text is value set, and it views the message's own string,
// so the message must outlive it.
Field textField(const nlohmann::json& message, std::string_view key, std::string_view& value)
{
    const auto it = message.find(key);
    if (it == message.end()) {
        return Field::absent;
    }
    if (!it->is_string()) {
        return Field::other;
    }
    value = it->get_ref<const std::string&>();
    return Field::text;
}

// Digits come out least significant first, and only the appended part is reversed: 71 gives 'z'
// then '1', stored as "1z".
void appendBase36(std::string& out, std::uint64_t value)
{
    constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    const std::size_t start = out.size();
    do {
        out.push_back(kDigits[value % 36]);
        value /= 36;
    } while (value != 0);
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}

} // namespace

std::optional<LinkEnvelope> readEnvelope(const nlohmann::json& message)
{
    if (!message.is_object()) {
        return std::nullopt;
    }
    LinkEnvelope envelope;
    if (textField(message, "type", envelope.type) != Field::text || envelope.type.empty() ||
        textField(message, "from", envelope.from) != Field::text || envelope.from.empty()) {
        return std::nullopt;
    }
    std::string_view value;
    switch (textField(message, "mid", value)) {
    case Field::text:
        if (value.size() > kMaxMidLength) {
            return std::nullopt;
        }
        envelope.mid = value;
        break;
    case Field::other:
        return std::nullopt;
    case Field::absent:
        break;
    }
    // An empty to is accepted here; only its kind is checked.
    switch (textField(message, "to", value)) {
    case Field::text:
        envelope.to = value;
        break;
    case Field::other:
        return std::nullopt;
    case Field::absent:
        break;
    }
    return envelope;
}

std::optional<nlohmann::json> parseLinkText(std::string_view text)
{
    return parseStoredJson(text);
}

std::string newMessageId(std::uint64_t random, std::int64_t now)
{
    std::string id;
    // A 64-bit value takes at most 13 base-36 digits, so the two numbers fit in 26 characters.
    id.reserve(26);
    appendBase36(id, random);
    appendBase36(id, static_cast<std::uint64_t>(now));
    return id;
}

} // namespace tellwave
