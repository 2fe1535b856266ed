#include "tracker/wordnormalization.h"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace tellwave {

namespace {

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// The root locale gives the default, locale-independent mapping (no Turkish dotless i), with the
// context-sensitive final sigma. Read-only once opened, so one map serves every thread.
const UCaseMap* rootCaseMap()
{
    static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* opened = ucasemap_open("", 0, &status);
        if (U_FAILURE(status)) {
            ucasemap_close(opened);
            opened = nullptr;
        }
        return std::unique_ptr<UCaseMap, CaseMapCloser>(opened);
    }();
    return map.get();
}

bool isAscii(std::string_view text) noexcept
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Lower-cases `word` into `out` (its whole size is the result).
void lowerCaseInto(std::string_view word, std::string& out)
{
    const UCaseMap* map = rootCaseMap();
    // ICU counts in int32_t; nothing that long is a heard or written word.
    const auto length = static_cast<int32_t>(std::min<std::size_t>(word.size(), INT32_MAX / 4));
    if (map != nullptr) {
        // Lower-casing grows UTF-8 by at most half again (two bytes become three); the retry
        // covers anything the estimate misses.
        out.resize(static_cast<std::size_t>(length) + static_cast<std::size_t>(length) / 2 + 4);
        for (int attempt = 0; attempt < 2; ++attempt) {
            UErrorCode status = U_ZERO_ERROR;
            const int32_t written = ucasemap_utf8ToLower(
                map, out.data(), static_cast<int32_t>(out.size()), word.data(), length, &status);
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                out.resize(static_cast<std::size_t>(written));
                continue;
            }
            if (U_SUCCESS(status)) {
                out.resize(static_cast<std::size_t>(written));
                return;
            }
            break;
        }
    }
    // Without case-mapping data, fall back to the simple one-to-one mapping.
    out.clear();
    int32_t pos = 0;
    while (pos < length) {
        UChar32 c = 0;
        U8_NEXT(word.data(), pos, length, c);
        if (c < 0) {
            continue;
        }
        c = u_tolower(c);
        char bytes[U8_MAX_LENGTH];
        int32_t size = 0;
        U8_APPEND_UNSAFE(bytes, size, c);
        out.append(bytes, static_cast<std::size_t>(size));
    }
}

// Keeps the letters and numbers of `text` in place. The apostrophes (’ and ') go with the rest
// of the punctuation.
void keepLettersAndNumbers(std::string& text)
{
    const auto length = static_cast<int32_t>(text.size());
    char* bytes = text.data();
    int32_t read = 0;
    std::size_t write = 0;
    while (read < length) {
        const int32_t start = read;
        UChar32 c = 0;
        U8_NEXT(bytes, read, length, c);
        if (c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) {
            for (int32_t k = start; k < read; ++k) {
                bytes[write++] = bytes[k];
            }
        }
    }
    text.resize(write);
}

} // namespace

std::string_view spokenForm(std::string_view folded) noexcept
{
    if (folded.empty() || folded.size() > 3 || folded.front() < '0' || folded.front() > '9') {
        return folded;
    }
    for (const SpokenNumber& number : spokenNumbers) {
        if (number.key == folded) {
            return number.word;
        }
    }
    return folded;
}

bool isHesitationWord(std::string_view normalized) noexcept
{
    return std::find(hesitationWords.begin(), hesitationWords.end(), normalized) !=
           hesitationWords.end();
}

void normalizeWordInto(std::string_view word, std::string& out)
{
    if (isAscii(word)) {
        // The common case, and the same result as the Unicode path for ASCII.
        out.clear();
        for (const char c : word) {
            if (c >= 'A' && c <= 'Z') {
                out.push_back(static_cast<char>(c - 'A' + 'a'));
            } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
                out.push_back(c);
            }
        }
    } else {
        lowerCaseInto(word, out);
        keepLettersAndNumbers(out);
    }
    const std::string_view spoken = spokenForm(out);
    if (spoken.data() != out.data()) {
        out.assign(spoken);
    }
}

std::string normalizeWord(std::string_view word)
{
    std::string out;
    normalizeWordInto(word, out);
    return out;
}

} // namespace tellwave
