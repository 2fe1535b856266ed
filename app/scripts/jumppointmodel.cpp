/*
 * Holds the editor's paragraph excerpts as a one-role list model and replaces the list by
 * comparing it with the new one, so a view only rebuilds the rows that differ. setExcerpts skips
 * the matching head and tail, then removes or inserts the surplus of the differing middle and
 * reports the overlap as changed data. countChanged fires only when the length differs.
 */
#include "scripts/jumppointmodel.h"

#include <algorithm>
#include <cstddef>

namespace tellwave {

int JumpPointModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant JumpPointModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count()) {
        return {};
    }
    return role == ExcerptRole ? QVariant(m_excerpts[static_cast<std::size_t>(index.row())])
                               : QVariant();
}

QHash<int, QByteArray> JumpPointModel::roleNames() const
{
    return {{ExcerptRole, "excerpt"}};
}

void JumpPointModel::setExcerpts(std::vector<QString> excerpts)
{
    const std::size_t oldSize = m_excerpts.size();
    const std::size_t newSize = excerpts.size();
    const std::size_t shortest = std::min(oldSize, newSize);
    std::size_t head = 0;
    while (head < shortest && m_excerpts[head] == excerpts[head]) {
        ++head;
    }
    std::size_t tail = 0;
    // The tail scan is bounded by shortest - head so it never overlaps the head; e.g. old [a,b,c],
    // new [a,c]: head 1, tail 1, old middle 1 (b), new middle 0, so only row 1 is removed.
    while (tail < shortest - head &&
           m_excerpts[oldSize - 1 - tail] == excerpts[newSize - 1 - tail]) {
        ++tail;
    }
    // Rows [head, size - tail) differ: change what both have, then insert or remove the rest.
    const std::size_t oldMiddle = oldSize - head - tail;
    const std::size_t newMiddle = newSize - head - tail;
    const std::size_t common = std::min(oldMiddle, newMiddle);
    const auto row = [](std::size_t at) { return static_cast<int>(at); };
    // The surplus is cut or added just past the overlap; e.g. old middle 3, new middle 1: rows
    // head+1 to head+2 are removed and row head is updated in place.
    if (newMiddle < oldMiddle) {
        beginRemoveRows({}, row(head + common), row(head + oldMiddle - 1));
        m_excerpts.erase(m_excerpts.begin() + static_cast<std::ptrdiff_t>(head + common),
                         m_excerpts.begin() + static_cast<std::ptrdiff_t>(head + oldMiddle));
        endRemoveRows();
    } else if (newMiddle > oldMiddle) {
        beginInsertRows({}, row(head + common), row(head + newMiddle - 1));
        m_excerpts.insert(m_excerpts.begin() + static_cast<std::ptrdiff_t>(head + common),
                          excerpts.begin() + static_cast<std::ptrdiff_t>(head + common),
                          excerpts.begin() + static_cast<std::ptrdiff_t>(head + newMiddle));
        endInsertRows();
    }
    if (common > 0) {
        for (std::size_t at = head; at < head + common; ++at) {
            m_excerpts[at] = std::move(excerpts[at]);
        }
        emit dataChanged(index(row(head)), index(row(head + common - 1)), {ExcerptRole});
    }
    if (oldSize != newSize) {
        emit countChanged();
    }
}

} // namespace tellwave
