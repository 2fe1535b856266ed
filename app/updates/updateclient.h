#pragma once

#include "updates/updaterules.h"
#include "updates/updatesettings.h"
#include "util/result.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tellwave {

/// The update service over HTTP, used from the update task's own thread: each call waits for
/// its answer there (a local event loop), never on the window's thread.
class UpdateClient {
public:
    /// A piece of the download arrived: its length, and the total when the server announced it.
    using PieceReceived = std::function<void(std::uint64_t length, std::optional<std::uint64_t>)>;

    explicit UpdateClient(UpdateSettings settings);
    ~UpdateClient();
    UpdateClient(const UpdateClient&) = delete;
    UpdateClient& operator=(const UpdateClient&) = delete;

    /// The newer release the service offers, nothing when there is none.
    [[nodiscard]] Result<std::optional<updates::UpdateOffer>> check();
    /// Downloads the offer's archive into `file`, reporting every piece.
    [[nodiscard]] Result<std::monostate> download(const updates::UpdateOffer& offer,
                                                  const QString& file, const PieceReceived& piece);

private:
    UpdateSettings m_settings;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace tellwave
