#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Rules of the script editor. Offsets are in the editor's own units (UTF-16 code units, as the
// text field counts them), so the caret needs no conversion.
namespace tellwave {

/// Offsets where paragraphs begin: the start of the text, or just after a blank line (line feed,
/// spaces or tabs, line feed), when spaces or tabs and then a character that is not white space
/// follow on the same line. After several blank lines the start is after the last one.
[[nodiscard]] std::vector<std::size_t> paragraphStarts(std::u16string_view body);

/// Index of the last paragraph start at or before `caret`; 0 when there is none.
[[nodiscard]] std::size_t currentParagraph(const std::vector<std::size_t>& starts,
                                           std::size_t caret);

/// Replace [start, end) with `text` and put the caret at `caret`.
struct TextEdit {
    std::size_t start = 0;
    std::size_t end = 0;
    std::u16string text;
    std::size_t caret = 0;

    bool operator==(const TextEdit&) const = default;
};

/// What typing `typed` does to the body when it is a bracket: "[" inserts "[]" with the caret
/// inside, or wraps the selection [selStart, selEnd) and puts the caret after the "]"; "]" just
/// before a "]" steps over it. Nothing for other keys, which type as usual.
[[nodiscard]] std::optional<TextEdit> typeBracket(std::u16string_view body, char16_t typed,
                                                  std::size_t selStart, std::size_t selEnd);

/// The title field's text with its line breaks removed, as it is typed or pasted.
[[nodiscard]] std::u16string singleLine(std::u16string_view text);

/// Stretches [start, end) of one line that show as directions: from "[" to the next "]" on the
/// line, or to the line's end when it is not closed.
struct DirectionSpan {
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const DirectionSpan&) const = default;
};
[[nodiscard]] std::vector<DirectionSpan> directionSpans(std::u16string_view line);

/// What the editor knows when it words its save status.
struct SaveState {
    bool changed = false;
    bool signedIn = false;
    bool syncQueued = false;
    bool syncOffline = false;
    bool chosenDeviceConnected = false;
    /// The name of a paired device that is not connected, if there is one.
    std::optional<std::string> waitingDevice = std::nullopt;
};
[[nodiscard]] std::string saveStatus(const SaveState& state);

/// "1 jump point", "2 jump points": the count and the noun, with "s" unless the count is 1.
[[nodiscard]] std::string countedNoun(std::size_t count, std::string_view noun);

} // namespace tellwave
