#include "import/markupconverter.h"

#include "import/importtext.h"
#include "text/internal/scanner.h"
#include "text/utf8.h"

#include <gumbo.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace tellwave {

namespace {

using text_internal::trimmed;

bool isBlock(const GumboNode* node)
{
    if (node->type != GUMBO_NODE_ELEMENT) {
        return false;
    }
    switch (node->v.element.tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_DIV:
        return true;
    default:
        return false;
    }
}

// Styles and scripts are not part of what the user copied.
bool isHidden(const GumboNode* node)
{
    if (node->type == GUMBO_NODE_TEMPLATE) {
        return true;
    }
    if (node->type != GUMBO_NODE_ELEMENT) {
        return false;
    }
    const GumboTag tag = node->v.element.tag;
    return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_HEAD;
}

const GumboVector* childrenOf(const GumboNode* node)
{
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
        return &node->v.element.children;
    }
    if (node->type == GUMBO_NODE_DOCUMENT) {
        return &node->v.document.children;
    }
    return nullptr;
}

const GumboNode* childAt(const GumboVector* children, unsigned int k)
{
    return static_cast<const GumboNode*>(children->data[k]);
}

// Every node below `root` in document order, without recursion.
template <typename Visit> void forEachDescendant(const GumboNode* root, Visit&& visit)
{
    std::vector<const GumboNode*> stack;
    const auto pushChildren = [&](const GumboNode* node) {
        if (const GumboVector* children = childrenOf(node)) {
            for (unsigned int k = children->length; k > 0; --k) {
                stack.push_back(childAt(children, k - 1));
            }
        }
    };
    pushChildren(root);
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (visit(node)) {
            pushChildren(node);
        }
    }
}

// The text a node holds, as the page would give it; a line break counts as a space.
std::string textContent(const GumboNode* root)
{
    std::string text;
    forEachDescendant(root, [&](const GumboNode* node) {
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            text.append(node->v.text.text);
            return false;
        case GUMBO_NODE_ELEMENT:
            if (node->v.element.tag == GUMBO_TAG_BR) {
                text.push_back(' ');
            }
            return !isHidden(node);
        default:
            return false;
        }
    });
    return text;
}

std::string collapsedWhiteSpace(std::string_view text)
{
    std::string out;
    bool inSpace = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t ws = utf8::whitespaceLength(text, pos);
        if (ws != 0) {
            inSpace = true;
            pos += ws;
            continue;
        }
        if (inSpace && !out.empty()) {
            out.push_back(' ');
        }
        inSpace = false;
        out.push_back(text[pos++]);
    }
    return out;
}

// Cuts at a line feed, any white space and another line feed.
void appendBlankLinePieces(std::string_view text, std::vector<std::string>& paragraphs)
{
    std::size_t pieceStart = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] != '\n') {
            ++pos;
            continue;
        }
        std::size_t lastLineFeed = pos;
        std::size_t scan = pos + 1;
        while (scan < text.size()) {
            const std::size_t ws = utf8::whitespaceLength(text, scan);
            if (ws == 0) {
                break;
            }
            if (text[scan] == '\n') {
                lastLineFeed = scan;
            }
            scan += ws;
        }
        if (lastLineFeed != pos) {
            paragraphs.emplace_back(trimmed(text.substr(pieceStart, pos - pieceStart)));
            pieceStart = lastLineFeed + 1;
        }
        pos = scan;
    }
    paragraphs.emplace_back(trimmed(text.substr(pieceStart)));
}

// Deeper markup than any page a user copies from: the parser's work per tag grows with the
// depth, and freeing its tree recurses once per level.
constexpr std::size_t kMaxNestingDepth = 512;

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isNameCharacter(char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == ':' || c == '_';
}

std::string lowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Elements that never hold others, or whose end the parser supplies when a sibling starts:
// they do not deepen the tree.
bool leavesDepthAlone(std::string_view name)
{
    static const std::unordered_set<std::string_view> names = {
        "area",  "base",     "br",      "col",    "embed",    "hr",   "img",   "input", "link",
        "meta",  "param",    "source",  "track",  "wbr",      "p",    "li",    "dt",    "dd",
        "tr",    "td",       "th",      "option", "optgroup", "rp",   "rt",    "tbody", "thead",
        "tfoot", "colgroup", "caption", "html",   "head",     "body", "frame", "keygen"};
    return names.contains(name);
}

// Elements whose content is text up to their end tag, not markup.
bool holdsRawText(std::string_view name)
{
    return name == "script" || name == "style" || name == "textarea" || name == "title" ||
           name == "xmp" || name == "iframe" || name == "noembed" || name == "noframes" ||
           name == "noscript" || name == "plaintext";
}

// Where "</name" starts at or after `from`, in any case.
std::size_t findEndTag(std::string_view html, std::size_t from, std::string_view name)
{
    for (std::size_t pos = html.find("</", from); pos != std::string_view::npos;
         pos = html.find("</", pos + 2)) {
        if (lowerCase(html.substr(pos + 2, name.size())) == name) {
            return pos;
        }
    }
    return std::string_view::npos;
}

// The markup with every tag below kMaxNestingDepth left out (their text stays), so the parser's
// tree is never deeper than that. Returns nothing when the markup stays within the depth, so
// ordinary pastes reach the parser exactly as they came.
std::optional<std::string> withinNestingDepth(std::string_view html)
{
    std::string out;
    bool cutting = false;
    std::size_t depth = 0;
    std::size_t copied = 0; // html[copied…] is not yet in `out`
    std::size_t pos = 0;
    const auto leaveOut = [&](std::size_t begin, std::size_t end) {
        if (!cutting) {
            cutting = true;
            out.reserve(html.size());
        }
        out.append(html.substr(copied, begin - copied));
        copied = end;
    };
    while ((pos = html.find('<', pos)) != std::string_view::npos) {
        const std::size_t start = pos;
        if (html.substr(pos, 4) == "<!--") {
            const std::size_t close = html.find("-->", pos + 4);
            pos = close == std::string_view::npos ? html.size() : close + 3;
            continue;
        }
        const bool closing = pos + 1 < html.size() && html[pos + 1] == '/';
        std::size_t nameStart = pos + (closing ? 2 : 1);
        // A tag's name starts with a letter; "<3" or "a < b" is text.
        if (nameStart >= html.size() || !isAsciiLetter(html[nameStart])) {
            if (nameStart < html.size() && (html[nameStart] == '!' || html[nameStart] == '?')) {
                const std::size_t close = html.find('>', nameStart);
                pos = close == std::string_view::npos ? html.size() : close + 1;
            } else {
                pos = nameStart;
            }
            continue;
        }
        std::size_t nameEnd = nameStart;
        while (nameEnd < html.size() && isNameCharacter(html[nameEnd])) {
            ++nameEnd;
        }
        const std::string name = lowerCase(html.substr(nameStart, nameEnd - nameStart));
        // The tag ends at the first '>' outside quoted attribute values.
        char quote = 0;
        pos = nameEnd;
        while (pos < html.size() && (quote != 0 || html[pos] != '>')) {
            if (quote != 0 && html[pos] == quote) {
                quote = 0;
            } else if (quote == 0 && (html[pos] == '"' || html[pos] == '\'')) {
                quote = html[pos];
            }
            ++pos;
        }
        const bool selfClosing = pos > nameEnd && html[pos - 1] == '/';
        pos = std::min(pos + 1, html.size());
        if (!closing && holdsRawText(name)) {
            const std::size_t endTag = findEndTag(html, pos, name);
            const std::size_t close =
                endTag == std::string_view::npos ? endTag : html.find('>', endTag);
            const std::size_t after = close == std::string_view::npos ? html.size() : close + 1;
            if (depth >= kMaxNestingDepth) {
                leaveOut(start, after);
            }
            pos = after;
            continue;
        }
        if (leavesDepthAlone(name) || (selfClosing && !closing)) {
            continue;
        }
        if (closing) {
            if (depth > kMaxNestingDepth) {
                leaveOut(start, pos);
            }
            depth -= depth > 0 ? 1 : 0;
        } else if (++depth > kMaxNestingDepth) {
            leaveOut(start, pos);
        }
    }
    if (!cutting) {
        return std::nullopt;
    }
    out.append(html.substr(copied));
    return out;
}

// Recording parse errors keeps a copy of the open-element stack per error, which makes deeply
// nested markup cost memory quadratic in its depth; the errors are of no use here.
GumboOptions parseOptions()
{
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    return options;
}

struct OutputDeleter {
    void operator()(GumboOutput* output) const
    {
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
};

} // namespace

std::string convertPastedMarkup(std::string_view html)
{
    std::string valid = utf8::repaired(html);
    if (std::optional<std::string> shallower = withinNestingDepth(valid)) {
        valid = std::move(*shallower);
    }
    const GumboOptions options = parseOptions();
    const std::unique_ptr<GumboOutput, OutputDeleter> output(
        gumbo_parse_with_options(&options, valid.data(), valid.size()));
    const GumboNode* body = nullptr;
    forEachDescendant(output->document, [&](const GumboNode* node) {
        if (body == nullptr && node->type == GUMBO_NODE_ELEMENT &&
            node->v.element.tag == GUMBO_TAG_BODY) {
            body = node;
        }
        return body == nullptr && node->type != GUMBO_NODE_TEXT;
    });
    if (body == nullptr) {
        return {};
    }

    // Nodes with a block somewhere inside them: marked once by climbing from each block until
    // an ancestor already carries the mark, so the whole pass stays linear.
    std::unordered_set<const GumboNode*> holdsBlock;
    forEachDescendant(body, [&](const GumboNode* node) {
        if (isBlock(node)) {
            for (const GumboNode* up = node->parent; up != nullptr; up = up->parent) {
                if (!holdsBlock.insert(up).second || up == body) {
                    break;
                }
            }
        }
        return !isHidden(node);
    });

    std::vector<std::string> paragraphs;
    if (!holdsBlock.contains(body)) {
        appendBlankLinePieces(textContent(body), paragraphs);
    } else {
        forEachDescendant(body, [&](const GumboNode* node) {
            if (node->type != GUMBO_NODE_ELEMENT || isHidden(node)) {
                return false;
            }
            if (isBlock(node) && !holdsBlock.contains(node)) {
                paragraphs.push_back(collapsedWhiteSpace(textContent(node)));
                return false;
            }
            return true;
        });
    }

    std::string joined;
    for (const std::string& paragraph : paragraphs) {
        if (paragraph.empty()) {
            continue;
        }
        if (!joined.empty()) {
            joined.append("\n\n");
        }
        joined.append(paragraph);
    }
    return normaliseText(joined);
}

} // namespace tellwave
