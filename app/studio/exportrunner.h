#pragma once

#include "studio/exportcontrol.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// The seam between the export dialog and whatever makes the file: the dialog runs a runner on a
// worker thread and only ever sees its outcome, so it can be driven by a stand-in.

namespace tellwave {

struct ExportChoice {
    bool video = true;
    int quality = 1080;
    std::string editId;
};

/// Exactly one of: a file, cancelled, an error message.
struct ExportOutcome {
    /// The finished file, already renamed into place.
    std::filesystem::path file;
    /// The name to offer the user, e.g. "My talk.mp4".
    std::string name;
    /// "video/mp4", "video/webm", "audio/mp4" or "audio/wav".
    std::string mimeType;
    std::int64_t bytes = 0;
    bool cancelled = false;
    /// The user's message when it failed.
    std::string error;
};

/// Runs on a worker thread; blocks until done.
using ExportRunner = std::function<ExportOutcome(const ExportChoice&, ExportControl&)>;

} // namespace tellwave
