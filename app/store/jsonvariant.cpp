#include "store/jsonvariant.h"

#include <QJSValue>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <cstdint>

namespace tellwave {

QVariant jsonToVariant(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return value.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return QVariant::fromValue(value.get<qint64>());
    case nlohmann::json::value_t::number_unsigned:
        return QVariant::fromValue(value.get<quint64>());
    case nlohmann::json::value_t::number_float:
        return value.get<double>();
    case nlohmann::json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case nlohmann::json::value_t::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const nlohmann::json& item : value) {
            list.append(jsonToVariant(item));
        }
        return list;
    }
    case nlohmann::json::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it) {
            map.insert(QString::fromStdString(it.key()), jsonToVariant(it.value()));
        }
        return map;
    }
    default:
        return QVariant::fromValue(nullptr);
    }
}

nlohmann::json variantToJson(const QVariant& input)
{
    const QVariant value = input.metaType().id() == qMetaTypeId<QJSValue>()
                               ? input.value<QJSValue>().toVariant()
                               : input;
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // QML hands every number over as a double; keep whole ones whole in the stored text.
        if (std::trunc(number) == number && std::abs(number) < 9.0e15) {
            return static_cast<std::int64_t>(number);
        }
        return number;
    }
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        nlohmann::json array = nlohmann::json::array();
        for (const QVariant& item : value.toList()) {
            array.push_back(variantToJson(item));
        }
        return array;
    }
    case QMetaType::QVariantMap: {
        nlohmann::json object = nlohmann::json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            object[it.key().toStdString()] = variantToJson(it.value());
        }
        return object;
    }
    default:
        if (value.canConvert<QVariantMap>()) {
            return variantToJson(value.toMap());
        }
        if (value.canConvert<QString>()) {
            return value.toString().toStdString();
        }
        return nullptr;
    }
}

} // namespace tellwave
