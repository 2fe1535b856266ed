/*
 * Works on UTF-16 offsets as the text field counts them. The starts found by paragraphStarts feed
 * currentParagraph, which maps a caret to a paragraph. Bracket typing and direction spans handle
 * bracketed directions, and the remaining functions word the save status and counts.
 */
#include "library/editorrules.h"

#include "util/format.h"

#include <algorithm>

namespace tellwave {

namespace {

bool isSpaceOrTab(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// The white space of script bodies; every member lies in the Basic Multilingual Plane.
bool isWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool isBlank(std::u16string_view line)
{
    // An empty line is blank too, since all_of holds on an empty range.
    return std::all_of(line.begin(), line.end(), isSpaceOrTab);
}

bool opensWithText(std::u16string_view line)
{
    const auto first = std::find_if_not(line.begin(), line.end(), isSpaceOrTab);
    // A line of only spaces and tabs does not open a paragraph, and neither does one whose first
    // other character is a no-break space.
    return first != line.end() && !isWhiteSpace(*first);
}

} // namespace

std::vector<std::size_t> paragraphStarts(std::u16string_view body)
{
    std::vector<std::size_t> starts;
    std::size_t lineStart = 0;
    std::size_t previousStart = 0;
    bool previousBlank = false;
    bool hasPrevious = false;
    // Using <= lets a body that ends in a line feed still visit its empty last line; an empty body
    // gives one empty line and no starts.
    while (lineStart <= body.size()) {
        const std::size_t feed = std::min(body.find(u'\n', lineStart), body.size());
        const std::u16string_view line = body.substr(lineStart, feed - lineStart);
        // A blank line only separates when a line feed comes before it as well.
        const bool afterBlank = hasPrevious && previousBlank && previousStart > 0;
        if ((lineStart == 0 || afterBlank) && opensWithText(line)) {
            starts.push_back(lineStart);
        }
        previousBlank = isBlank(line);
        previousStart = lineStart;
        hasPrevious = true;
        if (feed == body.size()) {
            break;
        }
        lineStart = feed + 1;
    }
    return starts;
}

std::size_t currentParagraph(const std::vector<std::size_t>& starts, std::size_t caret)
{
    const auto after = std::upper_bound(starts.begin(), starts.end(), caret);
    // upper_bound finds the first start after the caret; with starts {0, 3}, caret 3 gives 1 and
    // caret 2 gives 0.
    return after == starts.begin() ? 0 : static_cast<std::size_t>(after - starts.begin() - 1);
}

std::optional<TextEdit> typeBracket(std::u16string_view body, char16_t typed, std::size_t selStart,
                                    std::size_t selEnd)
{
    selEnd = std::min(selEnd, body.size());
    // Clamping keeps the substring in range, and a selection given end-first collapses to its end.
    selStart = std::min(selStart, selEnd);
    if (typed == u'[') {
        if (selStart == selEnd) {
            return TextEdit{selStart, selEnd, u"[]", selStart + 1};
        }
        std::u16string wrapped = u"[";
        wrapped.append(body.substr(selStart, selEnd - selStart));
        wrapped += u']';
        // The caret lands after the "]": wrapping [4, 9) inserts seven units, so it goes to 11.
        return TextEdit{selStart, selEnd, std::move(wrapped), selEnd + 2};
    }
    if (typed == u']' && selStart == selEnd && selEnd < body.size() && body[selEnd] == u']') {
        // An empty edit that only moves the caret past the "]" already there.
        return TextEdit{selStart, selStart, u"", selStart + 1};
    }
    return std::nullopt;
}

std::u16string singleLine(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        // Breaks are dropped rather than replaced by a space, so "a\nb" becomes "ab".
        if (c != u'\n' && c != u'\r' && c != 0x2028 && c != 0x2029) {
            out += c;
        }
    }
    return out;
}

std::vector<DirectionSpan> directionSpans(std::u16string_view line)
{
    std::vector<DirectionSpan> spans;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t open = line.find(u'[', pos);
        if (open == std::u16string_view::npos) {
            break;
        }
        const std::size_t close = line.find(u']', open + 1);
        // For "go [smile] now [wave" the spans are [3, 10) and [15, 20); the unclosed one runs to
        // the line's end and ends the loop.
        const std::size_t end = close == std::u16string_view::npos ? line.size() : close + 1;
        spans.push_back({open, end});
        pos = end;
    }
    return spans;
}

std::string saveStatus(const SaveState& state)
{
    // Checks run in order: unsaved changes first, then the signed-in sync, then a paired device.
    if (state.changed) {
        return "Saving…";
    }
    if (state.signedIn) {
        if (!state.syncQueued) {
            return "Saved · synced";
        }
        return state.syncOffline ? "Saved · will sync when online" : "Saved · syncing…";
    }
    if (state.chosenDeviceConnected) {
        return "Saved · synced";
    }
    if (state.waitingDevice) {
        return "Saved · syncs when " + *state.waitingDevice + " is back";
    }
    return "Saved on this computer";
}

std::string countedNoun(std::size_t count, std::string_view noun)
{
    // A count of 0 also takes the plural, as in "0 jump points".
    std::string text = formatCount(static_cast<std::int64_t>(count)) + " " + std::string(noun);
    if (count != 1) {
        text += 's';
    }
    return text;
}

} // namespace tellwave
