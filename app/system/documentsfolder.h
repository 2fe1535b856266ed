#pragma once

#include "util/result.h"

#include <string>

namespace tellwave {

/// The user's Documents folder as the desktop reports it: XDG_DOCUMENTS_DIR from the XDG
/// user-dirs file ($XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs), and
/// ~/Documents when that file names none, as xdg-user-dirs itself assumes. Fails with a short
/// reason when there is no home folder to start from.
[[nodiscard]] Result<std::string> documentsFolder();

} // namespace tellwave
