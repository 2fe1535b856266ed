/*
 * Reads columns of a result row as text or numbers. An index past the end reads the same as NULL.
 */
#include "store/database.h"

#include <charconv>

namespace tellwave::server {

std::string SqlRow::text(std::size_t index) const
{
    if (index >= columns.size() || !columns[index]) {
        return {};
    }
    return *columns[index];
}

std::int64_t SqlRow::integer(std::size_t index) const
{
    const std::string value = text(index);
    std::int64_t result = 0;
    // On text that is not a number, from_chars leaves result unchanged, so NULL or "" gives 0. A
    // numeric prefix is kept, so "12x" gives 12.
    std::from_chars(value.data(), value.data() + value.size(), result);
    return result;
}

bool SqlRow::isNull(std::size_t index) const
{
    return index >= columns.size() || !columns[index];
}

} // namespace tellwave::server
