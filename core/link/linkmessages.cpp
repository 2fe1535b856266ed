/*
 * Checks at compile time that kLinkMessages lists its entries in enum order, so linkMessageInfo
 * may index it directly, and maps wire names back to types.
 */
#include "link/linkmessages.h"

namespace tellwave {

static_assert(
    [] {
        for (std::size_t k = 0; k < kLinkMessages.size(); ++k) {
            if (static_cast<std::size_t>(kLinkMessages[k].type) != k) {
                return false;
            }
        }
        return true;
    }(),
    "kLinkMessages is indexed by LinkMessageType");

std::optional<LinkMessageType> linkMessageType(std::string_view name)
{
    // An exact, case-sensitive comparison over the table.
    for (const LinkMessageInfo& info : kLinkMessages) {
        if (info.name == name) {
            return info.type;
        }
    }
    return std::nullopt;
}

} // namespace tellwave
