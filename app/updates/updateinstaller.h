#pragma once

#include "util/result.h"

#include <QString>

#include <variant>

namespace tellwave {

/// Puts a downloaded release beside the running one and switches to it. Layout of an
/// installation root: one folder per version (`<root>/1.0.0/bin/tellwave`, …) and `current`,
/// a symbolic link to the version that starts; the launcher follows `current`.
class UpdateInstaller {
public:
    /// `publicKey`: the trusted minisign key (see UpdateSettings::publicKey).
    UpdateInstaller(QString installRoot, QString publicKey);

    /// Whether there is an installation to update, before anything is downloaded.
    [[nodiscard]] Result<std::monostate> ready() const;

    /// Verifies `archive` (a gzip'd tar of one version's folder contents) against `signature`
    /// (the .minisig text, or that text as base64), unpacks it as `<root>/<version>` and points
    /// `current` at it, in one rename. Nothing changes unless the signature verifies and the
    /// release unpacks whole. The program to start: `<root>/current/bin/tellwave`.
    [[nodiscard]] Result<QString> install(const QString& archive, const std::string& signature,
                                          const QString& version) const;

private:
    QString m_root;
    QString m_publicKey;
};

} // namespace tellwave
