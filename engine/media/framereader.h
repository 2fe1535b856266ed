#pragma once

#include "media/pictureplanes.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace tellwave {

/// A decoded picture as 32-bit BGRA rows (premultiplied, opaque), the layout a QImage of
/// format ARGB32_Premultiplied wraps without copying on a little-endian machine; or, read as
/// `FramePixels::Yuv420`, as 4:2:0 planes: Y rows of `stride`, then U and V rows of
/// `chromaStride`, each plane straight after the one before.
struct VideoFrame {
    /// Shared with the reader's pool: the buffer goes back to the pool once every holder has
    /// let go of it.
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    int width = 0;
    int height = 0;
    int stride = 0;
    double time = 0; ///< the picture's own timestamp, seconds
    bool planar = false;
    int chromaStride = 0;

    [[nodiscard]] const std::uint8_t* data() const { return bytes ? bytes->data() : nullptr; }
    /// A planar picture's planes.
    [[nodiscard]] ConstPicturePlanes planes() const;
};

/// How a picture meets the box it is scaled to: within it whole, or over it whole (for a
/// picture that will be cropped to fill a frame, so it is never enlarged afterwards).
enum class FrameFit { Contain, Cover };

/// How a reader gives its pictures.
enum class FramePixels {
    Bgra,
    /// BT.601 at limited range, as the encoders take them: a picture that fills the frame
    /// goes to the encoder without a conversion.
    Yuv420,
};

/// Reads a recording's primary video track straight through, giving one picture per listed
/// time: the one in force then (the last whose timestamp is at or before it). It seeks only
/// when the next time lies far ahead, as after a cut, or behind the decoder.
class FrameReader {
public:
    static constexpr int kPoolSize = 3;
    /// Further ahead than this, a seek costs less than decoding the way there.
    static constexpr double kSeekAhead = 5.0;

    /// Nothing when `times` is empty, the file has no video track or it can't be decoded.
    /// `fitWidth` × `fitHeight`, when given, is the box pictures are scaled to fit within,
    /// keeping their shape.
    [[nodiscard]] static std::optional<FrameReader> open(const std::filesystem::path& path,
                                                         std::vector<double> times,
                                                         int fitWidth = 0, int fitHeight = 0,
                                                         FramePixels pixels = FramePixels::Bgra,
                                                         FrameFit fit = FrameFit::Contain);
    ~FrameReader();
    FrameReader(FrameReader&& other) noexcept;
    FrameReader& operator=(FrameReader&& other) noexcept;
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    /// The picture for the next listed time; nothing once the list is used up, or when the
    /// file has no picture at that time (before its first, well after its last).
    [[nodiscard]] std::optional<VideoFrame> next();
    /// How many listed times are left.
    [[nodiscard]] std::size_t remaining() const;
    /// Seeks made so far.
    [[nodiscard]] int seeks() const;

private:
    struct Impl;
    explicit FrameReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace tellwave
