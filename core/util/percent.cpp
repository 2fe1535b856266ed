/*
 * Decodes and encodes percent escapes in URL text: percentDecoded fails on any malformed escape,
 * percentDecodedLeniently keeps such text as it is, and percentEncoded escapes every byte outside
 * the unreserved set. escapeAt and hexDigitValue are shared by both decoders.
 */
#include "util/percent.h"

namespace tellwave {

namespace {

// The escape at text[at] ('%' and two digits) as a byte, or -1 when it is not one.
int escapeAt(std::string_view text, std::size_t at)
{
    // Both hex digits must be inside the text, so a trailing "%4" is not an escape.
    if (at + 2 >= text.size()) {
        return -1;
    }
    const int high = hexDigitValue(text[at + 1]);
    const int low = hexDigitValue(text[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

} // namespace

int hexDigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // One bad escape fails the whole text; decoded bytes may take any value, UTF-8 or not.
            const int byte = escapeAt(text, i);
            if (byte < 0) {
                return std::nullopt;
            }
            out.push_back(static_cast<char>(byte));
            // Skips the two hex digits the escape used.
            i += 2;
        } else {
            // An escaped "%2B" never reaches this line, so it stays '+' even when plusIsSpace is
            // set.
            out.push_back(plusIsSpace && c == '+' ? ' ' : c);
        }
    }
    return out;
}

std::string percentDecodedLeniently(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // A '%' that starts no escape is copied as it is: "100%" stays "100%".
            if (const int byte = escapeAt(text, i); byte >= 0) {
                out.push_back(static_cast<char>(byte));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

std::string percentEncoded(std::string_view text, bool spaceAsPlus)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                                (byte >= '0' && byte <= '9') || c == '-' || c == '_' || c == '.' ||
                                c == '~';
        if (unreserved) {
            out.push_back(c);
        } else if (spaceAsPlus && c == ' ') {
            out.push_back('+');
        } else {
            // Every other byte, each UTF-8 byte included, becomes two uppercase hex digits: "é"
            // gives "%C3%A9", and a space without spaceAsPlus gives "%20".
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
    }
    return out;
}

} // namespace tellwave
