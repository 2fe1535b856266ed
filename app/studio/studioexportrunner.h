#pragma once

#include "studio/exportrunner.h"

#include <memory>

namespace tellwave {

class StudioStorage;

/// The program's export: the edit read from `storage`, made into the studio's `exports/`
/// folder as a video or its sound alone. Keeps the storage alive while it runs.
[[nodiscard]] ExportRunner studioExportRunner(std::shared_ptr<StudioStorage> storage);

/// Whether this computer can make a video (true) or a sound file (false; a WAV always can).
[[nodiscard]] bool canMakeExport(bool video);

} // namespace tellwave
