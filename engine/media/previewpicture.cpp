#include "media/previewpicture.h"

#include "media/internal/ffmpeg.h"
#include "media/takerecorder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tellwave {

struct PreviewScaler::Impl {
    SwsContext* context = nullptr;
};

PreviewScaler::PreviewScaler()
    : m_impl(new Impl)
{}

PreviewScaler::~PreviewScaler()
{
    sws_freeContext(m_impl->context);
    delete m_impl;
}

PreviewPicture PreviewScaler::scale(const RecorderPicture& picture, int maxWidth, int maxHeight)
{
    PreviewPicture out;
    const int width = picture.width();
    const int height = picture.height();
    if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0) {
        return out;
    }
    const double fit = std::min(
        {1.0, static_cast<double>(maxWidth) / width, static_cast<double>(maxHeight) / height});
    out.width = std::max(2, static_cast<int>(std::lround(width * fit)) & ~1);
    out.height = std::max(2, static_cast<int>(std::lround(height * fit)) & ~1);
    m_impl->context =
        sws_getCachedContext(m_impl->context, width, height, AV_PIX_FMT_YUV420P, out.width,
                             out.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (m_impl->context == nullptr) {
        return {};
    }
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    const std::array<const std::uint8_t*, 3> planes = {picture.plane(0), picture.plane(1),
                                                       picture.plane(2)};
    const std::array<int, 3> strides = {picture.stride(0), picture.stride(1), picture.stride(2)};
    const std::array<std::uint8_t*, 1> target = {out.rgba.data()};
    const std::array<int, 1> targetStride = {out.width * 4};
    sws_scale(m_impl->context, planes.data(), strides.data(), 0, height, target.data(),
              targetStride.data());
    return out;
}

} // namespace tellwave
