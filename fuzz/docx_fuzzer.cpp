// Any bytes as a .docx upload: the import must fail with a message or give well-formed text,
// never crash or run away with memory.
#include "import/fileimport.h"
#include "text/utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = std::as_bytes(std::span(data, size));
    const tellwave::Result<tellwave::ImportResult> result =
        tellwave::importFile("upload.docx", "", bytes);
    if (result.ok()) {
        if (!tellwave::utf8::isValid(result.value().title) ||
            !tellwave::utf8::isValid(result.value().body)) {
            std::fprintf(stderr, "import gave ill-formed UTF-8\n");
            std::abort();
        }
    } else if (result.error().empty()) {
        std::fprintf(stderr, "failure without a message\n");
        std::abort();
    }
    return 0;
}
