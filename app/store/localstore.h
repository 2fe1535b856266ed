#pragma once

#include "store/storechange.h"
#include "store/storekey.h"
#include "store/storetrouble.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tellwave {

class IKeyValueFile;

/// One window's view of the persistent key-value store: a cache that can hold "absent", a table
/// of listeners per key, and the rules for changes made by other windows. Single-threaded: every
/// call and every listener runs on the window's thread.
class LocalStore {
public:
    using Json = nlohmann::json;
    using Listener = std::function<void()>;
    using Update = std::function<Json(const Json& current)>;
    using Unsubscribe = std::function<void()>;
    /// Told of every change this window managed to persist, so that other windows hear of it.
    using ChangeSink = std::function<void(const StoreChange&)>;
    using TroubleListener = std::function<void(StoreTrouble)>;

    LocalStore(std::shared_ptr<IKeyValueFile> file, ChangeSink sink);
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    /// The key's value; `fallback` when it holds nothing or text that is not JSON. Served from
    /// the cache after the first read, so every reader of a key must pass the same fallback.
    [[nodiscard]] Json readStored(const std::string& key, const Json& fallback);
    /// Stores `value` and calls this window's listeners of the key, even when nothing changed.
    Json writeStored(const std::string& key, const Json& value, const Json& fallback);
    /// As above with the result of `update` applied to the current value.
    Json writeStored(const std::string& key, const Update& update, const Json& fallback);
    /// Removes the key; readers see their fallback. Listeners here and elsewhere are called.
    void removeStored(const std::string& key);
    /// Calls `listener` after every change of the key, in this window or another. The key stays
    /// watched for the life of the store even after its last listener has gone.
    [[nodiscard]] Unsubscribe subscribeStored(const std::string& key, Listener listener);

    /// The same with a key and the fallback it is defined with.
    [[nodiscard]] Json readStored(const StoreKey& key)
    {
        return readStored(key.name, key.fallback);
    }
    Json writeStored(const StoreKey& key, const Json& value)
    {
        return writeStored(key.name, value, key.fallback);
    }
    Json writeStored(const StoreKey& key, const Update& update)
    {
        return writeStored(key.name, update, key.fallback);
    }
    void removeStored(const StoreKey& key) { removeStored(key.name); }
    [[nodiscard]] Unsubscribe subscribeStored(const StoreKey& key, Listener listener)
    {
        return subscribeStored(key.name, std::move(listener));
    }

    /// A change reported by another window.
    void applyExternalChange(const StoreChange& change);

    /// The worst this window has met with the saved data: none, writes refused, or data that
    /// could not be read. Values still read and write through the cache either way.
    [[nodiscard]] StoreTrouble trouble() const { return m_trouble; }
    /// Calls `listener` when the trouble gets worse, and at once when there is trouble already:
    /// at most twice in the life of the window.
    void setTroubleListener(TroubleListener listener);

    [[nodiscard]] bool isWatched(const std::string& key) const;
    /// Whether a read of the key would be served without the persistent store.
    [[nodiscard]] bool isCached(const std::string& key) const;

private:
    struct Subscriber {
        std::size_t id;
        std::shared_ptr<Listener> listener;
    };
    struct Subscribers {
        std::map<std::string, std::vector<Subscriber>> byKey;
        std::size_t nextId = 0;
    };

    void notify(const std::string& key);
    Json store(const std::string& key, Json value);
    void noteTrouble(StoreTrouble trouble);

    std::shared_ptr<IKeyValueFile> m_file;
    ChangeSink m_sink;
    // nullopt marks "absent": the key was removed elsewhere and reads as the caller's fallback.
    // Hashed: screens read on every redraw, and a read must not grow with the number of keys.
    std::unordered_map<std::string, std::optional<Json>> m_cache;
    // Shared so that an unsubscribe handle outliving the store does nothing harmful.
    std::shared_ptr<Subscribers> m_subscribers = std::make_shared<Subscribers>();
    StoreTrouble m_trouble = StoreTrouble::None;
    TroubleListener m_troubleListener;
};

} // namespace tellwave
