/*
 * Runs one UpdateTask on its own QThread, building the NetworkUpdateBackend inside that thread
 * from a copy of the settings.
 */
#include "updates/updaterunner.h"

#include "updates/networkupdatebackend.h"
#include "updates/updatetask.h"
#include "updates/windowupdatefront.h"

#include <QThread>

namespace tellwave {

UpdateRunner::UpdateRunner(UpdateSettings settings, std::unique_ptr<WindowUpdateFront> front)
    : m_settings(std::move(settings))
    , m_front(std::move(front))
{}

UpdateRunner::~UpdateRunner()
{
    if (!m_thread) {
        return;
    }
    // Closing the front first settles any pending dialog, so the task's blocked ask returns and
    // wait() can finish.
    m_front->close();
    m_thread->requestInterruption();
    m_thread->wait();
}

void UpdateRunner::start()
{
    if (m_thread) {
        return;
    }
    m_thread.reset(QThread::create([settings = m_settings, front = m_front.get()] {
        NetworkUpdateBackend backend(settings);
        UpdateTask(*front, backend, settings.webOrigin.toStdString()).run();
    }));
    m_thread->setObjectName(QStringLiteral("tellwave-update"));
    m_thread->start();
}

} // namespace tellwave
