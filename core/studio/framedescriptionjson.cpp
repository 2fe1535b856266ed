#include "studio/framedescriptionjson.h"

#include "util/storedjson.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tellwave {

namespace {

constexpr const char* kVisualForm =
    R"( is a picture: {"image":PATH} or {"color":"#rrggbb","width":W,"height":H}.)";

// Thrown inside the parser only, so each check is one line; the caller gets a Result.
struct Refusal {
    std::string message;
};

std::string quotedName(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

const nlohmann::json* field(const nlohmann::json& record, std::string_view key)
{
    const auto found = record.find(key);
    return found == record.end() || found->is_null() ? nullptr : &*found;
}

std::string oneOf(const nlohmann::json& record, std::string_view key, std::string_view where,
                  std::initializer_list<std::string_view> allowed, std::string fallback)
{
    const nlohmann::json* value = field(record, key);
    if (value == nullptr) {
        return fallback;
    }
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        for (const std::string_view choice : allowed) {
            if (text == choice) {
                return text;
            }
        }
    }
    std::string choices;
    for (const std::string_view choice : allowed) {
        choices += (choices.empty() ? "" : ", ") + quotedName(choice);
    }
    throw Refusal{quotedName(where) + " is one of " + choices + "."};
}

int side(const nlohmann::json& record, std::string_view key, std::string_view where)
{
    const nlohmann::json* value = field(record, key);
    const std::string name = quotedName(std::string(where) + "." + std::string(key));
    if (value == nullptr || !value->is_number()) {
        throw Refusal{name + " is a number of pixels."};
    }
    const double number = value->get<double>();
    if (!std::isfinite(number) || number != std::floor(number) || number < 1 ||
        number > kMaxFrameSide) {
        throw Refusal{name + " is a whole number of pixels from 1 to " +
                      std::to_string(kMaxFrameSide) + "."};
    }
    return static_cast<int>(number);
}

std::optional<std::uint32_t> colourFromText(std::string_view text)
{
    if (text.size() != 7 || text[0] != '#') {
        return std::nullopt;
    }
    std::uint32_t colour = 0;
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + 7, colour, 16);
    if (error != std::errc() || end != text.data() + 7) {
        return std::nullopt;
    }
    return colour;
}

VisualRecord visual(const nlohmann::json& value, std::string_view where)
{
    if (!value.is_object()) {
        throw Refusal{quotedName(where) + kVisualForm};
    }
    VisualRecord record;
    if (const nlohmann::json* image = field(value, "image")) {
        if (!image->is_string() || image->get_ref<const std::string&>().empty()) {
            throw Refusal{quotedName(std::string(where) + ".image") + " is a file's path."};
        }
        record.image = image->get<std::string>();
        return record;
    }
    const nlohmann::json* colour = field(value, "color");
    if (colour == nullptr) {
        throw Refusal{quotedName(where) + kVisualForm};
    }
    const auto parsed =
        colour->is_string() ? colourFromText(colour->get_ref<const std::string&>()) : std::nullopt;
    if (!parsed) {
        throw Refusal{quotedName(std::string(where) + ".color") + " is a colour as \"#rrggbb\"."};
    }
    record.colour = *parsed;
    record.width = side(value, "width", where);
    record.height = side(value, "height", where);
    return record;
}

std::int64_t colourPixels(const VisualRecord& record)
{
    return record.isImage() ? 0 : std::int64_t{record.width} * record.height;
}

FrameDescriptionRecord description(const nlohmann::json& value)
{
    if (!value.is_object()) {
        throw Refusal{"A frame description is a JSON object."};
    }
    FrameDescriptionRecord record;
    if (const nlohmann::json* main = field(value, "main")) {
        record.main = visual(*main, "main");
    }
    record.mainFit = oneOf(value, "mainFit", "mainFit", {"cover", "contain"}, record.mainFit);
    if (const nlohmann::json* bubble = field(value, "bubble")) {
        if (!bubble->is_object()) {
            throw Refusal{R"("bubble" is an object with "visual", "corner", "size" and "shape".)"};
        }
        const nlohmann::json* picture = field(*bubble, "visual");
        if (picture == nullptr) {
            throw Refusal{std::string(R"("bubble.visual")") + kVisualForm};
        }
        BubbleRecord made;
        made.visual = visual(*picture, "bubble.visual");
        made.corner =
            oneOf(*bubble, "corner", "bubble.corner", {"tl", "tr", "bl", "br"}, made.corner);
        made.size = oneOf(*bubble, "size", "bubble.size", {"s", "m", "l"}, made.size);
        made.shape = oneOf(*bubble, "shape", "bubble.shape", {"circle", "rounded"}, made.shape);
        record.bubble = std::move(made);
    }
    if (const nlohmann::json* overlays = field(value, "overlays")) {
        if (!overlays->is_array()) {
            throw Refusal{R"("overlays" is a list of {"visual","layout"}.)"};
        }
        if (overlays->size() > kMaxOverlays) {
            throw Refusal{"A frame has at most " + std::to_string(kMaxOverlays) + " overlays."};
        }
        for (std::size_t index = 0; index < overlays->size(); ++index) {
            const nlohmann::json& entry = (*overlays)[index];
            const std::string where = "overlays[" + std::to_string(index) + "]";
            const nlohmann::json* picture = entry.is_object() ? field(entry, "visual") : nullptr;
            if (picture == nullptr) {
                throw Refusal{quotedName(where) + R"( is {"visual","layout"}.)"};
            }
            OverlayRecord overlay;
            overlay.visual = visual(*picture, where + ".visual");
            overlay.layout = oneOf(entry, "layout", where + ".layout", {"full", "pip"}, "full");
            record.overlays.push_back(std::move(overlay));
        }
    }
    if (const nlohmann::json* caption = field(value, "caption")) {
        if (!caption->is_string()) {
            throw Refusal{R"("caption" is a text.)"};
        }
        if (caption->get_ref<const std::string&>().size() > kMaxCaptionBytes) {
            throw Refusal{"A caption is at most " + std::to_string(kMaxCaptionBytes) +
                          " characters."};
        }
        record.caption = caption->get<std::string>();
    }
    record.captionStyle =
        oneOf(value, "captionStyle", "captionStyle", {"bar", "bold"}, record.captionStyle);

    std::int64_t pixels = record.main ? colourPixels(*record.main) : 0;
    pixels += record.bubble ? colourPixels(record.bubble->visual) : 0;
    for (const OverlayRecord& overlay : record.overlays) {
        pixels += colourPixels(overlay.visual);
    }
    if (pixels > kMaxColourPixels) {
        throw Refusal{"The colour pictures add up to more than " + std::to_string(kMaxFrameSide) +
                      " × " + std::to_string(kMaxFrameSide) + " pixels."};
    }
    return record;
}

} // namespace

Result<FrameDescriptionRecord> frameDescriptionFromJson(std::string_view text)
{
    const std::optional<nlohmann::json> value = parseStoredJson(text);
    if (!value) {
        return Result<FrameDescriptionRecord>::failure("The frame description isn’t JSON.");
    }
    try {
        return description(*value);
    } catch (const Refusal& refusal) {
        return Result<FrameDescriptionRecord>::failure(refusal.message);
    }
}

Result<FrameSideLengths> frameSizeFromText(std::string_view text)
{
    const std::string refusal = "--size is WxH, each side from 1 to " +
                                std::to_string(kMaxFrameSide) + " pixels, as 1920x1080.";
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) {
        return Result<FrameSideLengths>::failure(refusal);
    }
    std::array<int, 2> sides{};
    const std::array<std::string_view, 2> parts{text.substr(0, cross), text.substr(cross + 1)};
    for (std::size_t index = 0; index < 2; ++index) {
        const std::string_view part = parts[index];
        const auto [end, error] =
            std::from_chars(part.data(), part.data() + part.size(), sides[index]);
        if (part.empty() || error != std::errc() || end != part.data() + part.size() ||
            sides[index] < 1 || sides[index] > kMaxFrameSide) {
            return Result<FrameSideLengths>::failure(refusal);
        }
    }
    return FrameSideLengths{sides[0], sides[1]};
}

} // namespace tellwave
