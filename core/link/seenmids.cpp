#include "link/seenmids.h"

#include <algorithm>
#include <functional>

namespace tellwave {

static_assert(kMaxMidLength <= 255, "a slot keeps its length in one byte");

SeenMids::SeenMids()
    : m_ring(kRingSize)
    , m_index(kIndexSize, kEmpty)
{}

std::size_t SeenMids::probe(std::string_view mid) const
{
    std::size_t pos = std::hash<std::string_view>{}(mid) & (kIndexSize - 1);
    // Never full (at most kRingSize of kIndexSize positions are used), so this ends.
    while (m_index[pos] != kEmpty && m_ring[m_index[pos]].view() != mid) {
        pos = (pos + 1) & (kIndexSize - 1);
    }
    return pos;
}

bool SeenMids::insert(std::string_view mid)
{
    if (mid.size() > kMaxMidLength) {
        return false;
    }
    const std::size_t pos = probe(mid);
    if (m_index[pos] != kEmpty) {
        return false;
    }
    const std::size_t slotAt = (m_first + m_size) % kRingSize;
    Slot& slot = m_ring[slotAt];
    std::copy(mid.begin(), mid.end(), slot.text.begin());
    slot.length = static_cast<std::uint8_t>(mid.size());
    m_index[pos] = static_cast<std::uint16_t>(slotAt);
    if (++m_size > keepAtMost) {
        m_first = (m_first + m_size - keepAfterCut) % kRingSize;
        m_size = keepAfterCut;
        rebuildIndex();
    }
    return true;
}

bool SeenMids::contains(std::string_view mid) const
{
    return mid.size() <= kMaxMidLength && m_index[probe(mid)] != kEmpty;
}

std::size_t SeenMids::memoryBytes() const
{
    return sizeof(*this) + m_ring.capacity() * sizeof(Slot) +
           m_index.capacity() * sizeof(std::uint16_t);
}

// Linear probing can't simply forget entries, so a cut rebuilds the index from the ids kept;
// it runs once per keepAtMost - keepAfterCut insertions.
void SeenMids::rebuildIndex()
{
    std::fill(m_index.begin(), m_index.end(), kEmpty);
    for (std::size_t k = 0; k < m_size; ++k) {
        const std::size_t slotAt = (m_first + k) % kRingSize;
        m_index[probe(m_ring[slotAt].view())] = static_cast<std::uint16_t>(slotAt);
    }
}

} // namespace tellwave
