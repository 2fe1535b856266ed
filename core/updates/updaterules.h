#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tellwave::updates {

/// What the update task shows, in the user's words.
namespace texts {
inline constexpr std::string_view kDialogTitle = "Update Tellwave";
inline constexpr std::string_view kUpdateNow = "Update now";
inline constexpr std::string_view kLater = "Later";
inline constexpr std::string_view kClose = "OK";
inline constexpr std::string_view kWindowTitle = "Tellwave";
inline constexpr std::string_view kCheckSkipped = "update check skipped: ";
} // namespace texts

/// "Tellwave V is ready.", a blank line, and what updating does.
[[nodiscard]] std::string offerMessage(std::string_view version);
/// The failure dialog's message, naming the download page of `webOrigin`.
[[nodiscard]] std::string failureMessage(std::string_view webOrigin);
/// The service's download page as the failure message names it: the web address without its
/// scheme, then "/download" ("https://tellwave.app/" gives "tellwave.app/download").
[[nodiscard]] std::string downloadPage(std::string_view webOrigin);

/// The update endpoint: `apiOrigin` + "/api/updates/{target}/{arch}/{version}".
[[nodiscard]] std::string updateEndpoint(std::string_view apiOrigin, std::string_view target,
                                         std::string_view arch, std::string_view version);

/// An update the service offers.
struct UpdateOffer {
    std::string version;
    std::string url;       ///< where the release archive is downloaded from
    std::string signature; ///< its minisign signature, as the service sent it
    std::string notes;

    bool operator==(const UpdateOffer&) const = default;
};

/// The service's answer to a check with a body: an offer, or the reason it is not one.
struct OfferReading {
    std::optional<UpdateOffer> offer;
    std::string error;
};
[[nodiscard]] OfferReading readUpdateOffer(std::string_view json);

/// The title shown while an update downloads. Pieces arrive in any size; the title changes only
/// when the whole percentage does, so a download changes it at most 101 times, and never when
/// the server announced no length.
class DownloadProgress {
public:
    /// A piece of `length` bytes arrived; `total` when known. The new title, if it changes.
    [[nodiscard]] std::optional<std::string> received(std::uint64_t length,
                                                      std::optional<std::uint64_t> total);
    [[nodiscard]] std::uint64_t bytesReceived() const { return m_received; }

private:
    std::uint64_t m_received = 0;
    std::optional<std::uint64_t> m_shown;
};

} // namespace tellwave::updates
