#include "studio/recordercontroller.h"

#include "media/takerecorder.h"
#include "prompter/prompterfeed.h"
#include "shell/windowcontext.h"
#include "speech/monotonicclock.h"
#include "speech/windowmicrophone.h"
#include "studio/camerafeed.h"
#include "studio/studiorecordings.h"
#include "studio/studiostorageclient.h"
#include "text/readtime.h"

#include <QDateTime>
#include <QTimer>
#include <QUuid>
#include <QVariantMap>

#include <cmath>
#include <utility>

namespace tellwave {

namespace {

constexpr int kLevelMs = 100;
constexpr int kSaveMs = 5000;
constexpr int kBadgeMs = 500;

const QString kNoSpace =
    QStringLiteral("The recording couldn’t be saved. Check this device has space.");
const QString kNoMicrophone = QStringLiteral("No microphone found on this device.");
const QString kMicrophoneFailed = QStringLiteral("Couldn’t open the microphone.");
const QString kMicrophoneLost =
    QStringLiteral("The microphone stopped, so the take goes on without sound.");

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

bool isRunningPhase(const QString& phase)
{
    return phase == QLatin1String("countdown") || phase == QLatin1String("live") ||
           phase == QLatin1String("paused");
}

} // namespace

RecorderController::RecorderController(QObject* parent)
    : QObject(parent)
    , m_camera(std::make_unique<CameraFeed>())
    , m_levelTimer(new QTimer(this))
    , m_saveTimer(new QTimer(this))
    , m_badgeTimer(new QTimer(this))
{
    m_levelTimer->setInterval(kLevelMs);
    m_saveTimer->setInterval(kSaveMs);
    m_badgeTimer->setInterval(kBadgeMs);
    connect(m_levelTimer, &QTimer::timeout, this, [this] {
        if (m_running) {
            m_collector.level(m_recorder->microphoneLevel(), now());
        }
    });
    connect(m_saveTimer, &QTimer::timeout, this, [this] {
        if (!m_running) {
            return;
        }
        if (auto snapshot = m_collector.snapshot(now())) {
            m_lastTimeline = *snapshot;
            m_recorder->saveTimeline(*snapshot);
        }
    });
    connect(m_badgeTimer, &QTimer::timeout, this, &RecorderController::badgeChanged);
    connect(m_camera.get(), &CameraFeed::failed, this,
            [this](const QString& message) { setError(message); });
}

RecorderController::RecorderController(WindowContext& window)
    : RecorderController(static_cast<QObject*>(nullptr))
{
    attach(&windowPrompterFeed(window), &windowMicrophone(window));
}

RecorderController::~RecorderController()
{
    if (m_running) {
        finishRecording();
    }
    if (m_stopping.joinable()) {
        m_stopping.join();
    }
    if (!m_takeId.isEmpty()) {
        StudioRecordings::instance().end(m_takeId);
    }
    if (m_recorder) {
        m_recorder->setProblemHandler(nullptr);
        m_camera->close();
        if (m_listener != 0 && m_microphone) {
            m_microphone->unlisten(m_listener);
        }
        m_recorder->close();
    }
}

void RecorderController::attach(PrompterFeed* feed, WindowMicrophone* microphone,
                                std::shared_ptr<StudioStorage> storage)
{
    m_feed = feed;
    m_microphone = microphone;
    m_storage = storage ? std::move(storage) : processStudioStorage();
    m_recorder = std::make_shared<TakeRecorder>(*m_storage);
    m_recorder->setProblemHandler([this](const RecorderProblem& problem) {
        QMetaObject::invokeMethod(
            this, [this, problem] { onProblem(problem); }, Qt::QueuedConnection);
    });
    if (m_microphone) {
        // The capture is gone; the camera and the screen go on, and the take says why it went
        // quiet.
        connect(m_microphone, &WindowMicrophone::lost, this, [this] {
            if (m_listener != 0) {
                setError(kMicrophoneLost);
            }
        });
    }
    if (m_feed) {
        connect(m_feed, &PrompterFeed::phaseChanged, this, &RecorderController::onPhase);
        connect(m_feed, &PrompterFeed::cursorChanged, this, [this](qint64 tokenIndex) {
            if (m_running) {
                m_collector.cursor(tokenIndex, now());
            }
        });
        connect(m_feed, &PrompterFeed::heard, this, &RecorderController::onHeard);
        connect(m_feed, &PrompterFeed::closed, this, [this] {
            finishRecording();
            m_on = false;
            disarmScreen();
            if (!m_saving) {
                closeSources();
            }
            emit changed();
        });
    }
}

bool RecorderController::available() const
{
    static const bool possible = CameraFeed::present() && recorderMediaType(true, false);
    return possible;
}

bool RecorderController::screenAvailable() const
{
    return canShareScreens() && recorderMediaType(false, true) && recorderMediaType(false, false);
}

QString RecorderController::surfaceLabel() const
{
    return tellwave::surfaceLabel(m_surface);
}

QString RecorderController::phase() const
{
    return m_feed ? m_feed->phase() : QStringLiteral("idle");
}

bool RecorderController::showSaved() const
{
    const QString now = phase();
    return m_saved.has_value() && (now == QLatin1String("idle") || now == QLatin1String("ended"));
}

QString RecorderController::savedBold() const
{
    if (!m_saved) {
        return {};
    }
    return m_saved->screen ? QStringLiteral("Screen take saved") : QStringLiteral("Take saved");
}

QString RecorderController::savedDuration() const
{
    return m_saved ? q(formatClock(std::llround(m_saved->duration * 1000))) : QString();
}

QString RecorderController::savedAddress() const
{
    return m_saved ? QStringLiteral("/studio/new/") + q(m_saved->id) : QString();
}

bool RecorderController::showWholeScreenWarning() const
{
    return m_screen && m_surface == QLatin1String("monitor") && !isRunningPhase(phase());
}

QString RecorderController::recordingBadge() const
{
    if (!m_running) {
        return {};
    }
    return QStringLiteral("REC ") + q(formatClock(std::llround(m_collector.elapsed(now()) * 1000)));
}

QVariantList RecorderController::screenChoices() const
{
    QVariantList list;
    for (const ScreenSurface& choice : m_choices) {
        list.push_back(QVariantMap{{QStringLiteral("label"), choice.label},
                                   {QStringLiteral("surface"), choice.surface},
                                   {QStringLiteral("thumbnail"), choice.thumbnail}});
    }
    return list;
}

void RecorderController::refreshScreenChoices()
{
    m_choices = screenSurfaces();
    emit screenChoicesChanged();
}

bool RecorderController::openSources(QString* message)
{
    closeSources();
    RecorderSources sources;
    if (m_on) {
        CameraFeed::Opened camera;
        if (!m_camera->open(&camera, message)) {
            return false;
        }
        sources.camera = camera.source.toStdString();
        sources.pushWidth = camera.width;
        sources.pushHeight = camera.height;
    }
    const QString namedMicrophone = qEnvironmentVariable("TELLWAVE_MICROPHONE");
    const bool pushMicrophone = namedMicrophone.isEmpty();
    sources.microphone = pushMicrophone ? "push:" : namedMicrophone.toStdString();
    if (m_screen) {
        sources.screen = m_screenSource.toStdString();
    }
    if (auto opened = m_recorder->open(sources); !opened) {
        m_camera->close();
        *message = q(opened.error());
        return false;
    }
    if (pushMicrophone) {
        QString failure;
        m_listener = m_microphone
                         ? m_microphone->listen(
                               [this](const std::vector<float>& block, int rate, qint64 first) {
                                   onMicrophoneBlock(block, rate, first);
                               },
                               &failure)
                         : 0;
        if (m_listener == 0) {
            m_camera->close();
            m_recorder->close();
            *message =
                failure.isEmpty() ? (m_microphone ? kMicrophoneFailed : kNoMicrophone) : failure;
            return false;
        }
    }
    m_camera->feed(m_recorder.get());
    m_sourcesOpen = true;
    m_sourcesHaveScreen = m_screen;
    return true;
}

void RecorderController::closeSources()
{
    m_camera->close();
    if (m_listener != 0 && m_microphone) {
        m_microphone->unlisten(m_listener);
    }
    m_listener = 0;
    m_pushBase.reset();
    if (m_recorder) {
        m_recorder->close();
    }
    m_sourcesOpen = false;
    m_sourcesHaveScreen = false;
}

void RecorderController::onMicrophoneBlock(const std::vector<float>& block, int rate,
                                           qint64 firstSample)
{
    if (!m_pushBase) {
        m_pushBase = firstSample;
    }
    m_recorder->pushMicrophone(block.data(), static_cast<int>(block.size()), rate);
}

void RecorderController::toggle()
{
    if (m_running || m_saving) {
        return;
    }
    m_error.clear();
    QString message;
    m_on = !m_on;
    if (!openArmedSources(&message)) {
        setError(message);
        if (m_on) {
            // The camera failed: an armed screen keeps its microphone-only capture.
            m_on = false;
            (void)openArmedSources(&message);
        } else {
            // The screen's take needs the microphone; without it the screen goes too.
            disarmScreen();
            closeSources();
        }
    }
    emit changed();
}

void RecorderController::toggleScreen()
{
    if (m_running || m_saving || !m_screen) {
        return;
    }
    m_error.clear();
    disarmScreen();
    QString message;
    if (!openArmedSources(&message)) {
        setError(message);
        m_on = false;
        closeSources();
    }
    emit changed();
}

void RecorderController::shareScreen(int choice)
{
    if (m_running || m_saving || choice < 0 || std::cmp_greater_equal(choice, m_choices.size())) {
        return;
    }
    const ScreenSurface& chosen = m_choices.at(static_cast<std::size_t>(choice));
    shareSurface(chosen.source, chosen.surface);
}

void RecorderController::shareSurface(const QString& source, const QString& surface)
{
    m_error.clear();
    m_screenDialog.clear();
    m_screen = true;
    m_screenSource = source;
    m_surface = surface;
    QString message;
    if (!openArmedSources(&message)) {
        disarmScreen();
        setError(message.isEmpty() ? QStringLiteral("Couldn’t start sharing the screen.")
                                   : message);
        (void)openArmedSources(&message);
    }
    emit changed();
}

void RecorderController::openScreenSheet()
{
    if (m_running || m_saving || m_screen) {
        return;
    }
    m_screenDialog = QStringLiteral("sheet");
    emit changed();
}

void RecorderController::openScreenChooser()
{
    if (desktopChoosesScreen()) {
        askDesktop();
        return;
    }
    refreshScreenChoices();
    m_screenDialog = QStringLiteral("chooser");
    emit changed();
}

void RecorderController::closeScreenDialog()
{
    m_screenDialog.clear();
    emit changed();
}

void RecorderController::clearError()
{
    if (!m_error.isEmpty()) {
        m_error.clear();
        emit changed();
    }
}

void RecorderController::dismissSaved()
{
    if (m_saved) {
        m_saved.reset();
        emit changed();
    }
}

void RecorderController::setError(const QString& message)
{
    m_error = message;
    emit changed();
}

void RecorderController::onPhase(const QString& phase, const QString& previous)
{
    if (armed() || m_running) {
        if (phase == QLatin1String("live") && !m_running) {
            m_saved.reset();
            startRecording();
        } else if (m_running && phase == QLatin1String("paused") &&
                   previous == QLatin1String("live")) {
            m_recorder->pause();
            m_collector.pause(now());
        } else if (m_running && phase == QLatin1String("live") &&
                   previous == QLatin1String("paused")) {
            m_recorder->resume();
            m_collector.resume(now());
        } else if (m_running &&
                   (phase == QLatin1String("ended") || phase == QLatin1String("idle"))) {
            finishRecording();
        }
    }
    emit changed();
}

void RecorderController::startRecording()
{
    // With no capture stream open (it failed to open) there is nothing to record.
    if (!m_sourcesOpen || !m_feed || m_saving) {
        return;
    }
    Take take;
    take.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    take.scriptId = m_feed->script().id.toStdString();
    take.title = m_feed->script().title.toStdString();
    take.scriptBody = m_feed->script().body.toStdString();
    take.createdAt = QDateTime::currentMSecsSinceEpoch();
    auto started = m_recorder->start(std::move(take));
    if (!started) {
        setError(q(started.error()));
        return;
    }
    m_takeId = q(started.value().id);
    StudioRecordings::instance().begin(m_takeId);
    m_running = true;
    m_lastTimeline.reset();
    m_collector.start(m_feed->cursor(), now());
    m_levelTimer->start();
    m_saveTimer->start();
    m_badgeTimer->start();
    emit badgeChanged();
}

void RecorderController::onHeard(const QStringList& words, const QList<qint64>& instants)
{
    if (!m_running || m_collector.paused()) {
        return;
    }
    const qint64 at = now();
    const SampleClock clock = m_recorder->sampleClock();
    // A word's instant, through the shared microphone's samples, to the take time of the same
    // sample in the recording, and back to the collector's clock: both then count one sample.
    const bool sameSamples =
        m_listener != 0 && m_pushBase && m_microphone && m_microphone->sampleRate() == clock.rate;
    const double takeNow = m_collector.elapsed(at);
    std::vector<std::string> heard;
    std::vector<std::optional<std::int64_t>> times;
    for (qsizetype i = 0; i < words.size(); ++i) {
        heard.push_back(words.at(i).toStdString());
        const qint64 instant = i < instants.size() ? instants.at(i) : -1;
        if (instant < 0) {
            times.emplace_back(std::nullopt);
        } else if (const auto sample =
                       sameSamples ? m_microphone->sampleAt(instant) : std::nullopt) {
            const double takeSeconds = clock.takeSeconds(*sample - *m_pushBase);
            times.emplace_back(at - std::llround((takeNow - takeSeconds) * 1000));
        } else {
            times.emplace_back(instant);
        }
    }
    m_collector.heard(heard, times, at);
}

void RecorderController::finishRecording()
{
    if (!m_running) {
        return;
    }
    m_running = false;
    m_levelTimer->stop();
    m_saveTimer->stop();
    m_badgeTimer->stop();
    std::optional<TakeTimeline> timeline = m_collector.stop(now());
    if (!timeline) {
        timeline = m_lastTimeline;
    }
    m_saving = true;
    emit changed();
    emit badgeChanged();
    if (m_stopping.joinable()) {
        m_stopping.join();
    }
    // Joining the pieces of a long take takes a while: never on the window's thread.
    m_stopping =
        std::thread([this, recorder = m_recorder, timeline = timeline.value_or(TakeTimeline{})] {
            auto finished = recorder->stop(timeline);
            std::optional<Take> take;
            if (finished) {
                take = std::move(finished).value();
            }
            QMetaObject::invokeMethod(
                this, [this, take = std::move(take)]() mutable { onFinished(std::move(take)); },
                Qt::QueuedConnection);
        });
}

void RecorderController::onFinished(std::optional<Take> take)
{
    m_saving = false;
    StudioRecordings::instance().end(std::exchange(m_takeId, QString()));
    if (take) {
        m_saved = std::move(take);
        emit takeFinished(q(m_saved->id));
    } else {
        m_error = kNoSpace;
        emit takeFinished({});
    }
    // What was disarmed while the take was saved (the screen stopped, the prompter closed).
    QString message;
    if (m_sourcesHaveScreen != m_screen && !openArmedSources(&message)) {
        setError(message);
    } else if (!armed()) {
        closeSources();
    }
    emit changed();
}

void RecorderController::onProblem(const RecorderProblem& problem)
{
    const QString message = q(problem.message);
    if (message == q(std::string(recordermessages::screenStopped))) {
        screenEnded();
        return;
    }
    setError(problem.endTake && message.isEmpty() ? kNoSpace : message);
    if (problem.endTake && m_running && m_feed) {
        m_feed->endTake();
    }
}

void RecorderController::screenEnded()
{
    if (!m_screen) {
        return;
    }
    disarmScreen();
    if (m_running) {
        // The sources are opened again once the take is saved.
        setError(q(std::string(recordermessages::screenStopped)));
        if (m_feed) {
            m_feed->endTake();
        }
        return;
    }
    QString message;
    if (!openArmedSources(&message)) {
        setError(message);
    }
    emit changed();
}

void RecorderController::askDesktop()
{
    m_screenDialog.clear();
    emit changed();
    m_portal = std::make_unique<ScreenCastPortal>(QDBusConnection::sessionBus());
    connect(m_portal.get(), &ScreenCastPortal::shared, this, [this](const PortalShare& share) {
        if (m_running || m_saving) {
            dropPortal();
            return;
        }
        shareSurface(share.source, share.surface);
    });
    // Saying no in the desktop's dialog leaves things as they were, without a message.
    connect(m_portal.get(), &ScreenCastPortal::cancelled, this, [this] { dropPortal(); });
    connect(m_portal.get(), &ScreenCastPortal::failed, this, [this](const QString&) {
        dropPortal();
        setError(QStringLiteral("Couldn’t start sharing the screen."));
        emit changed();
    });
    m_portal->request();
}

void RecorderController::dropPortal()
{
    // Often called from the portal's own signal: it goes once that has returned.
    if (m_portal) {
        m_portal.release()->deleteLater();
    }
}

void RecorderController::disarmScreen()
{
    m_screen = false;
    m_surface.clear();
    m_screenSource.clear();
    // The desktop stops sharing once its session closes.
    dropPortal();
}

bool RecorderController::openArmedSources(QString* message)
{
    if (!armed()) {
        closeSources();
        return true;
    }
    return openSources(message);
}

qint64 RecorderController::now()
{
    return monotonicMs();
}

RecorderController& windowRecorder(WindowContext& window)
{
    return window.slot<RecorderController>();
}

RecorderView::RecorderView(QObject* parent)
    : QObject(parent)
{}

void RecorderView::setCtx(WindowContext* ctx)
{
    if (ctx != m_ctx) {
        m_ctx = ctx;
        emit ctxChanged();
    }
}

RecorderController* RecorderView::recorder() const
{
    return m_ctx ? &windowRecorder(*m_ctx) : nullptr;
}

} // namespace tellwave
