#pragma once

#include <array>
#include <cstdint>

// 4:2:0 pictures (BT.601, limited range: what the decoders give and the encoders take) and the
// few conversions export needs between them and 32-bit BGRA rows.

namespace tellwave {

/// Writable planes of a 4:2:0 picture: Y at full size, U and V at half size (rounded up).
struct PicturePlanes {
    std::array<std::uint8_t*, 3> data{};
    std::array<int, 3> stride{};
    int width = 0;
    int height = 0;
};

/// The same, read-only.
struct ConstPicturePlanes {
    std::array<const std::uint8_t*, 3> data{};
    std::array<int, 3> stride{};
    int width = 0;
    int height = 0;
};

/// An area of a picture in pixels; for 4:2:0 areas, x, y, width and height are even, or reach
/// the picture's edge.
struct PictureArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// Copies `from` into `to`, both of the same size.
void copyPlanes(const ConstPicturePlanes& from, const PicturePlanes& to);
/// The whole picture as BGRA rows of its size.
bool planesToBgra(const ConstPicturePlanes& from, std::uint8_t* bgra, int stride);
/// BGRA rows of `to`'s size into it.
bool bgraToPlanes(const std::uint8_t* bgra, int stride, const PicturePlanes& to);
/// `area` of the picture as BGRA rows of the area's size.
bool areaToBgra(const ConstPicturePlanes& from, PictureArea area, std::uint8_t* bgra, int stride);
/// BGRA rows of the area's size back into `area` of the picture.
bool bgraToArea(const std::uint8_t* bgra, int stride, const PicturePlanes& to, PictureArea area);

} // namespace tellwave
