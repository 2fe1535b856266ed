#include "media/internal/sourcenames.h"

namespace tellwave::media {

namespace {

using OptionalInput = Result<std::optional<CaptureInput>>;

constexpr const char* kFrameRate = "30";

bool takePrefix(std::string_view name, std::string_view prefix, std::string& rest)
{
    if (!name.starts_with(prefix)) {
        return false;
    }
    rest = std::string(name.substr(prefix.size()));
    return true;
}

CaptureInput pulseInput(const std::string& device)
{
    CaptureInput input;
    input.format = "pulse";
    input.url = device.empty() ? "default" : device;
    input.options = {{"sample_rate", "48000"}, {"channels", "1"}, {"fragment_size", "3840"}};
    return input;
}

} // namespace

Result<std::optional<CaptureInput>> cameraSource(const std::string& name)
{
    std::string rest;
    if (name.empty() || name == "push:") {
        return {std::nullopt};
    }
    if (takePrefix(name, "lavfi:", rest) && !rest.empty()) {
        CaptureInput input;
        input.format = "lavfi";
        input.url = rest;
        input.video = true;
        input.paced = true;
        return {input};
    }
    return OptionalInput::failure("A camera is lavfi:GRAPH, not " + name + ".");
}

Result<CaptureInput> microphoneSource(const std::string& name)
{
    using R = Result<CaptureInput>;
    std::string rest;
    if (name.empty()) {
        CaptureInput input;
        input.format = "lavfi";
        input.url = "anullsrc=r=48000:cl=mono";
        input.paced = true;
        return {input};
    }
    if (takePrefix(name, "wav:", rest) && !rest.empty()) {
        CaptureInput input;
        input.url = rest;
        input.paced = true;
        input.silenceAfterEnd = true;
        return {input};
    }
    if (takePrefix(name, "pulse:", rest)) {
        return {pulseInput(rest)};
    }
    return R::failure("A microphone is wav:FILE, pulse: or pulse:NAME, not " + name + ".");
}

Result<std::optional<CaptureInput>> screenSource(const std::string& name)
{
    std::string rest;
    if (name.empty()) {
        return {std::nullopt};
    }
    if (takePrefix(name, "pipewire:", rest)) {
        // Only numbers reach the pipeline's text.
        const auto colon = rest.find(':');
        const auto digits = [](std::string_view text) {
            return !text.empty() && text.size() <= 10 &&
                   text.find_first_not_of("0123456789") == std::string_view::npos;
        };
        if (colon != std::string::npos && digits(std::string_view(rest).substr(0, colon)) &&
            digits(std::string_view(rest).substr(colon + 1))) {
            CaptureInput input;
            input.format = "gst";
            input.video = true;
            input.url = "pipewiresrc fd=" + rest.substr(0, colon) +
                        " path=" + rest.substr(colon + 1) +
                        " do-timestamp=true keepalive-time=1000";
            return {input};
        }
    }
    if (takePrefix(name, "gst:", rest) && !rest.empty()) {
        CaptureInput input;
        input.format = "gst";
        input.video = true;
        input.url = rest;
        return {input};
    }
    if (!takePrefix(name, "x11:", rest) || rest.empty()) {
        return OptionalInput::failure("A screen is x11:DISPLAY, x11:DISPLAY:WINDOW-ID, "
                                      "pipewire:FD:NODE or gst:PIPELINE, not " +
                                      name + ".");
    }
    CaptureInput input;
    input.format = "x11grab";
    input.video = true;
    input.options = {{"framerate", kFrameRate}, {"draw_mouse", "1"}};
    // ":1" is a display; ":1:0x400001" is a window of it.
    const auto last = rest.rfind(':');
    if (last != std::string::npos && last > 0 &&
        rest.substr(0, last).find(':') != std::string::npos) {
        input.options["window_id"] = rest.substr(last + 1);
        rest = rest.substr(0, last);
    }
    input.url = rest;
    return {input};
}

CaptureInput screenSoundSource()
{
    return pulseInput("@DEFAULT_MONITOR@");
}

} // namespace tellwave::media
