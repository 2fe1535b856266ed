#pragma once

#include "prompter/sessionports.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tellwave {

class MicLevelMeter;

/// Asks for the microphone by opening a level meter: the first level means "granted", a meter
/// that cannot start (or stays silent for three seconds) "denied".
class MeterMicrophoneAccess final : public QObject, public IMicrophoneAccess {
    Q_OBJECT

public:
    explicit MeterMicrophoneAccess(QObject* parent = nullptr);
    ~MeterMicrophoneAccess() override;

    void request(std::function<void(bool granted)> answer) override;
    [[nodiscard]] bool present() const override;

private:
    void finish(bool granted);

    std::unique_ptr<MicLevelMeter> m_meter;
    std::function<void(bool)> m_answer;
};

/// `keepScreenAwake` held for the session; a new hold releases the previous one once it is got.
class DesktopScreenAwake final : public QObject, public IScreenAwake {
    Q_OBJECT

public:
    explicit DesktopScreenAwake(QObject* parent = nullptr);
    ~DesktopScreenAwake() override;

    void hold() override;
    void release() override;

private:
    std::function<void()> m_release;
    int m_generation = 0;
};

} // namespace tellwave
