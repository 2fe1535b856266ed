/*
 * Decides whether a heard word matches a script word by edit distance over code points. The UTF-8
 * overload decodes both words with appendCodePoints. The code-point overload picks an edit limit
 * from the shorter word's length and asks boundedEditDistance, which stops as soon as the limit
 * can no longer be met.
 */
#include "tracker/similarity.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <vector>

namespace tellwave {

namespace {

// Rows this long cover any real word without touching the heap.
constexpr std::size_t kStackRow = 128;

} // namespace

std::size_t boundedEditDistance(std::u32string_view a, std::u32string_view b, std::size_t limit)
{
    const std::size_t lengthA = a.size();
    const std::size_t lengthB = b.size();
    // The length difference is a lower bound on the distance. For example, lengths 3 and 7 with
    // limit 2 return 3 at once.
    if ((lengthA > lengthB ? lengthA - lengthB : lengthB - lengthA) > limit) {
        return limit + 1;
    }
    std::array<std::size_t, kStackRow> stackRow;
    std::vector<std::size_t> heapRow;
    std::size_t* row = stackRow.data();
    if (lengthB + 1 > kStackRow) {
        heapRow.resize(lengthB + 1);
        row = heapRow.data();
    }
    for (std::size_t j = 0; j <= lengthB; ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= lengthA; ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        std::size_t rowMin = i;
        for (std::size_t j = 1; j <= lengthB; ++j) {
            const std::size_t above = row[j];
            const std::size_t substitute = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({substitute, above + 1, row[j - 1] + 1});
            diagonal = above;
            rowMin = std::min(rowMin, row[j]);
        }
        // The minimum of a row never falls from one row to the next, so once every cell exceeds
        // the limit the final distance must too.
        if (rowMin > limit) {
            return limit + 1;
        }
    }
    return row[lengthB];
}

bool similarWords(std::u32string_view a, std::u32string_view b)
{
    if (a.empty() || b.empty()) {
        return false;
    }
    if (a == b) {
        return true;
    }
    const std::size_t shorter = std::min(a.size(), b.size());
    // For example, colour and color: the shorter has 5 code points, so the limit is 1; the
    // distance is 1, so they are similar. cat and cut have 3 and fall through to false.
    if (shorter >= 6) {
        return boundedEditDistance(a, b, 2) <= 2;
    }
    if (shorter >= 4) {
        return boundedEditDistance(a, b, 1) <= 1;
    }
    return false;
}

bool similarWords(std::string_view a, std::string_view b)
{
    std::u32string lettersA;
    std::u32string lettersB;
    appendCodePoints(a, lettersA);
    appendCodePoints(b, lettersB);
    return similarWords(std::u32string_view(lettersA), std::u32string_view(lettersB));
}

void appendCodePoints(std::string_view text, std::u32string& out)
{
    const auto length = static_cast<int32_t>(text.size());
    int32_t pos = 0;
    while (pos < length) {
        UChar32 c = 0;
        U8_NEXT(text.data(), pos, length, c);
        // U8_NEXT advances past ill-formed bytes and yields a negative value for them, which is
        // dropped.
        if (c >= 0) {
            out.push_back(static_cast<char32_t>(c));
        }
    }
}

} // namespace tellwave
