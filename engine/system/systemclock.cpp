/*
 * Wraps the system clock, the local time zone and the operating system's random source, so callers
 * get plain numbers and strings.
 */
#include "system/systemclock.h"

#include "util/ids.h"

#include <chrono>
#include <ctime>
#include <random>

namespace tellwave {

std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t localUtcOffsetMs(std::int64_t utcMs)
{
    // Rounds down to whole seconds: -1 ms becomes (-1 - 999) / 1000 = -1 s rather than 0, so
    // moments just before the epoch use the right second.
    const auto seconds = static_cast<std::time_t>(utcMs >= 0 ? utcMs / 1000 : (utcMs - 999) / 1000);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return 0;
    }
    return static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
}

std::string newId()
{
    // random_device reads the kernel's random source on Linux.
    thread_local std::random_device device;
    std::array<std::uint8_t, 16> bytes{};
    // Each 32-bit draw fills four bytes, lowest byte first, and four draws give the 16 bytes.
    for (std::size_t k = 0; k < bytes.size(); k += 4) {
        const unsigned int word = device();
        for (std::size_t b = 0; b < 4; ++b) {
            bytes[k + b] = static_cast<std::uint8_t>(word >> (8 * b));
        }
    }
    return uuidV4FromBytes(bytes);
}

} // namespace tellwave
