/*
 * uuidV4FromBytes forces the version nibble to 4 and the variant bits to binary 10, so a 0xFF byte
 * turns into bf and a 0x00 byte into 80.
 */
#include "util/ids.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

TEST(Ids, FormatsAVersionFourUuid)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes.fill(0xFF);
    EXPECT_EQ(uuidV4FromBytes(bytes), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    bytes.fill(0x00);
    EXPECT_EQ(uuidV4FromBytes(bytes), "00000000-0000-4000-8000-000000000000");
}

} // namespace
} // namespace tellwave
