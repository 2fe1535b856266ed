#include "speech/recognizerthread.h"

#include <pthread.h>

namespace tellwave {

RecognizerThread::RecognizerThread(RecognizerWorker::DecoderFactory factory,
                                   RecognizerWorker::ReplySink sink)
    : m_worker(std::move(factory), std::move(sink))
    , m_thread([this] { run(); })
{
    pthread_setname_np(m_thread.native_handle(), "recognizer");
}

RecognizerThread::~RecognizerThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_one();
    m_thread.join();
}

void RecognizerThread::post(SpeechMessage message)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(message));
    }
    m_wake.notify_one();
}

void RecognizerThread::run()
{
    for (;;) {
        SpeechMessage message;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping) {
                return;
            }
            message = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_worker.handle(std::move(message));
    }
}

} // namespace tellwave
