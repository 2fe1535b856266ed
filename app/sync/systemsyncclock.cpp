#include "sync/systemsyncclock.h"

#include "system/systemclock.h"

#include <QTimer>

#include <utility>

namespace tellwave {

SystemSyncClock::SystemSyncClock(QObject* parent)
    : QObject(parent)
{}

SystemSyncClock::~SystemSyncClock() = default;

std::int64_t SystemSyncClock::now() const
{
    return nowMs();
}

ISessionClock::TimerId SystemSyncClock::startTimer(std::int64_t intervalMs, bool repeating,
                                                   std::function<void()> fire)
{
    const TimerId id = m_next++;
    auto* timer = new QTimer(this);
    // Coarse timers may fire up to 5 % early; the debounce is stated to the millisecond.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    timer->setInterval(static_cast<int>(intervalMs));
    connect(timer, &QTimer::timeout, this, [this, id, repeating, fire = std::move(fire)] {
        if (!repeating) {
            stopTimer(id);
        }
        fire();
    });
    m_timers[id] = timer;
    timer->start();
    return id;
}

void SystemSyncClock::stopTimer(TimerId id)
{
    const auto found = m_timers.find(id);
    if (found == m_timers.end()) {
        return;
    }
    found->second->stop();
    // Later: the timer may be the one whose call is running.
    found->second->deleteLater();
    m_timers.erase(found);
}

} // namespace tellwave
