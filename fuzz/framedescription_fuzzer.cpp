// Any text as draw-frame's description and --size: refused with a message, or accepted only
// with every size within bounds and every choice one the drawing knows, so nothing huge is
// allocated from it.
#include "studio/framedescriptionjson.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::int64_t checkVisual(const tellwave::VisualRecord& visual)
{
    if (visual.isImage()) {
        return 0;
    }
    if (visual.width < 1 || visual.height < 1 || visual.width > tellwave::kMaxFrameSide ||
        visual.height > tellwave::kMaxFrameSide || visual.colour > 0xffffffU) {
        fail("a colour picture out of bounds was accepted");
    }
    return std::int64_t{visual.width} * visual.height;
}

bool oneOf(const std::string& value, std::initializer_list<std::string_view> choices)
{
    for (const std::string_view choice : choices) {
        if (value == choice) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = tellwave::frameDescriptionFromJson(text);
    if (!parsed) {
        if (parsed.error().empty() || parsed.error().find('\n') != std::string::npos) {
            fail("a refusal is not one line");
        }
    } else {
        const tellwave::FrameDescriptionRecord& record = parsed.value();
        std::int64_t pixels = record.main ? checkVisual(*record.main) : 0;
        if (record.bubble) {
            pixels += checkVisual(record.bubble->visual);
            if (!oneOf(record.bubble->corner, {"tl", "tr", "bl", "br"}) ||
                !oneOf(record.bubble->size, {"s", "m", "l"}) ||
                !oneOf(record.bubble->shape, {"circle", "rounded"})) {
                fail("a bubble choice the drawing doesn't know was accepted");
            }
        }
        if (record.overlays.size() > tellwave::kMaxOverlays) {
            fail("too many overlays were accepted");
        }
        for (const tellwave::OverlayRecord& overlay : record.overlays) {
            pixels += checkVisual(overlay.visual);
            if (!oneOf(overlay.layout, {"full", "pip"})) {
                fail("an overlay layout the drawing doesn't know was accepted");
            }
        }
        if (pixels > tellwave::kMaxColourPixels) {
            fail("colour pictures beyond the limit were accepted");
        }
        if (!oneOf(record.mainFit, {"cover", "contain"}) ||
            !oneOf(record.captionStyle, {"bar", "bold"})) {
            fail("a fit or caption style the drawing doesn't know was accepted");
        }
        if (record.caption && record.caption->size() > tellwave::kMaxCaptionBytes) {
            fail("an overlong caption was accepted");
        }
    }
    const auto frame = tellwave::frameSizeFromText(text.substr(0, 32));
    if (frame && (frame.value().width < 1 || frame.value().height < 1 ||
                  frame.value().width > tellwave::kMaxFrameSide ||
                  frame.value().height > tellwave::kMaxFrameSide)) {
        fail("a frame size out of bounds was accepted");
    }
    return 0;
}
