#pragma once

#include <cstdint>
#include <vector>

namespace tellwave {

class RecorderPicture;

/// A recorder's picture made small for a preview: RGBA rows without padding.
struct PreviewPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

/// Scales `picture` to fit within `maxWidth` × `maxHeight`, keeping its shape. The scaler is
/// kept between calls of one `PreviewScaler`; pictures of another size make a new one.
class PreviewScaler {
public:
    PreviewScaler();
    ~PreviewScaler();
    PreviewScaler(const PreviewScaler&) = delete;
    PreviewScaler& operator=(const PreviewScaler&) = delete;
    PreviewScaler(PreviewScaler&&) = delete;
    PreviewScaler& operator=(PreviewScaler&&) = delete;

    [[nodiscard]] PreviewPicture scale(const RecorderPicture& picture, int maxWidth, int maxHeight);

private:
    struct Impl;
    Impl* m_impl;
};

} // namespace tellwave
