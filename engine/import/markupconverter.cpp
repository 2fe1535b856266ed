#include "import/markupconverter.h"

#include "import/importtext.h"
#include "text/internal/scanner.h"
#include "text/utf8.h"

#include <gumbo.h>

#include <memory>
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
    const std::string valid = utf8::repaired(html);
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
