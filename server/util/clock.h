#pragma once

#include <chrono>
#include <cstdint>

namespace tellwave::server {

/// Milliseconds since the epoch, the unit of every stored time.
inline std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace tellwave::server
