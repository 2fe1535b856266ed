#include "store/storedvalue.h"

#include "store/jsonvariant.h"

#include <utility>

namespace tellwave {

StoredValue::StoredValue(std::shared_ptr<LocalStore> store, std::string key,
                         LocalStore::Json fallback, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_key(std::move(key))
    , m_fallback(std::move(fallback))
{
    m_unsubscribe = m_store->subscribeStored(m_key, [this] { emit valueChanged(); });
}

StoredValue::~StoredValue()
{
    m_unsubscribe();
}

LocalStore::Json StoredValue::json() const
{
    return m_store->readStored(m_key, m_fallback);
}

QVariant StoredValue::value() const
{
    return jsonToVariant(json());
}

void StoredValue::set(const QVariant& value)
{
    setJson(variantToJson(value));
}

void StoredValue::setJson(const LocalStore::Json& value)
{
    m_store->writeStored(m_key, value, m_fallback);
}

} // namespace tellwave
