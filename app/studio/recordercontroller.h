#pragma once

#include "prompter/prompterfeed.h"
#include "shell/windowcontext.h"
#include "speech/windowmicrophone.h"
#include "studio/screencastportal.h"
#include "studio/screensurfaces.h"
#include "studio/studiorecords.h"
#include "studio/timelinecollector.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <thread>

class QTimer;

namespace tellwave {

class CameraFeed;
class StudioStorage;
class TakeRecorder;
struct RecorderProblem;

/// Films the window's prompter takes: the camera and microphone, a shared screen or window, or
/// both. Recording follows the prompter's phase (starts when the take goes live, pauses and
/// resumes with it, is stored when it ends), fills the take's timeline with the words heard,
/// the microphone's level and the reading position, and offers the finished take for editing.
/// One per window; the prompter screen knows it only through the window's `PrompterFeed`.
class RecorderController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("one per window: RecorderView.recorder")
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(bool screenAvailable READ screenAvailable CONSTANT)
    Q_PROPERTY(bool on READ on NOTIFY changed)
    Q_PROPERTY(bool screen READ screen NOTIFY changed)
    Q_PROPERTY(bool armed READ armed NOTIFY changed)
    Q_PROPERTY(QString surface READ surface NOTIFY changed)
    Q_PROPERTY(QString surfaceLabel READ surfaceLabel NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool showSaved READ showSaved NOTIFY changed)
    Q_PROPERTY(QString savedBold READ savedBold NOTIFY changed)
    Q_PROPERTY(QString savedDuration READ savedDuration NOTIFY changed)
    Q_PROPERTY(QString savedAddress READ savedAddress NOTIFY changed)
    Q_PROPERTY(bool showWholeScreenWarning READ showWholeScreenWarning NOTIFY changed)
    Q_PROPERTY(QString recordingBadge READ recordingBadge NOTIFY badgeChanged)
    Q_PROPERTY(QVariantList screenChoices READ screenChoices NOTIFY screenChoicesChanged)
    /// Which of the screen's dialogs is open: "", "sheet" (how to keep the script out of the
    /// video) or "chooser" (what to share).
    Q_PROPERTY(QString screenDialog READ screenDialog NOTIFY changed)
    /// The desktop asks what to share in a dialog of its own (Wayland's portal).
    Q_PROPERTY(bool desktopChooses READ desktopChooses CONSTANT)

public:
    explicit RecorderController(QObject* parent = nullptr);
    /// The window's recorder, made on first use (WindowContext::slot).
    explicit RecorderController(WindowContext& window);
    ~RecorderController() override;
    Q_DISABLE_COPY_MOVE(RecorderController)

    /// Follows `feed`, hears `microphone` and stores into `storage` (the program's studio when
    /// none). Done once, by the constructor from a window or by a test.
    void attach(PrompterFeed* feed, WindowMicrophone* microphone,
                std::shared_ptr<StudioStorage> storage = nullptr);

    [[nodiscard]] bool available() const;
    [[nodiscard]] bool screenAvailable() const;
    [[nodiscard]] bool on() const { return m_on; }
    [[nodiscard]] bool screen() const { return m_screen; }
    [[nodiscard]] bool armed() const { return m_on || m_screen; }
    [[nodiscard]] QString surface() const { return m_surface; }
    [[nodiscard]] QString surfaceLabel() const;
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] bool recording() const { return m_running; }
    [[nodiscard]] QString phase() const;
    [[nodiscard]] bool showSaved() const;
    [[nodiscard]] QString savedBold() const;
    [[nodiscard]] QString savedDuration() const;
    [[nodiscard]] QString savedAddress() const;
    [[nodiscard]] bool showWholeScreenWarning() const;
    /// "REC " and the take's elapsed time while recording, else empty.
    [[nodiscard]] QString recordingBadge() const;
    /// [{label, surface}] of what can be shared, as listed when the chooser last opened.
    [[nodiscard]] QVariantList screenChoices() const;
    /// The last take finished here.
    [[nodiscard]] const std::optional<Take>& saved() const { return m_saved; }
    [[nodiscard]] TakeRecorder* takeRecorder() const { return m_recorder.get(); }
    [[nodiscard]] QString screenDialog() const { return m_screenDialog; }
    [[nodiscard]] static bool desktopChooses() { return desktopChoosesScreen(); }

    /// The camera on or off (nothing while recording).
    Q_INVOKABLE void toggle();
    /// Disarms the screen when armed (arming goes through the sheet and shareScreen).
    Q_INVOKABLE void toggleScreen();
    Q_INVOKABLE void refreshScreenChoices();
    /// Arms the screen with the chosen surface of screenChoices().
    Q_INVOKABLE void shareScreen(int choice);
    /// "Screen" pressed while disarmed: the sheet first.
    Q_INVOKABLE void openScreenSheet();
    /// "Choose what to share": the chooser, with what can be shared now.
    Q_INVOKABLE void openScreenChooser();
    /// "Not now", or the chooser cancelled: nothing else happens.
    Q_INVOKABLE void closeScreenDialog();
    Q_INVOKABLE void clearError();
    Q_INVOKABLE void dismissSaved();

signals:
    void changed();
    void badgeChanged();
    void screenChoicesChanged();
    /// A take was stored "ready" (or failed to be: `take` empty).
    void takeFinished(const QString& takeId);

private:
    [[nodiscard]] bool openSources(QString* message);
    /// Opens the sources for what is armed now, or closes them when nothing is.
    [[nodiscard]] bool openArmedSources(QString* message);
    void disarmScreen();
    void shareSurface(const QString& source, const QString& surface);
    void askDesktop();
    void dropPortal();
    void closeSources();
    void onPhase(const QString& phase, const QString& previous);
    void onHeard(const QStringList& words, const QList<qint64>& instants);
    void onProblem(const RecorderProblem& problem);
    void onMicrophoneBlock(const std::vector<float>& block, int rate, qint64 firstSample);
    void startRecording();
    void finishRecording();
    void onFinished(std::optional<Take> take);
    void screenEnded();
    void setError(const QString& message);
    [[nodiscard]] static qint64 now();

    QPointer<PrompterFeed> m_feed;
    QPointer<WindowMicrophone> m_microphone;
    std::shared_ptr<StudioStorage> m_storage;
    std::shared_ptr<TakeRecorder> m_recorder;
    std::unique_ptr<CameraFeed> m_camera;
    TimelineCollector m_collector;
    std::vector<ScreenSurface> m_choices;
    /// The desktop's screen cast while a screen is asked for or shared through it.
    std::unique_ptr<ScreenCastPortal> m_portal;

    bool m_on = false;
    bool m_screen = false;
    QString m_surface;
    QString m_screenSource;
    QString m_screenDialog;
    QString m_error;
    bool m_saving = false;
    bool m_running = false;
    bool m_sourcesOpen = false;
    /// Whether the open sources include the screen (it may have been disarmed since).
    bool m_sourcesHaveScreen = false;
    std::optional<Take> m_saved;
    QString m_takeId;
    std::optional<TakeTimeline> m_lastTimeline;
    int m_listener = 0;
    /// The shared microphone's number of the first sample the recorder got since it opened.
    std::optional<qint64> m_pushBase;

    QTimer* m_levelTimer = nullptr;
    QTimer* m_saveTimer = nullptr;
    QTimer* m_badgeTimer = nullptr;
    std::thread m_stopping;
};

/// The window's recorder.
[[nodiscard]] RecorderController& windowRecorder(WindowContext& window);

/// Gives QML the window's recorder.
class RecorderView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(tellwave::RecorderController* recorder READ recorder NOTIFY ctxChanged)

public:
    explicit RecorderView(QObject* parent = nullptr);
    [[nodiscard]] WindowContext* ctx() const { return m_ctx; }
    void setCtx(WindowContext* ctx);
    [[nodiscard]] RecorderController* recorder() const;

signals:
    void ctxChanged();

private:
    QPointer<WindowContext> m_ctx;
};

} // namespace tellwave
