/*
 * Drives the export dialog: choosing between video and sound and a quality, running the export on
 * the global thread pool, reporting progress at a limited rate, holding the finished file, and
 * moving it to the Downloads folder. A shared Job links the worker to the dialog. The worker
 * reaches the dialog only through Job::post, which checks, under the job's mutex, whether the
 * receiver is still set. The dialog clears the receiver when a job finishes or when the dialog is
 * destroyed. A result that was never downloaded is removed by dropResult on open, start, close and
 * destruction.
 */
#include "studio/exportdialogmodel.h"

#include "shell/windowcontext.h"
#include "studio/downloadsfolder.h"
#include "studio/editpagemodel.h"
#include "studio/edittexts.h"
#include "studio/framerules.h"
#include "studio/studioexportrunner.h"
#include "studio/studiorules.h"
#include "studio/studiostorageclient.h"
#include "studio/studiotexts.h"
#include "studio/takedownload.h"

#include <QDesktopServices>
#include <QThreadPool>
#include <QVariantMap>

#include <chrono>
#include <mutex>

namespace tellwave {

namespace fs = std::filesystem;

namespace {

// At most about twenty progress updates a second reach the window.
constexpr std::chrono::milliseconds kProgressEvery{50};

/// A finished file on its way to the window: removed unless the dialog took it, so a result
/// whose dialog went meanwhile leaves nothing behind.
struct PendingResult {
    ExportOutcome outcome;
    bool taken = false;

    // Copy and move are deleted, so the file has a single owner that can remove it: the last
    // holder of the shared pointer.
    PendingResult() = default;
    PendingResult(const PendingResult&) = delete;
    PendingResult& operator=(const PendingResult&) = delete;
    PendingResult(PendingResult&&) = delete;
    PendingResult& operator=(PendingResult&&) = delete;
    ~PendingResult()
    {
        // The error_code form of remove keeps a failed removal from throwing out of a destructor.
        if (!taken && !outcome.file.empty()) {
            std::error_code error;
            fs::remove(outcome.file, error);
        }
    }
};

} // namespace

/// One export or download under way; the worker reaches the dialog only through it.
struct ExportDialogModel::Job {
    ExportControl control;
    std::mutex mutex;
    /// Cleared, under the lock, when the dialog lets the job go.
    ExportDialogModel* receiver = nullptr;
    // The time the last progress update was forwarded; a default-constructed time point lets the
    // first update through.
    std::chrono::steady_clock::time_point lastProgress;

    /// Runs `call` on the dialog's thread, if the dialog still wants this job.
    template <typename Call> void post(Call call)
    {
        // The lock is held while queuing, so the dialog cannot clear the receiver and go away
        // between the check and the call to invokeMethod.
        const std::lock_guard lock(mutex);
        if (receiver != nullptr) {
            QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
        }
    }
};

ExportDialogModel::ExportDialogModel(QObject* parent)
    : QObject(parent)
{}

ExportDialogModel::~ExportDialogModel()
{
    if (m_job) {
        // Raising the cancel flag lets the worker stop; clearing the receiver under the lock means
        // no later post reaches this dialog, and calls already queued find a null receiver.
        m_job->control.cancelled = true;
        const std::lock_guard lock(m_job->mutex);
        m_job->receiver = nullptr;
    }
    dropResult();
}

WindowContext* ExportDialogModel::ctx() const
{
    return m_ctx;
}

void ExportDialogModel::setCtx(WindowContext* ctx)
{
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    if (ctx != nullptr) {
        Setup setup;
        // Exports run against the window's shared studio storage.
        setup.runner = studioExportRunner(windowStudio(*ctx).sharedStorage());
        setup.canMake = canMakeExport;
        setup.downloadsFolder = [] { return downloadsFolder(); };
        setup.showFolder = [](const QString& folder) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        };
        attach(std::move(setup));
    }
    emit ctxChanged();
}

void ExportDialogModel::attach(Setup setup)
{
    m_setup = std::move(setup);
    emit changed();
}

void ExportDialogModel::open(const Facts& facts)
{
    // Ignored while an export runs, so the running job's choice and progress stay as they are.
    if (m_phase == Phase::Working) {
        return;
    }
    dropResult();
    m_facts = facts;
    // Video is preselected unless the edit is voice-only; the quality starts at 1080 and the edit
    // id stays empty until openFor fills it in.
    m_choice = ExportChoice{!facts.voiceOnly, 1080, {}};
    m_phase = Phase::Choose;
    m_error.clear();
    m_progress = 0;
    emit changed();
    emit progressChanged();
}

void ExportDialogModel::openFor(EditPageModel* page)
{
    if (page == nullptr) {
        return;
    }
    Facts facts;
    facts.voiceOnly = page->voiceOnly();
    facts.anyScreen = page->anyScreen();
    facts.aspect = page->aspect();
    facts.duration = page->duration();
    facts.captions = page->captionsOn();
    facts.music = page->hasMusic();
    open(facts);
    // Set after open, because open replaces the whole choice.
    m_choice.editId = page->edit().id;
}

void ExportDialogModel::setVideo(bool video)
{
    if (video == m_choice.video || m_phase != Phase::Choose) {
        return;
    }
    m_choice.video = video;
    emit changed();
}

void ExportDialogModel::setQuality(int quality)
{
    // 1440 is offered only when some clip has a screen recording, matching qualities().
    const bool offered =
        quality == 720 || quality == 1080 || (quality == 1440 && m_facts.anyScreen);
    if (quality == m_choice.quality || !offered || m_phase != Phase::Choose) {
        return;
    }
    m_choice.quality = quality;
    emit changed();
}

QVariantList ExportDialogModel::qualities() const
{
    QVariantList list;
    for (const int quality : {720, 1080, 1440}) {
        if (quality == 1440 && !m_facts.anyScreen) {
            continue;
        }
        const FrameSize size = frameSize(m_facts.aspect.toStdString(), quality);
        list.append(QVariantMap{
            {QStringLiteral("value"), QString::number(quality)},
            {QStringLiteral("label"), QString::number(quality) + QStringLiteral("p")},
            {QStringLiteral("small"),
             QString::number(size.width) + QStringLiteral("×") + QString::number(size.height)}});
    }
    return list;
}

QString ExportDialogModel::line() const
{
    return m_choice.video ? edittexts::videoLine(m_facts.duration, m_facts.aspect, m_facts.captions,
                                                 m_facts.music)
                          : edittexts::soundLine(m_facts.duration, m_facts.music);
}

QString ExportDialogModel::cantMake() const
{
    // With no canMake check set up, every kind counts as makeable; an empty string means the
    // export can be made.
    if (!m_setup.canMake || m_setup.canMake(m_choice.video)) {
        return {};
    }
    return edittexts::cantMakeLine(m_choice.video);
}

QString ExportDialogModel::progressText() const
{
    return edittexts::progressLine(m_progress);
}

QUrl ExportDialogModel::resultUrl() const
{
    if (m_phase != Phase::Done) {
        return {};
    }
    return QUrl::fromLocalFile(QString::fromStdString(m_result.file.string()));
}

bool ExportDialogModel::resultIsVideo() const
{
    return m_result.mimeType.starts_with("video/");
}

QString ExportDialogModel::downloadLabel() const
{
    // A name "talk.mp4" gives ".mp4", then "MP4", so the label is "Download MP4"; a name without
    // an extension gives just "Download ".
    const QString extension = QString::fromStdString(fs::path(m_result.name).extension().string());
    return QStringLiteral("Download ") + extension.mid(1).toUpper();
}

QString ExportDialogModel::sizeText() const
{
    return QString::fromStdString(formatSize(m_result.bytes));
}

void ExportDialogModel::start()
{
    // A runner and a makeable choice are required, and only one export can run at a time.
    if (m_phase == Phase::Working || !m_setup.runner || !cantMake().isEmpty()) {
        return;
    }
    dropResult();
    auto job = std::make_shared<Job>();
    job->receiver = this;
    // The callback is stored inside the job's own control, so a strong capture would make the job
    // own itself; the weak reference lets the job be freed.
    std::weak_ptr<Job> weak = job;
    job->control.progress = [weak](double fraction) {
        const auto alive = weak.lock();
        if (!alive) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        {
            const std::lock_guard lock(alive->mutex);
            // An update less than 50 ms after the previous one is skipped unless it reports
            // completion, so a fraction of 1 always gets through.
            if (now - alive->lastProgress < kProgressEvery && fraction < 1) {
                return;
            }
            alive->lastProgress = now;
        }
        alive->post([alive, fraction] {
            // The receiver is checked again on the dialog's thread, since it may have been cleared
            // after the call was queued.
            if (alive->receiver != nullptr) {
                alive->receiver->onProgress(alive, fraction);
            }
        });
    };
    m_job = job;
    m_phase = Phase::Working;
    m_progress = 0;
    m_error.clear();
    emit changed();
    emit progressChanged();
    // The runner and the choice are copied into the task, so later changes to the dialog don't
    // affect the running export.
    QThreadPool::globalInstance()->start([job, runner = m_setup.runner, choice = m_choice] {
        auto pending = std::make_shared<PendingResult>();
        try {
            pending->outcome = runner(choice, job->control);
        } catch (const std::exception& failure) {
            pending->outcome = ExportOutcome{};
            pending->outcome.error = failure.what();
        }
        job->post([job, pending] {
            if (job->receiver != nullptr) {
                // Marked as taken before handing over the file; if the dialog is gone, the call is
                // dropped and the last PendingResult reference removes the file.
                pending->taken = true;
                job->receiver->onFinished(job, std::move(pending->outcome));
            }
        });
    });
}

void ExportDialogModel::onProgress(const std::shared_ptr<Job>& job, double fraction)
{
    // Progress from a job the dialog no longer holds, or arriving outside Working, is ignored.
    if (job != m_job || m_phase != Phase::Working) {
        return;
    }
    m_progress = std::clamp(fraction, 0.0, 1.0);
    emit progressChanged();
}

void ExportDialogModel::onFinished(const std::shared_ptr<Job>& job, ExportOutcome outcome)
{
    if (job != m_job) {
        return;
    }
    // Clearing the receiver makes any progress calls still queued for this job do nothing.
    m_job.reset();
    {
        const std::lock_guard lock(job->mutex);
        job->receiver = nullptr;
    }
    // A cancel from either side returns to Choose without an error; an error, or an outcome
    // without a file, goes to Failed with the runner's message or a default one.
    const bool cancelled = outcome.cancelled || job->control.cancelled;
    if (cancelled || !outcome.error.empty() || outcome.file.empty()) {
        // A file that came with a cancel or an error is not offered.
        if (!outcome.file.empty()) {
            std::error_code error;
            fs::remove(outcome.file, error);
        }
        m_phase = cancelled ? Phase::Choose : Phase::Failed;
        m_error = cancelled               ? QString()
                  : outcome.error.empty() ? QStringLiteral("The export didn’t finish.")
                                          : QString::fromStdString(outcome.error);
    } else {
        m_result = std::move(outcome);
        m_downloaded = false;
        m_progress = 1;
        m_phase = Phase::Done;
    }
    emit changed();
    emit progressChanged();
}

void ExportDialogModel::cancel()
{
    if (m_job) {
        m_job->control.cancelled = true;
    }
}

void ExportDialogModel::download()
{
    // Works only on a finished result that has not been moved yet, with no other job running.
    if (m_phase != Phase::Done || m_downloaded || m_job || !m_setup.downloadsFolder) {
        return;
    }
    const QString folder = m_setup.downloadsFolder();
    if (folder.isEmpty()) {
        showToast(QStringLiteral("Couldn’t find your Downloads folder."));
        return;
    }
    const fs::path target = folder.toStdString();
    std::error_code error;
    // Errors while creating the folder are ignored here, so a failure surfaces from moveDownload
    // as its message.
    if (!fs::exists(target, error)) {
        fs::create_directories(target, error);
    }
    // A rename on one volume; across volumes a copy, which may take a while.
    auto job = std::make_shared<Job>();
    // The job here serves only as a token: holding it in m_job makes close and download refuse
    // while the move runs.
    job->receiver = this;
    m_job = job;
    emit changed();
    QThreadPool::globalInstance()->start(
        [job, file = m_result.file, name = m_result.name, target, folder] {
            auto moved = std::make_shared<Result<fs::path>>(moveDownload(file, target, name));
            job->post([job, moved, folder] {
                ExportDialogModel* self = job->receiver;
                // The dialog is gone, or a different job now holds the slot.
                if (self == nullptr || job != self->m_job) {
                    return;
                }
                self->m_job.reset();
                if (!*moved) {
                    self->showToast(QString::fromStdString(moved->error()));
                } else {
                    // The file now lives in the Downloads folder, and m_downloaded keeps
                    // dropResult from removing it.
                    self->m_result.file = moved->value();
                    self->m_downloaded = true;
                    self->showToast(studiotexts::savedLine({moved->value()}, folder), folder);
                }
                emit self->changed();
            });
        });
}

bool ExportDialogModel::close()
{
    // Returns false while an export or a move is running, so the caller keeps the dialog open.
    if (m_phase == Phase::Working || m_job) {
        return false;
    }
    dropResult();
    m_phase = Phase::Choose;
    showToast({});
    emit changed();
    return true;
}

void ExportDialogModel::dropResult()
{
    // A downloaded file is left where it was moved; only an undelivered result is removed.
    if (!m_downloaded && !m_result.file.empty()) {
        std::error_code error;
        fs::remove(m_result.file, error);
    }
    m_result = {};
    m_downloaded = false;
}

void ExportDialogModel::showDownloads()
{
    // Only the toast of a successful download sets a folder, so this does nothing otherwise.
    if (!m_toastFolder.isEmpty() && m_setup.showFolder) {
        m_setup.showFolder(m_toastFolder);
    }
}

void ExportDialogModel::dismissToast()
{
    showToast({});
}

void ExportDialogModel::showToast(const QString& text, const QString& folder)
{
    // Passing an empty text clears the folder as well, so showDownloads does nothing afterwards.
    m_toast = text;
    m_toastFolder = folder;
    emit toastChanged();
}

} // namespace tellwave
