#pragma once

#include "prompter/promptersettings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QTimer;

namespace tellwave {

class LocalStore;
class MicLevelMeter;
class VoicePackService;
class WindowContext;

/// The prompter settings screen (`/prompter/settings`): every card's state over the stored
/// `PrompterSettings`, remapping, the mic check and the voice pack card.
class PrompterSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)
    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(QStringList accents READ accents NOTIFY changed)
    Q_PROPERTY(QString accent READ accent NOTIFY changed)
    Q_PROPERTY(bool waitOnPause READ waitOnPause NOTIFY changed)
    Q_PROPERTY(int defaultWpm READ defaultWpm NOTIFY changed)
    Q_PROPERTY(QString defaultFont READ defaultFont NOTIFY changed)
    Q_PROPERTY(int defaultSize READ defaultSize NOTIFY changed)
    Q_PROPERTY(QString remoteName READ remoteName NOTIFY changed)
    /// The paired desk's name; empty while unpaired.
    Q_PROPERTY(QString deskName READ deskName NOTIFY changed)
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed)
    Q_PROPERTY(QString listening READ listening NOTIFY changed)
    Q_PROPERTY(QString lastButton READ lastButton NOTIFY changed)
    Q_PROPERTY(bool micRunning READ micRunning NOTIFY micChanged)
    Q_PROPERTY(int micPercent READ micPercent NOTIFY micChanged)
    Q_PROPERTY(QString micResult READ micResult NOTIFY micChanged)
    Q_PROPERTY(bool micGood READ micGood NOTIFY micChanged)
    Q_PROPERTY(QString micButton READ micButton NOTIFY micChanged)
    Q_PROPERTY(QString packStatus READ packStatus NOTIFY packChanged)
    Q_PROPERTY(qreal packProgress READ packProgress NOTIFY packChanged)
    Q_PROPERTY(QString packNote READ packNote NOTIFY packChanged)
    Q_PROPERTY(bool packWarning READ packWarning NOTIFY packChanged)
    Q_PROPERTY(QString packButton READ packButton NOTIFY packChanged)
    Q_PROPERTY(bool packRemovable READ packRemovable NOTIFY packChanged)

public:
    static constexpr int micCheckMs = 10000;

    explicit PrompterSettingsModel(QObject* parent = nullptr);
    ~PrompterSettingsModel() override;

    /// Tests and snapshots: the store alone; no meter or voice pack service.
    void attach(std::shared_ptr<LocalStore> store);
    /// The voice pack card's service (the window's; tests give their own).
    void attachVoicePack(VoicePackService* pack);

    [[nodiscard]] WindowContext* ctx() const { return m_ctx; }
    void setCtx(WindowContext* ctx);
    [[nodiscard]] PrompterSettings settings() const;

    [[nodiscard]] QVariantList languages() const;
    [[nodiscard]] QString language() const;
    [[nodiscard]] QStringList accents() const;
    [[nodiscard]] QString accent() const;
    [[nodiscard]] bool waitOnPause() const { return settings().waitOnPause; }
    [[nodiscard]] int defaultWpm() const { return settings().defaultWpm; }
    [[nodiscard]] QString defaultFont() const;
    [[nodiscard]] int defaultSize() const { return settings().defaultSize; }
    [[nodiscard]] QString remoteName() const;
    [[nodiscard]] QString deskName() const;
    /// One entry per action: {action, label, keys}.
    [[nodiscard]] QVariantList buttons() const;
    [[nodiscard]] QString listening() const { return QString::fromStdString(m_listening); }
    [[nodiscard]] QString lastButton() const { return m_lastButton; }
    [[nodiscard]] bool micRunning() const { return m_micRunning; }
    [[nodiscard]] int micPercent() const { return m_micPercent; }
    [[nodiscard]] QString micResult() const { return m_micResult; }
    [[nodiscard]] bool micGood() const { return m_micGood; }
    [[nodiscard]] QString micButton() const;
    [[nodiscard]] QString packStatus() const;
    [[nodiscard]] qreal packProgress() const;
    [[nodiscard]] QString packNote() const;
    [[nodiscard]] bool packWarning() const;
    [[nodiscard]] QString packButton() const;
    /// "Remove from this device" is offered once the pack is installed.
    [[nodiscard]] bool packRemovable() const;

    /// Choosing a language also chooses its first accent.
    Q_INVOKABLE void setLanguage(const QString& code);
    Q_INVOKABLE void setAccent(const QString& accent);
    Q_INVOKABLE void setWaitOnPause(bool on);
    Q_INVOKABLE void setDefaultWpm(int wpm);
    Q_INVOKABLE void setDefaultFont(const QString& font);
    Q_INVOKABLE void smallerSize();
    Q_INVOKABLE void largerSize();
    /// Starts listening for `action`'s key; pressing the same button again stops.
    Q_INVOKABLE void toggleListening(const QString& action);
    Q_INVOKABLE void remapFirst();
    Q_INVOKABLE void resetButtons();
    /// Any key on the screen; true when it was taken over for remapping.
    Q_INVOKABLE bool keyPressed(int key, const QString& text);
    /// The same with the key's name, as the button map stores it.
    bool keyNamed(const std::string& name);
    Q_INVOKABLE void checkMic();
    Q_INVOKABLE void downloadPack();
    Q_INVOKABLE void removePack();

    // The mic check's meter, also driven by tests.
    void micLevel(double level);
    void micLost();
    void micTimeUp();

signals:
    void ctxChanged();
    void changed();
    void micChanged();
    void packChanged();

private:
    void change(const nlohmann::json& change);
    void stopMeter();

    WindowContext* m_ctx = nullptr;
    std::shared_ptr<LocalStore> m_store;
    std::function<void()> m_unsubscribe;
    std::function<void()> m_unsubscribePairing;
    std::string m_listening;
    QString m_lastButton;
    bool m_micRunning = false;
    bool m_micHeardAny = false;
    bool m_micHadLevel = false;
    double m_micPeak = 0;
    int m_micPercent = 0;
    QString m_micResult;
    bool m_micGood = false;
    bool m_micChecked = false;
    std::unique_ptr<MicLevelMeter> m_meter;
    QTimer* m_micTimer = nullptr;
    QPointer<VoicePackService> m_pack;
    std::function<void()> m_unsubscribePack;
};

} // namespace tellwave
