#pragma once

#include <QVariant>

#include <nlohmann/json.hpp>

namespace tellwave {

/// Stored JSON values as QML sees them, and back. Numbers that are whole stay integers.
[[nodiscard]] QVariant jsonToVariant(const nlohmann::json& value);
[[nodiscard]] nlohmann::json variantToJson(const QVariant& value);

} // namespace tellwave
