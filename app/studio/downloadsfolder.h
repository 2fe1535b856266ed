#pragma once

#include <QString>

namespace tellwave {

/// The user's Downloads folder as the desktop names it (XDG_DOWNLOAD_DIR, else ~/Downloads);
/// empty when there is no home folder to start from.
[[nodiscard]] QString downloadsFolder();

} // namespace tellwave
