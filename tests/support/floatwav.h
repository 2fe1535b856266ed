#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace tellwave::testing {

/// 32-bit float WAV, mono at 48 kHz: a damaged or hostile file may hold any value.
inline void writeFloatWav(const std::filesystem::path& path, const std::vector<float>& samples)
{
    std::ofstream out(path, std::ios::binary);
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 4);
    out << "RIFF";
    put(36 + dataBytes, 4);
    out << "WAVEfmt ";
    put(16, 4);
    put(3, 2);
    put(1, 2);
    put(48000, 4);
    put(48000 * 4, 4);
    put(4, 2);
    put(32, 2);
    out << "data";
    put(dataBytes, 4);
    out.write(reinterpret_cast<const char*>(samples.data()), // NOLINT(*-reinterpret-cast)
              static_cast<std::streamsize>(dataBytes));
}

} // namespace tellwave::testing
