/*
 * Parses minisign public key and signature files, or those files wrapped whole in base64, into
 * fixed-size byte arrays. Text is capped in size, optionally unwrapped from base64 by unwrapped,
 * split into lines by linesOf, and each base64 line is decoded by decodeBase64 and checked for its
 * exact byte length and algorithm bytes before copyInto slices it into fields. Any failure along
 * the way yields std::nullopt, never a partly filled result.
 */
#include "updates/minisignformat.h"

#include <algorithm>

namespace tellwave::updates {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";
// Far above any real key or signature file; these come from the network.
constexpr std::size_t kLongestFile = 8192;

// The standard base64 alphabet's value, 0 to 63; '=' and every other character give -1, so padding
// is only accepted where decodeBase64 strips it off the end.
int valueOf(char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// Strips only space, tab, CR and LF, and only at the two ends.
std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The file's lines without their line ends; an empty last line is dropped.
std::vector<std::string_view> linesOf(std::string_view text)
{
    // find gives npos when no '\n' is left, which min turns into the end of the text; only one
    // final line end is absorbed, so "a\n\n" yields "a" and an empty line.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // CRLF files give the same lines as LF files.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// Text that is itself base64 of a key or signature file (the form update services send).
std::optional<std::string> unwrapped(std::string_view text)
{
    // Text already in file form is used as it is; anything else must decode as base64 into text
    // that itself starts with the marker.
    if (text.starts_with(kUntrusted)) {
        return std::string(text);
    }
    const auto decoded = decodeBase64(trimmed(text));
    if (!decoded) {
        return std::nullopt;
    }
    std::string inner(decoded->begin(), decoded->end());
    if (!inner.starts_with(kUntrusted)) {
        return std::nullopt;
    }
    return inner;
}

template <std::size_t N>
void copyInto(std::array<std::uint8_t, N>& into, const std::vector<std::uint8_t>& from,
              std::size_t offset)
{
    // Precondition: from holds at least offset + N bytes; callers check the decoded size first.
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(offset), N, into.begin());
}

std::optional<MinisignPublicKey> keyFromLine(std::string_view line)
{
    const auto bytes = decodeBase64(trimmed(line));
    // 42 bytes are the two algorithm bytes, the 8-byte key id at offset 2 and the 32-byte key at
    // offset 10.
    if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
        return std::nullopt;
    }
    MinisignPublicKey key;
    copyInto(key.keyId, *bytes, 2);
    copyInto(key.key, *bytes, 10);
    return key;
}

} // namespace

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text)
{
    // Every base64 group is four characters; the cap allows twice the longest accepted file.
    if (text.empty() || text.size() % 4 != 0 || text.size() > kLongestFile * 2) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    // At most two '=' are padding; a third falls into the loop and fails in valueOf.
    while (padding < 2 && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const int value = valueOf(text[i]);
        if (value < 0) {
            return std::nullopt;
        }
        // Each character adds 6 bits and every fourth one emits 24 bits as three bytes: "TWFu" is
        // 19, 22, 5, 46, giving 0x4D616E, the bytes 'M', 'a', 'n'.
        group = (group << 6) | static_cast<std::uint32_t>(value);
        if (i % 4 == 3) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 16));
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
            bytes.push_back(static_cast<std::uint8_t>(group));
            group = 0;
        }
    }
    // Two characters hold 12 bits, the top 8 being the byte: "TQ==" gives 19 << 6 | 16 = 0x4D0, so
    // the byte is 0x4D and the low four bits must be zero.
    if (padding == 2) {
        if ((group & 0xf) != 0) {
            return std::nullopt; // bits past the last byte: not the canonical form
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 4));
    } else if (padding == 1) {
        if ((group & 0x3) != 0) {
            return std::nullopt;
        }
        // Three characters hold 18 bits: two bytes from the top 16, and the low two bits must be
        // zero.
        bytes.push_back(static_cast<std::uint8_t>(group >> 10));
        bytes.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return bytes;
}

std::optional<MinisignPublicKey> parseMinisignPublicKey(std::string_view text)
{
    if (text.size() > kLongestFile) {
        return std::nullopt;
    }
    // A lone base64 line of the key is tried before the file forms.
    if (auto bare = keyFromLine(text)) {
        return bare;
    }
    const auto file = unwrapped(trimmed(text));
    if (!file) {
        return std::nullopt;
    }
    const auto lines = linesOf(*file);
    // A key file is its comment line and one key line.
    if (lines.size() != 2) {
        return std::nullopt;
    }
    return keyFromLine(lines[1]);
}

std::optional<MinisignSignature> parseMinisignSignature(std::string_view text)
{
    if (text.size() > kLongestFile) {
        return std::nullopt;
    }
    const auto file = unwrapped(trimmed(text));
    if (!file) {
        return std::nullopt;
    }
    const auto lines = linesOf(*file);
    // A signature file is the comment line, the signature line, the comment line with the kTrusted
    // prefix, and the global signature line.
    if (lines.size() != 4 || !lines[2].starts_with(kTrusted)) {
        return std::nullopt;
    }
    const auto signature = decodeBase64(trimmed(lines[1]));
    const auto global = decodeBase64(trimmed(lines[3]));
    // 74 bytes are the two algorithm bytes, the 8-byte key id and the 64-byte signature; the
    // second byte 'd' or 'D' picks the legacy or prehashed form.
    if (!signature || signature->size() != 74 || !global || global->size() != 64 ||
        (*signature)[0] != 'E' || ((*signature)[1] != 'd' && (*signature)[1] != 'D')) {
        return std::nullopt;
    }
    MinisignSignature parsed;
    parsed.prehashed = (*signature)[1] == 'D';
    copyInto(parsed.keyId, *signature, 2);
    copyInto(parsed.signature, *signature, 10);
    // The comment is kept without its prefix.
    parsed.trustedComment = std::string(lines[2].substr(kTrusted.size()));
    copyInto(parsed.globalSignature, *global, 0);
    return parsed;
}

} // namespace tellwave::updates
