#pragma once

#include "command.h"

namespace tellwave::cli {

/// The timeline collector in virtual time, over a list of events.
[[nodiscard]] Command timelineCommand();
/// The studio folder the arguments name (`--studio`), or the default; refuses anything but a
/// folder before it is opened.
[[nodiscard]] std::string studioFolder(const Arguments& arguments);

/// The studio's takes: list, show, recover, delete, open for editing, download.
[[nodiscard]] Command studioCommand();

} // namespace tellwave::cli
