#pragma once

#include "speech/recognizerworker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tellwave {

/// A `RecognizerWorker` on its own thread: messages are handled strictly in arrival order, so
/// "ping" is a barrier behind every earlier block. Replies reach `sink` on that thread.
class RecognizerThread {
public:
    RecognizerThread(RecognizerWorker::DecoderFactory factory, RecognizerWorker::ReplySink sink);
    /// Drops what is still queued and joins.
    ~RecognizerThread();

    RecognizerThread(const RecognizerThread&) = delete;
    RecognizerThread& operator=(const RecognizerThread&) = delete;

    void post(SpeechMessage message);

private:
    void run();

    RecognizerWorker m_worker;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<SpeechMessage> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tellwave
