#pragma once

#include "link/linkenvelope.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tellwave {

/// The message ids a bus has already handled, in the order they were added. Above keepAtMost
/// ids it keeps only the keepAfterCut newest. Its memory is taken once, at construction: a
/// ring of fixed-size slots and an open-addressing index into it, so handling messages never
/// allocates and the set cannot grow however many arrive.
class SeenMids {
public:
    static constexpr std::size_t keepAtMost = 2000;
    static constexpr std::size_t keepAfterCut = 1000;

    SeenMids();

    /// Adds `mid` unless it is already there; false when it was (or is too long to keep, so a
    /// caller treats it as handled rather than remembering part of it).
    [[nodiscard]] bool insert(std::string_view mid);
    [[nodiscard]] bool contains(std::string_view mid) const;
    [[nodiscard]] std::size_t size() const { return m_size; }
    /// Bytes held, the same from construction on.
    [[nodiscard]] std::size_t memoryBytes() const;

private:
    static constexpr std::size_t kRingSize = keepAtMost + 1;
    static constexpr std::size_t kIndexSize = 4096; // a power of two over twice kRingSize
    static constexpr std::uint16_t kEmpty = 0xFFFF;
    static_assert(kIndexSize >= 2 * kRingSize && (kIndexSize & (kIndexSize - 1)) == 0);

    struct Slot {
        std::array<char, kMaxMidLength> text{};
        std::uint8_t length = 0;
        [[nodiscard]] std::string_view view() const { return {text.data(), length}; }
    };

    /// The index position holding `mid`, or the empty one where it would go.
    [[nodiscard]] std::size_t probe(std::string_view mid) const;
    void rebuildIndex();

    std::vector<Slot> m_ring;
    std::vector<std::uint16_t> m_index;
    std::size_t m_first = 0; ///< ring position of the oldest id
    std::size_t m_size = 0;
};

} // namespace tellwave
