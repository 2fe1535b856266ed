#pragma once

#include "prompter/prompterlook.h"
#include "text/scripttext.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace tellwave {

/// Width in pixels of `text` drawn in the look's font, italic for a direction.
using MeasureText = std::function<double(std::string_view text, bool direction)>;

/// Where the text column of a display of `width` × `height` lies.
struct PrompterFrame {
    double readingLineY = 0; ///< 34 % down
    double columnLeft = 0;
    double columnRight = 0; ///< right edge, from the left of the display
    double columnTop = 0;   ///< half a line above the reading line

    [[nodiscard]] double columnWidth() const { return columnRight - columnLeft; }
    bool operator==(const PrompterFrame&) const = default;
};

[[nodiscard]] PrompterFrame prompterFrame(const PrompterLook& look, double width, double height);

/// One run of a token on one visual line: the whole token, or a piece of a word too long for
/// the column.
struct TextPiece {
    std::size_t token = 0;
    std::size_t begin = 0; ///< bytes into the token's text
    std::size_t length = 0;
    double x = 0;         ///< from the column's left edge
    double y = 0;         ///< top of its line, from the column's top
    std::size_t line = 0; ///< visual line, counted through the whole script

    bool operator==(const TextPiece&) const = default;
};

/// A script laid out once for a column width and look. Moving the cursor only reads it.
class PrompterLayout {
public:
    PrompterLayout() = default;
    PrompterLayout(const TokenizedScript& script, const PrompterLook& look, double columnWidth,
                   const MeasureText& measure);

    [[nodiscard]] const std::vector<TextPiece>& pieces() const { return m_pieces; }
    /// Index of the token's first piece.
    [[nodiscard]] std::size_t firstPiece(std::size_t token) const { return m_firstPiece[token]; }
    [[nodiscard]] std::size_t lineCount() const { return m_lineFirstPiece.size(); }
    /// Top of visual line `line`, from the column's top.
    [[nodiscard]] double lineTop(std::size_t line) const { return m_lineTop[line]; }
    /// The pieces of lines [first, last), for drawing what is on screen.
    [[nodiscard]] std::pair<std::size_t, std::size_t> piecesOfLines(std::size_t first,
                                                                    std::size_t last) const;
    /// The first line whose bottom is below `y`.
    [[nodiscard]] std::size_t lineAt(double y) const;
    [[nodiscard]] double paragraphTop(std::size_t p) const { return m_paragraphTop[p]; }
    [[nodiscard]] double height() const { return m_height; }
    [[nodiscard]] double lineHeight() const { return m_lineHeight; }
    [[nodiscard]] std::size_t tokenCount() const { return m_firstPiece.size(); }

    /// How far the column moves up so that the cursor's line sits on the reading line: the
    /// token's line in its paragraph, rounded to whole pitches; one pitch more once the cursor
    /// is at or past the last token.
    [[nodiscard]] double scrollTarget(std::size_t cursor) const;

private:
    double m_lineHeight = 0;
    double m_height = 0;
    std::vector<TextPiece> m_pieces;
    std::vector<std::size_t> m_firstPiece;
    std::vector<std::size_t> m_tokenParagraph;
    std::vector<std::size_t> m_lineFirstPiece;
    std::vector<double> m_lineTop;
    std::vector<double> m_paragraphTop;
};

} // namespace tellwave
