#pragma once

#include "prompter/sessionclock.h"

#include <QObject>

#include <map>

class QTimer;

namespace tellwave {

/// The system clock and Qt timers on the window's thread, for the window's sync.
class SystemSyncClock final : public QObject, public ISessionClock {
    Q_OBJECT

public:
    explicit SystemSyncClock(QObject* parent = nullptr);
    ~SystemSyncClock() override;
    Q_DISABLE_COPY_MOVE(SystemSyncClock)

    [[nodiscard]] std::int64_t now() const override;
    [[nodiscard]] TimerId startTimer(std::int64_t intervalMs, bool repeating,
                                     std::function<void()> fire) override;
    void stopTimer(TimerId id) override;

private:
    TimerId m_next = 1;
    std::map<TimerId, QTimer*> m_timers;
};

} // namespace tellwave
