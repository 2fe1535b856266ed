#include "store/localstore.h"

#include "store/ikeyvaluefile.h"
#include "util/storedjson.h"

#include <algorithm>
#include <utility>

namespace tellwave {

LocalStore::LocalStore(std::shared_ptr<IKeyValueFile> file, ChangeSink sink)
    : m_file(std::move(file))
    , m_sink(std::move(sink))
    , m_trouble(m_file->trouble())
{}

void LocalStore::setTroubleListener(TroubleListener listener)
{
    m_troubleListener = std::move(listener);
    if (m_trouble != StoreTrouble::None && m_troubleListener) {
        m_troubleListener(m_trouble);
    }
}

void LocalStore::noteTrouble(StoreTrouble trouble)
{
    if (trouble <= m_trouble) {
        return;
    }
    m_trouble = trouble;
    if (m_troubleListener) {
        m_troubleListener(trouble);
    }
}

LocalStore::Json LocalStore::readStored(const std::string& key, const Json& fallback)
{
    if (const auto cached = m_cache.find(key); cached != m_cache.end()) {
        return cached->second ? *cached->second : fallback;
    }
    Json value = fallback;
    if (const std::optional<std::string> text = m_file->read(key)) {
        if (std::optional<Json> parsed = parseStoredJson(*text)) {
            value = std::move(*parsed);
        }
    }
    m_cache[key] = value;
    noteTrouble(m_file->trouble());
    return value;
}

LocalStore::Json LocalStore::writeStored(const std::string& key, const Json& value,
                                         const Json& fallback)
{
    // The current value is read even though it is replaced, so the cache holds the key afterwards
    // exactly as with an update function.
    (void)readStored(key, fallback);
    return store(key, value);
}

LocalStore::Json LocalStore::writeStored(const std::string& key, const Update& update,
                                         const Json& fallback)
{
    return store(key, update(readStored(key, fallback)));
}

LocalStore::Json LocalStore::store(const std::string& key, Json value)
{
    m_cache[key] = value;
    // Replacement rather than an exception for text that is not UTF-8: a write must not fail here.
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // A refused write keeps the value in this window only: other windows would read the old text.
    if (m_file->write(key, text)) {
        if (m_sink) {
            m_sink(StoreChange{key, std::move(text)});
        }
    } else {
        noteTrouble(std::max(StoreTrouble::CannotWrite, m_file->trouble()));
    }
    notify(key);
    return value;
}

void LocalStore::removeStored(const std::string& key)
{
    m_cache[key] = std::nullopt;
    if (m_file->remove(key)) {
        if (m_sink) {
            m_sink(StoreChange{key, std::nullopt});
        }
    } else {
        noteTrouble(std::max(StoreTrouble::CannotWrite, m_file->trouble()));
    }
    notify(key);
}

LocalStore::Unsubscribe LocalStore::subscribeStored(const std::string& key, Listener listener)
{
    const std::size_t id = m_subscribers->nextId++;
    m_subscribers->byKey[key].push_back({id, std::make_shared<Listener>(std::move(listener))});
    return [weak = std::weak_ptr<Subscribers>(m_subscribers), key, id] {
        const std::shared_ptr<Subscribers> subscribers = weak.lock();
        if (!subscribers) {
            return;
        }
        std::vector<Subscriber>& list = subscribers->byKey[key];
        std::erase_if(list, [id](const Subscriber& s) { return s.id == id; });
    };
}

void LocalStore::applyExternalChange(const StoreChange& change)
{
    if (!change.key) {
        return; // the whole store was cleared elsewhere: nothing to act on key by key
    }
    const std::string& key = *change.key;
    if (!isWatched(key)) {
        m_cache.erase(key);
        return;
    }
    if (!change.newText) {
        m_cache[key] = std::nullopt;
    } else if (std::optional<Json> parsed = parseStoredJson(*change.newText)) {
        m_cache[key] = std::move(*parsed);
    } else {
        m_cache.erase(key);
    }
    notify(key);
}

bool LocalStore::isWatched(const std::string& key) const
{
    return m_subscribers->byKey.contains(key);
}

bool LocalStore::isCached(const std::string& key) const
{
    return m_cache.contains(key);
}

void LocalStore::notify(const std::string& key)
{
    const auto found = m_subscribers->byKey.find(key);
    if (found == m_subscribers->byKey.end()) {
        return;
    }
    // A listener may subscribe or unsubscribe while we call: work on a copy, and skip one that
    // was removed by an earlier listener of this round.
    const std::vector<Subscriber> round = found->second;
    for (const Subscriber& subscriber : round) {
        const std::vector<Subscriber>& current = m_subscribers->byKey[key];
        const bool stillThere =
            std::any_of(current.begin(), current.end(),
                        [&](const Subscriber& s) { return s.id == subscriber.id; });
        if (stillThere) {
            (*subscriber.listener)();
        }
    }
}

} // namespace tellwave
