#pragma once

#include <QString>

namespace tellwave {

/// Where updates come from and where they go. Build defaults; TELLWAVE_API_ORIGIN and
/// TELLWAVE_WEB_ORIGIN (shared with the account) and TELLWAVE_UPDATE_KEY override them.
struct UpdateSettings {
    QString apiOrigin;
    QString webOrigin;
    /// The minisign public key releases are signed with: the key file as base64 (152
    /// characters), or its key line.
    QString publicKey;
    QString target = QStringLiteral("linux");
    QString arch;
    QString version;
    /// The folder holding the versioned installations and `current`; empty when the running
    /// program is not such an installation.
    QString installRoot;
    int requestTimeoutMs = 20000;

    /// The settings of the running program.
    [[nodiscard]] static UpdateSettings fromEnvironment();
};

/// The folder of versioned installations the program at `program` belongs to
/// (`<root>/<version>/bin/tellwave` with `<root>/current` a link to a version), or empty.
[[nodiscard]] QString installRootOf(const QString& program);

} // namespace tellwave
