#pragma once

#include <QString>

namespace tellwave {

/// The per-user data folder named after the application identifier (created when missing).
[[nodiscard]] QString dataFolder();
/// The folder of the store's bus in the user's runtime folder. Processes share a bus exactly
/// when they share the store file, so that separate data folders (tests) never hear each other.
/// Where the runtime folder is too deep for a socket path, a private folder in the temporary
/// folder is used instead.
[[nodiscard]] QString storeBusFolder(const QString& storeFile);

} // namespace tellwave
