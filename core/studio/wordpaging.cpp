#include "studio/wordpaging.h"

#include "text/utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace tellwave {

namespace {

constexpr std::size_t kVoicePageWords = 7;
constexpr std::size_t kVoicePageCharacters = 42;

constexpr double kWordWeight = 2;
constexpr double kSentenceWeight = 4;
constexpr double kClauseWeight = 2;

constexpr std::array<std::string_view, 4> kClosingMarks = {"\"", "\u2019", "\u201D", ")"};
constexpr std::array<std::string_view, 4> kSentenceEnds = {".", "?", "!", "\u2026"};
constexpr std::array<std::string_view, 5> kClauseEnds = {",", ";", ":", "\u2014", "\u2013"};

template <std::size_t N>
std::string_view withoutEnding(std::string_view word, const std::array<std::string_view, N>& ends)
{
    for (const std::string_view end : ends) {
        if (word.ends_with(end)) {
            return word.substr(0, word.size() - end.size());
        }
    }
    return {};
}

template <std::size_t N>
bool endsWithOneOf(std::string_view word, const std::array<std::string_view, N>& ends)
{
    return std::any_of(ends.begin(), ends.end(),
                       [word](std::string_view end) { return word.ends_with(end); });
}

bool endsSentence(std::string_view word)
{
    if (endsWithOneOf(word, kSentenceEnds)) {
        return true;
    }
    const std::string_view unclosed = withoutEnding(word, kClosingMarks);
    return !unclosed.empty() && endsWithOneOf(unclosed, kSentenceEnds);
}

double lettersAndDigits(std::string_view word)
{
    double count = 0;
    std::int32_t pos = 0;
    const auto size = static_cast<std::int32_t>(word.size());
    const char* bytes = word.data();
    while (pos < size) {
        UChar32 c = 0;
        U8_NEXT(bytes, pos, size, c);
        if (c >= 0 && u_isalnum(c)) {
            ++count;
        }
    }
    return count;
}

double weightOf(std::string_view word)
{
    double weight = lettersAndDigits(word) + kWordWeight;
    if (endsSentence(word)) {
        weight += kSentenceWeight;
    } else if (endsWithOneOf(word, kClauseEnds)) {
        weight += kClauseWeight;
    }
    return weight;
}

std::vector<std::string> splitAtWhiteSpace(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t pos = 0;
    std::size_t start = 0;
    while (pos < text.size()) {
        const std::size_t space = utf8::whitespaceLength(text, pos);
        if (space == 0) {
            pos += std::max<std::size_t>(
                1, utf8::sequenceLength(static_cast<unsigned char>(text[pos])));
            pos = std::min(pos, text.size());
            continue;
        }
        if (pos > start) {
            words.emplace_back(text.substr(start, pos - start));
        }
        pos += space;
        start = pos;
    }
    if (pos > start) {
        words.emplace_back(text.substr(start, pos - start));
    }
    return words;
}

} // namespace

std::vector<TimedWord> timeWordsByWeight(std::string_view text, double start, double end)
{
    std::vector<TimedWord> timed;
    // A stretch too long to be a number of seconds (stored values near the largest double) would
    // give words times that are not numbers.
    if (!(end > start) || !std::isfinite(end - start)) {
        return timed;
    }
    const std::string valid = utf8::isValid(text) ? std::string(text) : utf8::repaired(text);
    std::vector<std::string> words = splitAtWhiteSpace(valid);
    if (words.empty()) {
        return timed;
    }
    std::vector<double> weights;
    weights.reserve(words.size());
    double total = 0;
    for (const std::string& word : words) {
        weights.push_back(weightOf(word));
        total += weights.back();
    }
    const double span = end - start;
    double before = 0;
    timed.reserve(words.size());
    for (std::size_t k = 0; k < words.size(); ++k) {
        const double after = before + weights[k];
        timed.push_back(
            {std::move(words[k]), start + span * before / total, start + span * after / total});
        before = after;
    }
    return timed;
}

std::vector<std::vector<TimedWord>> pageWords(std::span<const TimedWord> words,
                                              std::size_t maxWords, std::size_t maxCharacters)
{
    std::vector<std::vector<TimedWord>> pages;
    std::vector<TimedWord> page;
    std::size_t characters = 0;
    const auto close = [&] {
        if (!page.empty()) {
            pages.push_back(std::move(page));
            page.clear();
            characters = 0;
        }
    };
    for (const TimedWord& word : words) {
        const std::size_t length = characterCount(word.text);
        if (!page.empty() && (page.size() >= maxWords || characters + length > maxCharacters)) {
            close();
        }
        page.push_back(word);
        characters += length + 1;
        if (endsSentence(word.text)) {
            close();
        }
    }
    close();
    return pages;
}

std::vector<Caption> voiceCaptions(std::span<const VoiceOver> lines)
{
    std::vector<const VoiceOver*> ordered;
    ordered.reserve(lines.size());
    for (const VoiceOver& line : lines) {
        ordered.push_back(&line);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const VoiceOver* a, const VoiceOver* b) { return a->start < b->start; });
    std::vector<Caption> captions;
    for (const VoiceOver* line : ordered) {
        const std::vector<TimedWord> words =
            timeWordsByWeight(line->text, line->start, line->start + line->length);
        for (const std::vector<TimedWord>& page :
             pageWords(words, kVoicePageWords, kVoicePageCharacters)) {
            Caption caption{page.front().start, page.back().end, {}};
            if (!(caption.end > caption.start)) {
                continue; // too short to tell from its start at this size of number: never shown
            }
            for (const TimedWord& word : page) {
                if (!caption.text.empty()) {
                    caption.text += ' ';
                }
                caption.text += word.text;
            }
            captions.push_back(std::move(caption));
        }
    }
    return captions;
}

} // namespace tellwave
