#include "store/storehub.h"

#include "store/ikeyvaluefile.h"
#include "store/istorebus.h"
#include "store/localstore.h"

#include <algorithm>
#include <utility>

namespace tellwave {

StoreHub::StoreHub(std::shared_ptr<IKeyValueFile> file, std::shared_ptr<IStoreBus> bus, Post post)
    : m_file(std::move(file))
    , m_bus(std::move(bus))
    , m_post(std::move(post))
{
    if (m_bus) {
        m_bus->setReceiver([this](const StoreChange& change) { deliver(nullptr, change); });
    }
}

StoreHub::~StoreHub()
{
    *m_alive = false;
    if (m_bus) {
        m_bus->setReceiver({});
    }
}

std::shared_ptr<LocalStore> StoreHub::openWindow()
{
    std::erase_if(m_windows, [](const std::weak_ptr<LocalStore>& w) { return w.expired(); });
    // The window's address is kept only to skip it when delivering; it is never dereferenced.
    auto origin = std::make_shared<const LocalStore*>(nullptr);
    auto store = std::make_shared<LocalStore>(
        m_file, [this, alive = std::weak_ptr<bool>(m_alive), origin](const StoreChange& change) {
            if (!alive.expired()) {
                broadcast(*origin, change);
            }
        });
    *origin = store.get();
    m_windows.push_back(store);
    return store;
}

void StoreHub::broadcast(const LocalStore* origin, const StoreChange& change)
{
    if (m_bus) {
        m_bus->publish(change);
    }
    m_post([this, alive = std::weak_ptr<bool>(m_alive), origin, change] {
        if (!alive.expired()) {
            deliver(origin, change);
        }
    });
}

void StoreHub::deliver(const LocalStore* except, const StoreChange& change)
{
    // Copy: a listener may open or close a window while we deliver.
    const std::vector<std::weak_ptr<LocalStore>> windows = m_windows;
    for (const std::weak_ptr<LocalStore>& weak : windows) {
        if (const std::shared_ptr<LocalStore> window = weak.lock();
            window && window.get() != except) {
            window->applyExternalChange(change);
        }
    }
}

} // namespace tellwave
