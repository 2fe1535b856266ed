#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tellwave {

/// A version-4 UUID in its 36-character text form, made from 16 random bytes (the version and
/// variant bits are set here). The randomness comes from the caller: see newId() in engine.
[[nodiscard]] std::string uuidV4FromBytes(std::array<std::uint8_t, 16> bytes);

} // namespace tellwave
