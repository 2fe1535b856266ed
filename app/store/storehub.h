#pragma once

#include "store/storechange.h"

#include <functional>
#include <memory>
#include <vector>

namespace tellwave {

class IKeyValueFile;
class IStoreBus;
class LocalStore;

/// The process's side of the key-value store: one persistent file, the windows of this process,
/// and the bus to the program's other processes. A window's change reaches the other windows of
/// this process through `post` (later, like the store's change event), and other processes
/// through the bus; never the window that made it.
class StoreHub {
public:
    /// Runs a task later on the windows' thread.
    using Post = std::function<void(std::function<void()>)>;

    StoreHub(std::shared_ptr<IKeyValueFile> file, std::shared_ptr<IStoreBus> bus, Post post);
    ~StoreHub();
    StoreHub(const StoreHub&) = delete;
    StoreHub& operator=(const StoreHub&) = delete;

    /// A new window's store, with an empty cache. The hub forgets it when it is destroyed.
    [[nodiscard]] std::shared_ptr<LocalStore> openWindow();

private:
    void broadcast(const LocalStore* origin, const StoreChange& change);
    void deliver(const LocalStore* except, const StoreChange& change);

    std::shared_ptr<IKeyValueFile> m_file;
    std::shared_ptr<IStoreBus> m_bus;
    Post m_post;
    std::vector<std::weak_ptr<LocalStore>> m_windows;
    // Lets posted deliveries notice that the hub has gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tellwave
