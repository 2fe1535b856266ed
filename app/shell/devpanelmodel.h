#pragma once

#include "store/localstore.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace tellwave {

/// The hidden developer panel's state, kept in `tellwave.dev` so that it survives restarts and
/// follows other windows.
class DevPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window")
    Q_PROPERTY(bool panel READ panel NOTIFY changed)
    Q_PROPERTY(bool webSpeech READ webSpeech NOTIFY changed)
    Q_PROPERTY(bool simulatedVoice READ simulatedVoice NOTIFY changed)
    Q_PROPERTY(bool webSpeechAvailable READ webSpeechAvailable NOTIFY changed)
    Q_PROPERTY(bool hasLink READ hasLink NOTIFY hasLinkChanged)
    Q_PROPERTY(bool deskExtras READ deskExtras NOTIFY deskExtrasChanged)

public:
    explicit DevPanelModel(std::shared_ptr<LocalStore> store, QObject* parent = nullptr);
    ~DevPanelModel() override;

    [[nodiscard]] bool panel() const;
    [[nodiscard]] bool webSpeech() const;
    [[nodiscard]] bool simulatedVoice() const;
    [[nodiscard]] bool webSpeechAvailable() const { return m_webSpeechAvailable; }
    [[nodiscard]] bool hasLink() const { return m_hasLink; }
    /// The desk shell's extra button (the demo library) once the library can load it.
    [[nodiscard]] bool deskExtras() const { return m_deskExtras; }

    void setHasLink(bool hasLink);
    /// Whether the platform offers its own speech recognition, as the speech feature knows.
    void setWebSpeechAvailable(bool available);
    /// What "load demo library" does, once confirmed; the feature that keeps the library says.
    void setDemoLoader(std::function<void()> loader) { m_demoLoader = std::move(loader); }
    void setDeskExtras(bool deskExtras);
    /// What the "Link" row's drops do: mute the shell's link for so many milliseconds.
    void setLinkDropper(std::function<void(int ms)> dropper) { m_linkDropper = std::move(dropper); }
    /// The `dev` query key of the address the shell was first shown with: "1" opens the panel,
    /// "0" closes it, anything else leaves it.
    void applyQuery(const QString& dev);

    Q_INVOKABLE void toggle();
    Q_INVOKABLE void close();
    /// Turning one voice on turns the other off.
    Q_INVOKABLE void setWebSpeech(bool on);
    Q_INVOKABLE void setSimulatedVoice(bool on);
    /// Sends `tellwave:dev` with type "voice-dropout" and ms 8000.
    Q_INVOKABLE void dropVoice();
    Q_INVOKABLE void loadDemoLibrary();
    /// "drop 9s" and "drop 40s": the link behaves as if the network were gone for `ms`.
    Q_INVOKABLE void dropLink(int ms);

signals:
    void changed();
    void hasLinkChanged();
    void deskExtrasChanged();
    void windowEvent(const QString& name, const QVariantMap& detail);

private:
    [[nodiscard]] bool flag(const char* name) const;
    void update(const std::function<void(LocalStore::Json&)>& change);

    std::shared_ptr<LocalStore> m_store;
    bool m_webSpeechAvailable = false;
    std::function<void()> m_demoLoader;
    std::function<void(int)> m_linkDropper;
    bool m_hasLink = false;
    bool m_deskExtras = false;
    LocalStore::Unsubscribe m_unsubscribe;
};

} // namespace tellwave
