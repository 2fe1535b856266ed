// Any text as a stored value: it reads as a value or as nothing (the fallback), the records
// built from it come out whole, and what the store would write back reads again.
#include "library/script.h"
#include "prompter/promptersettings.h"
#include "prompter/resumepoint.h"
#include "util/storedjson.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<nlohmann::json> value = tellwave::parseStoredJson(text);
    if (!value) {
        return 0;
    }
    for (const tellwave::Script& script : tellwave::scriptsFromJson(*value)) {
        (void)tellwave::scriptToJson(script, *value);
    }
    (void)tellwave::readSettings(*value);
    (void)tellwave::resumePointFromJson(*value);

    const std::string written =
        value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!tellwave::parseStoredJson(written)) {
        std::fprintf(stderr, "a value read from the store does not read again once written\n");
        std::abort();
    }
    return 0;
}
