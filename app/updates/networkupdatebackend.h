#pragma once

#include "updates/updateclient.h"
#include "updates/updateinstaller.h"
#include "updates/updatetask.h"

namespace tellwave {

/// The update service's release, downloaded beside the installation, then verified and
/// installed. Used on the update task's thread only.
class NetworkUpdateBackend final : public IUpdateBackend {
public:
    explicit NetworkUpdateBackend(const UpdateSettings& settings);

    Result<std::optional<updates::UpdateOffer>> check() override;
    Result<std::string> downloadAndInstall(const updates::UpdateOffer& offer,
                                           const PieceReceived& piece) override;

private:
    UpdateSettings m_settings;
    UpdateClient m_client;
    UpdateInstaller m_installer;
};

} // namespace tellwave
