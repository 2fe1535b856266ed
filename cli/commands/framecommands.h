#pragma once

#include "command.h"

namespace tellwave::cli {

/// `draw-frame [FILE|-] --size WxH --out FILE.png`: one frame drawn from a description, as the
/// export draws it.
[[nodiscard]] Command drawFrameCommand();

} // namespace tellwave::cli
