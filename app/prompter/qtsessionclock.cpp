#include "prompter/qtsessionclock.h"

#include "system/systemclock.h"

#include <QTimer>

#include <utility>

namespace tellwave {

QtSessionClock::QtSessionClock(QObject* parent)
    : QObject(parent)
{}

QtSessionClock::~QtSessionClock() = default;

std::int64_t QtSessionClock::now() const
{
    return nowMs();
}

ISessionClock::TimerId QtSessionClock::startTimer(std::int64_t intervalMs, bool repeating,
                                                  std::function<void()> fire)
{
    const TimerId id = m_next++;
    auto* timer = new QTimer(this);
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

void QtSessionClock::stopTimer(TimerId id)
{
    const auto found = m_timers.find(id);
    if (found == m_timers.end()) {
        return;
    }
    found->second->stop();
    found->second->deleteLater();
    m_timers.erase(found);
}

} // namespace tellwave
