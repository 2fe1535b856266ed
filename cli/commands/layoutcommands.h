#pragma once

#include "command.h"

namespace tellwave::cli {

/// A take's layouts in an edit: `layouts [FILE|-]` reads
/// {"take":…,"edit":…,"clipId":ID?,"at":[seconds]?}.
[[nodiscard]] Command layoutsCommand();

} // namespace tellwave::cli
