/*
 * Two Qt adapters for the session's ports. `MeterMicrophoneAccess` answers a microphone request by
 * briefly opening a level meter. `DesktopScreenAwake` keeps one `keepScreenAwake` hold, using a
 * generation counter to let go of holds that arrive after they are no longer wanted.
 */
#include "prompter/windowports.h"

#include "speech/miclevelmeter.h"
#include "system/screenawake.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTimer>

#include <utility>

namespace tellwave {

namespace {

constexpr int kMicAnswerMs = 3000;

} // namespace

MeterMicrophoneAccess::MeterMicrophoneAccess(QObject* parent)
    : QObject(parent)
{}

MeterMicrophoneAccess::~MeterMicrophoneAccess() = default;

bool MeterMicrophoneAccess::present() const
{
    return !QMediaDevices::audioInputs().isEmpty();
}

void MeterMicrophoneAccess::request(std::function<void(bool granted)> answer)
{
    // A request still pending is answered "denied" before the new one replaces it.
    if (m_meter) {
        finish(false);
    }
    m_answer = std::move(answer);
    m_meter = std::make_unique<MicLevelMeter>();
    connect(m_meter.get(), &MicLevelMeter::level, this, [this] { finish(true); });
    connect(m_meter.get(), &MicLevelMeter::lost, this, [this] { finish(false); });
    // The meter is the context, so this timeout is dropped once the meter is deleted.
    QTimer::singleShot(kMicAnswerMs, m_meter.get(), [this] { finish(false); });
    m_meter->start();
}

void MeterMicrophoneAccess::finish(bool granted)
{
    // Only the first of level, loss or timeout answers; later ones find no meter.
    if (!m_meter) {
        return;
    }
    // Closed again at once: the question was only whether it opens.
    m_meter->disconnect(this);
    m_meter->stop();
    // Deleted later, not now, since `finish` can run inside one of the meter's own signals.
    m_meter.release()->deleteLater();
    // The answer is taken out before it runs, so it may start a new request.
    if (auto answer = std::exchange(m_answer, nullptr)) {
        answer(granted);
    }
}

DesktopScreenAwake::DesktopScreenAwake(QObject* parent)
    : QObject(parent)
{}

DesktopScreenAwake::~DesktopScreenAwake()
{
    release();
}

void DesktopScreenAwake::hold()
{
    // The grant can arrive after a later `hold` or `release`; the captured number tells a stale
    // grant apart.
    const int generation = ++m_generation;
    keepScreenAwake(this, [this, generation](std::function<void()> release) {
        if (generation != m_generation) {
            release(); // released (or held again) meanwhile
            return;
        }
        if (m_release) {
            // The previous hold is let go only once the new one is held, so the screen stays
            // covered in between.
            m_release();
        }
        m_release = std::move(release);
    });
}

void DesktopScreenAwake::release()
{
    // Raised so a grant still on its way is released on arrival.
    ++m_generation;
    if (auto release = std::exchange(m_release, nullptr)) {
        release();
    }
}

} // namespace tellwave
