#pragma once

#include "studio/studiostorage.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace tellwave {

class WindowContext;

/// The process's one studio storage, made on first use in the default studio folder and kept
/// while anyone holds it.
[[nodiscard]] std::shared_ptr<StudioStorage> processStudioStorage();
/// Where the next storage made by processStudioStorage() keeps the studio (tests, a scratch
/// folder); empty for the default. A storage already made keeps its folder.
void setProcessStudioFolder(const std::filesystem::path& folder);

/// A window's way to the studio storage: work runs on the storage thread, answers come back on
/// this object's thread, and answers for an object already gone are dropped.
class StudioStorageClient : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StudioStorageClient)

public:
    explicit StudioStorageClient(std::shared_ptr<StudioStorage> storage = processStudioStorage(),
                                 QObject* parent = nullptr);
    /// The window's client, made on first use (WindowContext::slot).
    explicit StudioStorageClient(WindowContext& window);
    ~StudioStorageClient() override;

    /// Runs `operation` on the storage thread and hands its result to `done` here.
    template <typename Operation, typename Done> void call(Operation operation, Done done)
    {
        using R = std::invoke_result_t<Operation, StudioDatabase&>;
        std::shared_ptr<Mailbox> mailbox = m_mailbox;
        m_storage->post(std::move(operation), [mailbox, done = std::move(done)](R result) mutable {
            mailbox->deliver([done = std::move(done), result = std::move(result)]() mutable {
                done(std::move(result));
            });
        });
    }

    [[nodiscard]] StudioStorage& storage() const { return *m_storage; }
    /// For work that outlives this client (an export on a worker thread).
    [[nodiscard]] std::shared_ptr<StudioStorage> sharedStorage() const { return m_storage; }

signals:
    /// Takes or edits changed (in any window or process thread of this program).
    void studioChanged();

private:
    /// The only way from the storage thread to this object: cleared, under its lock, before
    /// the object goes, so nothing is ever posted to a deleted receiver.
    class Mailbox {
    public:
        explicit Mailbox(QObject* receiver)
            : m_receiver(receiver)
        {}
        void deliver(std::function<void()> call);
        void close();

    private:
        std::mutex m_mutex;
        QObject* m_receiver;
    };

    std::shared_ptr<StudioStorage> m_storage;
    std::shared_ptr<Mailbox> m_mailbox;
    std::uint64_t m_subscription = 0;
};

/// The window's studio client.
[[nodiscard]] StudioStorageClient& windowStudio(WindowContext& window);

} // namespace tellwave
