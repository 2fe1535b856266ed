// Any text as a stored studio record (a take, a file or an edit): it reads as a record or as
// nothing, and a record read once reads back the same after it is written.
#include "studio/studiorecords.h"
#include "util/storedjson.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

template <typename Record, typename Read, typename Write>
void roundTrip(const nlohmann::json& value, Read read, Write write, const char* what)
{
    const std::optional<Record> record = read(value);
    if (!record) {
        return;
    }
    const auto again = tellwave::parseStoredJson(write(*record).dump());
    if (!again || read(*again) != record) {
        std::fprintf(stderr, "a %s read once does not read back the same\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<nlohmann::json> value = tellwave::parseStoredJson(text);
    if (!value) {
        return 0;
    }
    roundTrip<tellwave::Take>(*value, tellwave::takeFromJson, tellwave::takeToJson, "take");
    roundTrip<tellwave::Project>(*value, tellwave::projectFromJson, tellwave::projectToJson,
                                 "edit");
    roundTrip<tellwave::StoredFile>(*value, tellwave::storedFileFromJson,
                                    tellwave::storedFileToJson, "file record");
    (void)tellwave::timelineFromJson(*value);
    return 0;
}
