/*
 * Drives one update attempt through the front and the backend: check, offer, download with
 * progress in the window title, then restart or report the failure; each return names the Outcome
 * reached.
 */
#include "updates/updatetask.h"

namespace tellwave {

UpdateTask::UpdateTask(IUpdateFront& front, IUpdateBackend& backend, std::string webOrigin)
    : m_front(front)
    , m_backend(backend)
    , m_webOrigin(std::move(webOrigin))
{}

UpdateTask::Outcome UpdateTask::run()
{
    namespace texts = updates::texts;
    auto checked = m_backend.check();
    if (!checked.ok()) {
        m_front.writeError(std::string(texts::kCheckSkipped) + checked.error());
        return Outcome::CheckFailed;
    }
    if (!checked.value()) {
        return Outcome::UpToDate;
    }
    const updates::UpdateOffer offer = *checked.value();
    const auto answer = m_front.ask({std::string(texts::kDialogTitle),
                                     updates::offerMessage(offer.version),
                                     {std::string(texts::kUpdateNow), std::string(texts::kLater)}});
    // Anything but the first button counts as declining, and so does no answer, since an empty
    // optional never equals 0.
    if (answer != 0) {
        return Outcome::Declined;
    }

    // Asked once before downloading; the progress callback and the failure path both use this
    // value.
    const bool window = m_front.hasMainWindow();
    updates::DownloadProgress progress;
    auto installed = m_backend.downloadAndInstall(
        offer, [&](std::uint64_t length, std::optional<std::uint64_t> total) {
            // A title is set only when received yields one, so not every piece touches the window.
            const auto title = progress.received(length, total);
            if (window && title) {
                m_front.setMainWindowTitle(*title);
            }
        });
    if (installed.ok()) {
        m_front.restart(installed.value());
        return Outcome::Restarting;
    }
    m_front.writeError("update failed: " + installed.error());
    if (window) {
        // Restores the plain title that the progress titles replaced.
        m_front.setMainWindowTitle(std::string(texts::kWindowTitle));
    }
    (void)m_front.ask({std::string(texts::kDialogTitle),
                       updates::failureMessage(m_webOrigin),
                       {std::string(texts::kClose)}});
    return Outcome::Failed;
}

} // namespace tellwave
