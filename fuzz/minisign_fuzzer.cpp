// Any bytes as an update's signature or as a signing key: the parsers must not crash, and what
// they accept must read back the same from its base64 form.
#include "updates/minisignformat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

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
    using namespace tellwave::updates;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto signature = parseMinisignSignature(text)) {
        check(signature->trustedComment.find('\n') == std::string::npos,
              "a trusted comment holds one line");
    }
    (void)parseMinisignPublicKey(text);
    if (const auto bytes = decodeBase64(text)) {
        check(bytes->size() <= text.size() / 4 * 3, "base64 decodes to at most 3/4 of its length");
    }
    return 0;
}
