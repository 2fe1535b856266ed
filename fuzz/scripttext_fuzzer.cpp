// Any bytes as a script body: the text model must not crash and its results must keep their
// documented shape.
#include "text/scripttext.h"
#include "text/utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// Prints the broken rule and aborts, so libFuzzer keeps the input as a crash.
void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const tellwave::TokenizedScript script = tellwave::tokenizeScript(body);

    // expectedBegin is where the next paragraph must start. With 5 tokens, the paragraphs [0,3)
    // and [3,5) pass; a gap or an overlap between them fails.
    std::size_t expectedBegin = 0;
    for (std::size_t p = 0; p < script.paragraphs.size(); ++p) {
        const tellwave::TokenRange range = script.paragraphs[p];
        check(range.begin == expectedBegin, "paragraphs are consecutive slices of tokens");
        check(range.end > range.begin, "no paragraph is empty");
        check(range.end <= script.tokens.size(), "paragraph inside the token list");
        for (std::size_t i = range.begin; i < range.end; ++i) {
            check(script.tokens[i].p == p, "token p names its paragraph");
        }
        expectedBegin = range.end;
    }
    // Once the loop is done, expectedBegin equal to the token count means no tokens are left after
    // the last paragraph.
    check(expectedBegin == script.tokens.size(), "paragraphs cover every token");

    std::size_t words = 0;
    for (std::size_t i = 0; i < script.tokens.size(); ++i) {
        const tellwave::ScriptToken& token = script.tokens[i];
        check(token.i == i, "token i equals its position");
        check(!token.text.empty(), "no empty token");
        // front() is safe here because the empty check comes first.
        check(token.isDir == (token.text.front() == '['), "isDir means a leading [");
        check(tellwave::utf8::isValid(token.text), "token text is valid UTF-8");
        // Counts the tokens that are not directions, for comparison with scriptStats.
        words += token.isDir ? 0 : 1;
    }

    // scriptStats and splitParagraphs work from the raw body on their own; they must give the same
    // counts as the tokenizer.
    const tellwave::ScriptStats stats = tellwave::scriptStats(body);
    check(stats.words == words, "stats count the same words");
    check(stats.words + stats.directions == script.tokens.size(), "stats count every token");
    check(stats.paragraphs == script.paragraphs.size(), "stats count the same paragraphs");
    check(tellwave::splitParagraphs(body).size() == script.paragraphs.size(),
          "split and tokenise agree on paragraphs");

    const std::string plain = tellwave::plainText(body);
    check(tellwave::utf8::isValid(plain), "plain text is valid UTF-8");
    // Each of these lengths, 0 included, must give valid UTF-8.
    for (const std::size_t n : {0, 1, 4, 7}) {
        const std::string shortText = tellwave::excerpt(body, n);
        check(tellwave::utf8::isValid(shortText), "excerpt is valid UTF-8");
    }
    return 0;
}
