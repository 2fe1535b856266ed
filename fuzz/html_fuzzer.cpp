// Any bytes as pasted HTML: the conversion must give normalised, well-formed text.
#include "import/importtext.h"
#include "import/markupconverter.h"
#include "text/utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const std::string text = tellwave::convertPastedMarkup(html);
    if (!tellwave::utf8::isValid(text) || tellwave::normaliseText(text) != text) {
        std::fprintf(stderr, "converted text is not normalised UTF-8\n");
        std::abort();
    }
    return 0;
}
