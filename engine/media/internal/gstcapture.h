#pragma once

#include "media/internal/screencapture.h"

#include <string>

namespace tellwave::media {

/// A GStreamer pipeline that ends in raw pictures, as `description` (without its sink) says:
/// "pipewiresrc fd=… path=…" for the desktop portal's stream, or any other source.
[[nodiscard]] Result<std::unique_ptr<ScreenCapture>> openGstCapture(const std::string& description);

} // namespace tellwave::media
