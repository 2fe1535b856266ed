#pragma once

#include <QDBusConnection>
#include <QString>

namespace tellwave {

/// Shows the item at `path` selected in its folder: the file manager's
/// org.freedesktop.FileManager1.ShowItems on `bus`, or, where no file manager offers it, the
/// desktop portal's OpenURI.OpenDirectory. Waits for the answer; an empty text on success, else
/// the service's error text.
[[nodiscard]] QString revealInFileManager(const QDBusConnection& bus, const QString& path);

} // namespace tellwave
