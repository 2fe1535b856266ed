/*
 * Lays out a tokenized script in the prompter column once, so scrolling only reads the result.
 * prompterFrame places the column and reading line in a display. The constructor walks paragraphs
 * and tokens, putting each token as a piece on the current line, wrapping when it would pass the
 * column width, and breaking words wider than the column between UTF-8 characters. It records each
 * token's first piece and paragraph, each line's first piece and top, and each paragraph's top,
 * which piecesOfLines, lineAt and scrollTarget look up.
 */
#include "prompter/prompterlayout.h"

#include "text/utf8.h"

#include <algorithm>
#include <cmath>

namespace tellwave {

namespace {

constexpr double kReadingLine = 0.34;

} // namespace

PrompterFrame prompterFrame(const PrompterLook& look, double width, double height)
{
    PrompterFrame frame;
    frame.readingLineY = height * kReadingLine;
    // Example: width 1000 and widthPct 80 give a margin of 100; insets of 110 win, so the column
    // runs from 110 to 890.
    const double margin = (100.0 - look.widthPct) / 200.0 * width;
    frame.columnLeft = std::max(look.insetLeft, margin);
    // The outer max keeps columnWidth() at zero or more on displays narrower than both insets
    // together.
    frame.columnRight = std::max(frame.columnLeft, width - std::max(look.insetRight, margin));
    frame.columnTop = frame.readingLineY - look.lineHeight / 2;
    return frame;
}

PrompterLayout::PrompterLayout(const TokenizedScript& script, const PrompterLook& look,
                               double columnWidth, const MeasureText& measure)
    : m_lineHeight(look.lineHeight)
{
    const std::vector<ScriptToken>& tokens = script.tokens;
    m_pieces.reserve(tokens.size());
    m_firstPiece.resize(tokens.size());
    m_tokenParagraph.resize(tokens.size());
    m_paragraphTop.reserve(script.paragraphs.size());
    // Indexed by the token's isDir flag (false 0, true 1), so each style gets its own space width,
    // measured once.
    const double spaceWidth[2] = {measure(" ", false), measure(" ", true)};

    double y = 0;
    std::size_t line = 0;
    // y is the top of the next paragraph and line the running visual-line index; each paragraph
    // records a first line even when it has no tokens.
    for (std::size_t p = 0; p < script.paragraphs.size(); ++p) {
        m_paragraphTop.push_back(y);
        double x = 0;
        double lineY = y;
        m_lineFirstPiece.push_back(m_pieces.size());
        m_lineTop.push_back(lineY);
        // Recording the next piece index and the new top together keeps m_lineFirstPiece and
        // m_lineTop the same length, one entry per visual line.
        auto newLine = [&] {
            x = 0;
            lineY += m_lineHeight;
            ++line;
            m_lineFirstPiece.push_back(m_pieces.size());
            m_lineTop.push_back(lineY);
        };
        const TokenRange range = script.paragraphs[p];
        for (std::size_t t = range.begin; t < range.end; ++t) {
            const ScriptToken& token = tokens[t];
            m_tokenParagraph[t] = p;
            m_firstPiece[t] = m_pieces.size();
            const double width = measure(token.text, token.isDir);
            // The x > 0 test keeps a token that starts a line on that line even when it is too
            // wide, so no line is left without a piece.
            if (x > 0 && x + width > columnWidth) {
                newLine();
            }
            if (width <= columnWidth) {
                m_pieces.push_back({t, 0, token.text.size(), x, lineY, line});
                x += width + spaceWidth[token.isDir];
                continue;
            }
            // Too wide for any line: break between characters, each piece as wide as fits.
            std::size_t begin = 0;
            double pieceWidth = 0;
            std::size_t at = 0;
            const std::string_view text = token.text;
            // Each character is measured alone; a piece is pushed and a new line begun when the
            // next character would overflow. The at > begin test puts at least one character in
            // each piece, even one wider than the column. The sequence length is clamped to the
            // bytes left, so a cut-off UTF-8 sequence stays inside the text. The last piece stays
            // open, and x continues after it for the next token.
            while (at < text.size()) {
                const std::size_t length = std::min(
                    utf8::sequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
                const double charWidth = measure(text.substr(at, length), token.isDir);
                if (at > begin && pieceWidth + charWidth > columnWidth) {
                    m_pieces.push_back({t, begin, at - begin, 0, lineY, line});
                    newLine();
                    begin = at;
                    pieceWidth = 0;
                }
                pieceWidth += charWidth;
                at += length;
            }
            m_pieces.push_back({t, begin, text.size() - begin, 0, lineY, line});
            x = pieceWidth + spaceWidth[token.isDir];
        }
        // The next paragraph starts below this one's last line plus paraGap, and line is bumped
        // because that paragraph's first line is a new visual line.
        y = lineY + m_lineHeight + look.paraGap;
        ++line;
    }
    m_height = y;
}

std::pair<std::size_t, std::size_t> PrompterLayout::piecesOfLines(std::size_t first,
                                                                  std::size_t last) const
{
    // last is clamped to lineCount, and an empty or reversed range gives {0, 0}; the end piece is
    // the next line's first piece, or the piece count after the last line.
    last = std::min(last, lineCount());
    if (first >= last) {
        return {0, 0};
    }
    const std::size_t end = last < lineCount() ? m_lineFirstPiece[last] : m_pieces.size();
    return {m_lineFirstPiece[first], end};
}

std::size_t PrompterLayout::lineAt(double y) const
{
    const auto after = std::upper_bound(m_lineTop.begin(), m_lineTop.end(), y - m_lineHeight);
    return static_cast<std::size_t>(after - m_lineTop.begin());
}

double PrompterLayout::scrollTarget(std::size_t cursor) const
{
    const std::size_t count = tokenCount();
    // An empty script or a non-positive pitch gives 0, which also keeps the division below off a
    // zero pitch.
    if (count == 0 || m_lineHeight <= 0) {
        return 0;
    }
    const std::size_t token = std::min(cursor, count - 1);
    const double paragraphTop = m_paragraphTop[m_tokenParagraph[token]];
    const double line = std::round((m_pieces[m_firstPiece[token]].y - paragraphTop) / m_lineHeight);
    double target = paragraphTop + line * m_lineHeight;
    if (cursor >= count - 1) {
        target += m_lineHeight;
    }
    return target;
}

} // namespace tellwave
