#pragma once

#include "media/internal/avcapture.h"
#include "util/result.h"

#include <optional>
#include <string>

namespace tellwave::media {

// Source names as the recorder's callers give them, turned into inputs to open. An empty name
// is no source; a name of the wrong kind is a one-line message.

/// "lavfi:GRAPH"; "push:" and "" open nothing.
[[nodiscard]] Result<std::optional<CaptureInput>> cameraSource(const std::string& name);
/// "wav:FILE", "pulse:" or "pulse:NAME"; "" is silence, for a take without a microphone.
[[nodiscard]] Result<CaptureInput> microphoneSource(const std::string& name);
/// "x11:DISPLAY" or "x11:DISPLAY:WINDOW-ID"; "pipewire:FD:NODE", the desktop portal's stream
/// on a PipeWire connection; "gst:PIPELINE", any GStreamer source (tests, scripted demos).
[[nodiscard]] Result<std::optional<CaptureInput>> screenSource(const std::string& name);
/// The monitor of PulseAudio's default output: what the computer plays.
[[nodiscard]] CaptureInput screenSoundSource();

} // namespace tellwave::media
