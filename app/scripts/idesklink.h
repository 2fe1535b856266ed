#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tellwave {

/// The desk link as the library sees it: which paired devices are connected, and a way to
/// address a message to one. The link's own issue implements it; until then there is none.
class IDeskLink {
public:
    virtual ~IDeskLink() = default;
    [[nodiscard]] virtual bool isConnected(const std::string& deviceId) const = 0;
    /// Hands the message over without waiting; it carries its `to`.
    virtual void send(const nlohmann::json& message) = 0;
};

} // namespace tellwave
