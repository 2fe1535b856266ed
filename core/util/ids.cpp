/*
 * Formats 16 bytes as a version-4 UUID: the version and variant bits are forced, then lowercase
 * hex is written with hyphens before bytes 4, 6, 8 and 10, giving the 8-4-4-4-12 groups.
 */
#include "util/ids.h"

#include <string_view>

namespace tellwave {

std::string uuidV4FromBytes(std::array<std::uint8_t, 16> bytes)
{
    // High nibble of byte 6 becomes 4.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    // Top two bits of byte 8 become 1 and 0.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        if (k == 4 || k == 6 || k == 8 || k == 10) {
            text.push_back('-');
        }
        text.push_back(kHex[bytes[k] >> 4]);
        text.push_back(kHex[bytes[k] & 0x0F]);
    }
    return text;
}

} // namespace tellwave
