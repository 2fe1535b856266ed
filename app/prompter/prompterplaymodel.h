#pragma once

#include "prompter/prompterfeed.h"
#include "prompter/prompterkeys.h"
#include "prompter/promptsession.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tellwave {

class DesktopScreenAwake;
class LocalStore;
class MeterMicrophoneAccess;
class QtSessionClock;
struct Script;
class SpeechVoiceInput;
class VoicePackService;
class WindowContext;

/// The prompter screen (`/prompter/play/:id`) as QML sees it: a `PromptSession` for the script
/// with that id, its state as properties and its operations as invokables. QML only binds.
class PrompterPlayModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(QString scriptId READ scriptId WRITE setScriptId NOTIFY ctxChanged)
    Q_PROPERTY(bool phoneLayout READ phoneLayout WRITE setPhoneLayout NOTIFY changed)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString topTitle READ topTitle NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString readTime READ readTime NOTIFY changed)
    Q_PROPERTY(int cursor READ cursor NOTIFY cursorChanged)
    Q_PROPERTY(int progress READ progress NOTIFY cursorChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(bool voiceMode READ voiceMode NOTIFY changed)
    Q_PROPERTY(int pace READ pace NOTIFY changed)
    Q_PROPERTY(int textSize READ textSize NOTIFY changed)
    Q_PROPERTY(int widthPct READ widthPct NOTIFY changed)
    Q_PROPERTY(QString fontKind READ fontKind NOTIFY changed)
    Q_PROPERTY(QString fontLabel READ fontLabel NOTIFY changed)
    Q_PROPERTY(bool mirror READ mirror NOTIFY changed)
    Q_PROPERTY(bool flip READ flip NOTIFY changed)
    Q_PROPERTY(bool controlsShown READ controlsShown NOTIFY changed)
    Q_PROPERTY(Overlay overlay READ overlay NOTIFY changed)
    Q_PROPERTY(Banner banner READ banner NOTIFY changed)
    Q_PROPERTY(QString bannerBold READ bannerBold NOTIFY changed)
    Q_PROPERTY(QString bannerRest READ bannerRest NOTIFY changed)
    Q_PROPERTY(QString bannerButton READ bannerButton NOTIFY changed)
    Q_PROPERTY(int countdownSeconds READ countdownSeconds NOTIFY changed)
    Q_PROPERTY(qreal countdownFraction READ countdownFraction NOTIFY changed)
    Q_PROPERTY(QString countdownCaption READ countdownCaption NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
    Q_PROPERTY(QString pill READ pill NOTIFY changed)
    Q_PROPERTY(bool assisting READ assisting NOTIFY changed)
    Q_PROPERTY(bool micDenied READ micDenied NOTIFY changed)
    Q_PROPERTY(int paragraphNumber READ paragraphNumber NOTIFY cursorChanged)
    Q_PROPERTY(QString deviceWord READ deviceWord CONSTANT)

public:
    /// The take's phase, the dialog over the text and the banner, as QML compares them.
    enum class Phase { Idle, Countdown, Live, Paused, Ended };
    Q_ENUM(Phase)
    enum class Overlay { None, Mic, Leave };
    Q_ENUM(Overlay)
    enum class Banner { None, Recovered, MicDenied, NoMicrophone, EngineFailed, NoEngine };
    Q_ENUM(Banner)

    explicit PrompterPlayModel(QObject* parent = nullptr);
    ~PrompterPlayModel() override;

    /// Everything but the session's own setup comes from the window once `ctx` and `scriptId`
    /// are set; tests and snapshots hand in a prepared setup instead.
    void attach(PromptSession::Setup setup);

    [[nodiscard]] WindowContext* ctx() const { return m_ctx; }
    void setCtx(WindowContext* ctx);
    [[nodiscard]] QString scriptId() const { return m_scriptId; }
    void setScriptId(const QString& id);
    [[nodiscard]] bool phoneLayout() const { return m_phoneLayout; }
    void setPhoneLayout(bool phone);
    [[nodiscard]] PromptSession* session() const { return m_session.get(); }

    [[nodiscard]] bool found() const { return m_session != nullptr; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString topTitle() const;
    [[nodiscard]] QString body() const;
    [[nodiscard]] QString readTime() const;
    [[nodiscard]] int cursor() const;
    [[nodiscard]] int progress() const;
    [[nodiscard]] Phase phase() const;
    [[nodiscard]] bool voiceMode() const;
    [[nodiscard]] int pace() const;
    [[nodiscard]] int textSize() const;
    [[nodiscard]] int widthPct() const;
    [[nodiscard]] QString fontKind() const;
    [[nodiscard]] QString fontLabel() const;
    [[nodiscard]] bool mirror() const;
    [[nodiscard]] bool flip() const;
    [[nodiscard]] bool controlsShown() const;
    [[nodiscard]] Overlay overlay() const;
    [[nodiscard]] Banner banner() const;
    [[nodiscard]] QString bannerBold() const;
    [[nodiscard]] QString bannerRest() const;
    [[nodiscard]] QString bannerButton() const;
    [[nodiscard]] int countdownSeconds() const;
    [[nodiscard]] qreal countdownFraction() const;
    [[nodiscard]] QString countdownCaption() const;
    [[nodiscard]] QString elapsedText() const;
    [[nodiscard]] QString pill() const;
    [[nodiscard]] bool assisting() const;
    [[nodiscard]] bool micDenied() const;
    [[nodiscard]] int paragraphNumber() const;
    [[nodiscard]] QString deviceWord() const { return QStringLiteral("device"); }

    Q_INVOKABLE void start();
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void end();
    Q_INVOKABLE void tapDisplay();
    Q_INVOKABLE void pressVoice();
    Q_INVOKABLE void pressAuto();
    Q_INVOKABLE void faster();
    Q_INVOKABLE void slower();
    Q_INVOKABLE void largerText();
    Q_INVOKABLE void smallerText();
    Q_INVOKABLE void cycleWidth();
    Q_INVOKABLE void toggleFont();
    Q_INVOKABLE void toggleMirror();
    Q_INVOKABLE void toggleFlip();
    Q_INVOKABLE void pressBannerButton();
    Q_INVOKABLE void allowMicrophone();
    Q_INVOKABLE void useAutoScroll();
    Q_INVOKABLE void keepGoing();
    Q_INVOKABLE void confirmLeave();
    Q_INVOKABLE void nextParagraph();
    Q_INVOKABLE void previousParagraph();
    /// Goes to `address` now, or opens the leave dialog while counting down or live.
    Q_INVOKABLE void leaveTo(const QString& address);
    /// A key press with its Qt key, text and modifiers; true when the key was taken over.
    Q_INVOKABLE bool keyDown(int key, const QString& text, bool repeat, int modifiers);
    Q_INVOKABLE void keyUp(int key, const QString& text);
    Q_INVOKABLE void windowShown();

    /// The key name the button map uses for a Qt key ("ArrowRight", " ", "a", …).
    [[nodiscard]] static std::string keyName(int key, const QString& text);

signals:
    void ctxChanged();
    void changed();
    void cursorChanged();

private:
    void openFromWindow();
    void watchWindow();
    void openFeed(const Script& script);
    void guardWindow();
    void refreshEngines();
    void refreshScript();

    WindowContext* m_ctx = nullptr;
    WindowContext* m_guarded = nullptr;
    QString m_scriptId;
    bool m_phoneLayout = false;
    std::shared_ptr<LocalStore> m_store;
    /// Where the script comes from: the prompter's list, or the desk's for "Prompt here".
    const StoreKey* m_source = &prompterkeys::kScripts;
    class LinkLiveReporter;
    // Declared before the session, so the session's last report (null) still finds it.
    std::unique_ptr<LinkLiveReporter> m_reporter;
    std::unique_ptr<PromptSession> m_session;
    // The window's own services when opened from the window.
    QtSessionClock* m_clock = nullptr;
    SpeechVoiceInput* m_voice = nullptr;
    QPointer<PrompterFeed> m_feed;
    MeterMicrophoneAccess* m_microphone = nullptr;
    DesktopScreenAwake* m_awake = nullptr;
    VoicePackService* m_pack = nullptr;
    std::function<void()> m_unsubscribeScripts;
    std::function<void()> m_removeCommandHandler;
    std::function<void()> m_unsubscribePack;
};

} // namespace tellwave
