/*
 * Colours each line's bracketed directions by asking the shared direction rules for their spans
 * and painting every span in one fixed colour.
 */
#include "scripts/directionhighlighter.h"

#include "library/editorrules.h"

#include <string_view>

namespace tellwave {

DirectionHighlighter::DirectionHighlighter(QObject* parent)
    : QSyntaxHighlighter(parent)
    , m_amber(0xF5, 0xA5, 0x24)
{}

void DirectionHighlighter::highlightBlock(const QString& text)
{
    // A view over the block's UTF-16 units, so each span's offsets are the character positions
    // that setFormat takes.
    const std::u16string_view line(reinterpret_cast<const char16_t*>(text.utf16()),
                                   static_cast<std::size_t>(text.size()));
    for (const DirectionSpan& span : directionSpans(line)) {
        setFormat(static_cast<int>(span.start), static_cast<int>(span.end - span.start), m_amber);
    }
}

} // namespace tellwave
