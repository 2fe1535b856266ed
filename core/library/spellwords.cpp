#include "library/spellwords.h"

#include "library/editorrules.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace tellwave {

namespace {

enum class Kind { Space, Letter, Digit, Joiner, Other };

Kind kindOf(UChar32 c)
{
    const auto category = static_cast<std::uint32_t>(U_GET_GC_MASK(c));
    if ((category & (U_GC_L_MASK | U_GC_M_MASK)) != 0) {
        return Kind::Letter;
    }
    if ((category & U_GC_N_MASK) != 0) {
        return Kind::Digit;
    }
    // The byte order mark is cut at like a space everywhere else in a body.
    if (u_isUWhiteSpace(c) || c == 0xFEFF) {
        return Kind::Space;
    }
    if (c == u'\'' || c == 0x2019 || c == u'-' || c == 0x2010) {
        return Kind::Joiner;
    }
    return Kind::Other;
}

UChar32 next(std::u16string_view text, std::size_t& pos)
{
    const char16_t* units = text.data();
    UChar32 c = 0;
    U16_NEXT(units, pos, text.size(), c);
    return c;
}

bool isAsciiLower(char16_t c)
{
    return c >= u'a' && c <= u'z';
}

bool isHostCharacter(char16_t c)
{
    return isAsciiLower(c) || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
}

// A run of text between spaces that is a web or e-mail address (or a handle): its words are
// names, not spelling.
bool isAddress(std::u16string_view run)
{
    constexpr std::u16string_view kOpening = u"([{<\"'\u201C\u2018";
    constexpr std::u16string_view kClosing = u".,;:!?)]}>\"'\u201D\u2019";
    while (!run.empty() && kOpening.find(run.front()) != std::u16string_view::npos) {
        run.remove_prefix(1);
    }
    while (!run.empty() && kClosing.find(run.back()) != std::u16string_view::npos) {
        run.remove_suffix(1);
    }
    if (run.find(u'@') != std::u16string_view::npos ||
        run.find(u"://") != std::u16string_view::npos) {
        return true;
    }
    if (run.size() > 4 && (run[0] == u'w' || run[0] == u'W') &&
        (run[1] == u'w' || run[1] == u'W') && (run[2] == u'w' || run[2] == u'W') &&
        run[3] == u'.') {
        return true;
    }
    // A bare host ("tellwave.app/help"): labels of letters, digits and hyphens ending in a
    // short lower-case one, so that "e.g." and a sentence run on after its full stop stay words.
    const std::u16string_view host = run.substr(0, run.find(u'/'));
    const std::size_t lastDot = host.rfind(u'.');
    if (lastDot == std::u16string_view::npos) {
        return false;
    }
    const std::u16string_view last = host.substr(lastDot + 1);
    if (last.size() < 2 || last.size() > 6 ||
        !std::all_of(last.begin(), last.end(), isAsciiLower)) {
        return false;
    }
    std::size_t labelStart = 0;
    for (std::size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == u'.') {
            if (i == labelStart) {
                return false;
            }
            labelStart = i + 1;
        } else if (!isHostCharacter(host[i])) {
            return false;
        }
    }
    return true;
}

// Words that are looked up: not numbers or words with digits, not single letters, not
// abbreviations in capitals, even with a plural "s" or "'s" after them ("CDs", "NASA's").
bool isLookedUp(std::u16string_view word)
{
    std::size_t upper = 0;
    std::size_t lower = 0;
    std::size_t pos = 0;
    while (pos < word.size()) {
        const UChar32 c = next(word, pos);
        const Kind kind = kindOf(c);
        if (kind == Kind::Digit) {
            return false;
        }
        if (kind == Kind::Letter && (U_GET_GC_MASK(c) & U_GC_M_MASK) == 0) {
            ++(u_isupper(c) || u_istitle(c) ? upper : lower);
        }
    }
    if (upper + lower < 2) {
        return false;
    }
    const bool pluralOnly = lower == 1 && word.back() == u's';
    return upper < 2 || (lower > 0 && !pluralOnly);
}

// The words of a run of text between spaces.
void wordsOfRun(std::u16string_view line, std::size_t begin, std::size_t end,
                std::vector<SpellWord>& words)
{
    bool inWord = false;
    bool afterJoiner = false;
    std::size_t wordStart = 0;
    std::size_t wordEnd = 0;
    const auto finish = [&] {
        if (inWord && isLookedUp(line.substr(wordStart, wordEnd - wordStart))) {
            words.push_back({wordStart, wordEnd});
        }
        inWord = false;
        afterJoiner = false;
    };
    const std::u16string_view run = line.substr(0, end);
    std::size_t pos = begin;
    while (pos < end) {
        const std::size_t at = pos;
        const Kind kind = kindOf(next(run, pos));
        if (kind == Kind::Letter || kind == Kind::Digit) {
            if (!inWord) {
                inWord = true;
                wordStart = at;
            }
            wordEnd = pos;
            afterJoiner = false;
        } else if (kind == Kind::Joiner && inWord && !afterJoiner) {
            // Part of the word only when a letter follows: "don't", "well-known".
            afterJoiner = true;
        } else {
            finish();
        }
    }
    finish();
}

// The words of [begin, end), a stretch of the line outside directions.
void wordsOfStretch(std::u16string_view line, std::size_t begin, std::size_t end,
                    std::vector<SpellWord>& words)
{
    const std::u16string_view stretch = line.substr(0, end);
    std::size_t pos = begin;
    while (pos < end) {
        const std::size_t runStart = pos;
        std::size_t runEnd = pos;
        while (pos < end && kindOf(next(stretch, pos)) != Kind::Space) {
            runEnd = pos;
        }
        if (runEnd > runStart && !isAddress(line.substr(runStart, runEnd - runStart))) {
            wordsOfRun(line, runStart, runEnd, words);
        }
    }
}

} // namespace

std::vector<SpellWord> spellWords(std::u16string_view line)
{
    std::vector<SpellWord> words;
    std::size_t from = 0;
    for (const DirectionSpan& span : directionSpans(line)) {
        wordsOfStretch(line, from, span.start, words);
        from = span.end;
    }
    wordsOfStretch(line, from, line.size(), words);
    return words;
}

std::string spellDictionary(std::string_view language, std::string_view systemLocale)
{
    const auto is = [](std::string_view code, std::string_view region) {
        return code.size() >= 5 && (code[0] == 'e' || code[0] == 'E') &&
               (code[1] == 'n' || code[1] == 'N') && (code[2] == '-' || code[2] == '_') &&
               (code[3] == region[0] || code[3] == region[0] + ('a' - 'A')) &&
               (code[4] == region[1] || code[4] == region[1] + ('a' - 'A')) &&
               (code.size() == 5 || code[5] == '.' || code[5] == '@');
    };
    if (is(language, "GB")) {
        return "en_GB";
    }
    if (is(language, "US")) {
        return "en_US";
    }
    return is(systemLocale, "US") ? "en_US" : "en_GB";
}

} // namespace tellwave
