#pragma once

#include "command.h"

namespace tellwave::cli {

/// Two files' sound lined up: {"offset","confidence"} or null.
[[nodiscard]] Command alignCommand();
/// The voice chain for a preset, and a WAV file rendered through it.
[[nodiscard]] Command voiceCommand();
/// `studio add-angle`: a camera file added to a take, lined up by its sound.
[[nodiscard]] Json addAngle(const Arguments& arguments);

} // namespace tellwave::cli
