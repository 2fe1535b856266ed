#pragma once

#include "store/localstore.h"

#include <QObject>
#include <QVariant>

#include <memory>
#include <string>

namespace tellwave {

/// `watchStored` for screens: the key's current value (the fallback when absent) and a setter,
/// with `valueChanged` whenever the key's listeners are called.
class StoredValue final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)

public:
    StoredValue(std::shared_ptr<LocalStore> store, std::string key, LocalStore::Json fallback,
                QObject* parent = nullptr);
    ~StoredValue() override;

    [[nodiscard]] QString key() const { return QString::fromStdString(m_key); }
    [[nodiscard]] QVariant value() const;
    [[nodiscard]] LocalStore::Json json() const;

    Q_INVOKABLE void set(const QVariant& value);
    void setJson(const LocalStore::Json& value);

signals:
    void valueChanged();

private:
    std::shared_ptr<LocalStore> m_store;
    std::string m_key;
    LocalStore::Json m_fallback;
    LocalStore::Unsubscribe m_unsubscribe;
};

} // namespace tellwave
