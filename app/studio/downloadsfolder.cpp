#include "studio/downloadsfolder.h"

#include <QStandardPaths>

namespace tellwave {

QString downloadsFolder()
{
    // Qt reads the desktop's user-dirs file itself, and falls back to ~/Downloads.
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

} // namespace tellwave
