#pragma once

#include "prompter/sessionclock.h"

#include <QObject>

#include <map>

class QTimer;

namespace tellwave {

/// The system clock and Qt timers on the window's thread.
class QtSessionClock final : public QObject, public ISessionClock {
    Q_OBJECT

public:
    explicit QtSessionClock(QObject* parent = nullptr);
    ~QtSessionClock() override;

    [[nodiscard]] std::int64_t now() const override;
    [[nodiscard]] TimerId startTimer(std::int64_t intervalMs, bool repeating,
                                     std::function<void()> fire) override;
    void stopTimer(TimerId id) override;

private:
    TimerId m_next = 1;
    std::map<TimerId, QTimer*> m_timers;
};

} // namespace tellwave
