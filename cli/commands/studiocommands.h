#pragma once

#include "command.h"

namespace tellwave::cli {

/// The timeline collector in virtual time, over a list of events.
[[nodiscard]] Command timelineCommand();
/// The studio's takes: list, show, recover, delete, open for editing, download.
[[nodiscard]] Command studioCommand();

} // namespace tellwave::cli
