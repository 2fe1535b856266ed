#include "studio/studiostorageclient.h"

#include "shell/windowcontext.h"

#include <QMetaObject>

namespace tellwave {

namespace {

struct ProcessStudio {
    std::mutex mutex;
    std::weak_ptr<StudioStorage> storage;
    std::filesystem::path folder;
};

ProcessStudio& processStudio()
{
    static ProcessStudio studio;
    return studio;
}

} // namespace

std::shared_ptr<StudioStorage> processStudioStorage()
{
    ProcessStudio& studio = processStudio();
    const std::lock_guard lock(studio.mutex);
    if (auto storage = studio.storage.lock()) {
        return storage;
    }
    StudioDatabase::Options options;
    options.folder = studio.folder.empty() ? StudioDatabase::defaultFolder() : studio.folder;
    // Nothing touches the disk here: the database opens on the storage thread at its first
    // operation.
    auto storage = std::make_shared<StudioStorage>(std::move(options));
    studio.storage = storage;
    return storage;
}

void setProcessStudioFolder(const std::filesystem::path& folder)
{
    ProcessStudio& studio = processStudio();
    const std::lock_guard lock(studio.mutex);
    studio.folder = folder;
}

void StudioStorageClient::Mailbox::deliver(std::function<void()> call)
{
    const std::lock_guard lock(m_mutex);
    if (m_receiver) {
        QMetaObject::invokeMethod(m_receiver, std::move(call), Qt::QueuedConnection);
    }
}

void StudioStorageClient::Mailbox::close()
{
    const std::lock_guard lock(m_mutex);
    m_receiver = nullptr;
}

StudioStorageClient::StudioStorageClient(std::shared_ptr<StudioStorage> storage, QObject* parent)
    : QObject(parent)
    , m_storage(std::move(storage))
    , m_mailbox(std::make_shared<Mailbox>(this))
{
    std::weak_ptr<Mailbox> mailbox = m_mailbox;
    m_subscription = m_storage->changes().subscribe([mailbox, this](std::uint64_t) {
        if (auto box = mailbox.lock()) {
            // `this` is only touched on its own thread, and only while the mailbox is open.
            box->deliver([this] { emit studioChanged(); });
        }
    });
}

StudioStorageClient::StudioStorageClient(WindowContext& /*window*/)
    : StudioStorageClient(processStudioStorage())
{}

StudioStorageClient::~StudioStorageClient()
{
    m_storage->changes().unsubscribe(m_subscription);
    m_mailbox->close();
}

StudioStorageClient& windowStudio(WindowContext& window)
{
    return window.slot<StudioStorageClient>();
}

} // namespace tellwave
