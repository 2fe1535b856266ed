#include "media/pictureplanes.h"

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>

namespace tellwave {

namespace {

// An even area's planes, offset into the picture; chroma rows and columns are half the luma's.
template <typename Planes> Planes offsetBy(Planes picture, PictureArea area)
{
    picture.data[0] += static_cast<std::ptrdiff_t>(area.y) * picture.stride[0] + area.x;
    for (std::size_t plane = 1; plane < 3; ++plane) {
        picture.data.at(plane) +=
            static_cast<std::ptrdiff_t>(area.y / 2) * picture.stride.at(plane) + area.x / 2;
    }
    picture.width = area.width;
    picture.height = area.height;
    return picture;
}

bool inside(const PictureArea& area, int width, int height)
{
    // A chroma sample stands for two by two pixels: an area must not split one.
    const bool evenWidth = area.width % 2 == 0 || area.x + area.width == width;
    const bool evenHeight = area.height % 2 == 0 || area.y + area.height == height;
    return area.x >= 0 && area.y >= 0 && area.width > 0 && area.height > 0 && area.x % 2 == 0 &&
           area.y % 2 == 0 && evenWidth && evenHeight && area.x + area.width <= width &&
           area.y + area.height <= height;
}

} // namespace

void copyPlanes(const ConstPicturePlanes& from, const PicturePlanes& to)
{
    libyuv::I420Copy(from.data[0], from.stride[0], from.data[1], from.stride[1], from.data[2],
                     from.stride[2], to.data[0], to.stride[0], to.data[1], to.stride[1], to.data[2],
                     to.stride[2], to.width, to.height);
}

bool planesToBgra(const ConstPicturePlanes& from, std::uint8_t* bgra, int stride)
{
    // libyuv's "ARGB" is B, G, R, A in memory.
    return libyuv::I420ToARGB(from.data[0], from.stride[0], from.data[1], from.stride[1],
                              from.data[2], from.stride[2], bgra, stride, from.width,
                              from.height) == 0;
}

bool bgraToPlanes(const std::uint8_t* bgra, int stride, const PicturePlanes& to)
{
    return libyuv::ARGBToI420(bgra, stride, to.data[0], to.stride[0], to.data[1], to.stride[1],
                              to.data[2], to.stride[2], to.width, to.height) == 0;
}

bool areaToBgra(const ConstPicturePlanes& from, PictureArea area, std::uint8_t* bgra, int stride)
{
    if (!inside(area, from.width, from.height)) {
        return false;
    }
    return planesToBgra(offsetBy(from, area), bgra, stride);
}

bool bgraToArea(const std::uint8_t* bgra, int stride, const PicturePlanes& to, PictureArea area)
{
    if (!inside(area, to.width, to.height)) {
        return false;
    }
    return bgraToPlanes(bgra, stride, offsetBy(to, area));
}

} // namespace tellwave
