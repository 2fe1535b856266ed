#include "commands/framecommands.h"

#include "studio/framedescriptionjson.h"

#ifdef TELLWAVE_CLI_VIDEO
#include "commands/offscreenapplication.h"
#include "studio/framedrawing.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#endif

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace tellwave::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "draw-frame [FILE|-] --size WxH --out FILE.png";

#ifdef TELLWAVE_CLI_VIDEO
QImage loadPicture(const VisualRecord& record, const fs::path& base)
{
    if (!record.isImage()) {
        QImage plain(record.width, record.height, QImage::Format_RGB32);
        if (plain.isNull()) {
            throw CliError("There isn’t memory for a " + std::to_string(record.width) + " × " +
                           std::to_string(record.height) + " picture.");
        }
        plain.fill(QColor::fromRgb(record.colour));
        return plain;
    }
    const fs::path path =
        fs::path(record.image).is_absolute() ? fs::path(record.image) : base / record.image;
    QImageReader reader(QString::fromStdString(path.string()));
    // The size a file declares is checked before its pixels are allocated.
    const QSize declared = reader.size();
    if (declared.width() > kMaxFrameSide || declared.height() > kMaxFrameSide) {
        throw CliError(record.image + " is larger than " + std::to_string(kMaxFrameSide) +
                       " pixels on a side.");
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        throw CliError(record.image +
                       " doesn’t load as a picture: " + reader.errorString().toStdString() + ".");
    }
    return picture;
}

FrameDescription pictured(const FrameDescriptionRecord& record, const fs::path& base)
{
    FrameDescription frame;
    if (record.main) {
        frame.main = loadPicture(*record.main, base);
    }
    frame.mainFit = record.mainFit;
    if (record.bubble) {
        frame.bubble = FrameBubble{loadPicture(record.bubble->visual, base), record.bubble->corner,
                                   record.bubble->size, record.bubble->shape};
    }
    for (const OverlayRecord& overlay : record.overlays) {
        frame.overlays.push_back(FrameOverlay{loadPicture(overlay.visual, base), overlay.layout});
    }
    frame.caption = record.caption;
    frame.captionStyle = record.captionStyle;
    return frame;
}

// Written beside the destination and renamed when whole, so a failure leaves no file.
void writePng(const QImage& image, const fs::path& out)
{
    const fs::path partial =
        out.parent_path() / ("." + out.filename().string() + ".part-" + std::to_string(getpid()));
    if (!image.save(QString::fromStdString(partial.string()), "PNG")) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw CliError("Couldn’t write " + out.string() + ".");
    }
    std::error_code error;
    fs::rename(partial, out, error);
    if (error) {
        fs::remove(partial, error);
        throw CliError("Couldn’t write " + out.string() + ".");
    }
}

fs::path checkedOut(const std::string& out)
{
    fs::path path = fs::absolute(out);
    std::error_code error;
    if (fs::is_directory(path, error)) {
        throw CliError("--out " + out + " is a folder; name the PNG file to write.");
    }
    if (!fs::is_directory(path.parent_path(), error)) {
        throw CliError("--out " + out + ": there is no folder " + path.parent_path().string() +
                       ".");
    }
    return path;
}
#endif

CommandOutput drawFrameFrom(const Arguments& arguments, CliContext& context)
{
    arguments.expectAtMostPositional(1);
    const auto sizeText = arguments.option("size");
    const auto out = arguments.option("out");
    if (!sizeText || !out) {
        throw CliError(kUsage);
    }
#ifndef TELLWAVE_CLI_VIDEO
    (void)context;
    throw CliError("This build of tellwave-cli draws no frames.");
#else
    const auto size = frameSizeFromText(*sizeText);
    if (!size) {
        throw CliError(size.error());
    }
    const fs::path target = checkedOut(*out);
    const std::string* path =
        arguments.positional().empty() ? nullptr : arguments.positional().data();
    const auto record = frameDescriptionFromJson(readInput(path, context));
    if (!record) {
        throw CliError(record.error());
    }
    // Pictures named in a description file are found beside it.
    const fs::path base =
        path != nullptr && *path != "-" ? fs::absolute(*path).parent_path() : fs::current_path();
    const auto application = offscreenApplication();
    const FrameDescription frame = pictured(record.value(), base);
    const auto [width, height] = size.value();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        throw CliError("There isn’t memory for a " + std::to_string(width) + " × " +
                       std::to_string(height) + " frame.");
    }
    {
        QPainter painter(&image);
        drawFrame(painter, width, height, frame);
    }
    writePng(image, target);
    return Json{{"file", target.string()}, {"width", width}, {"height", height}};
#endif
}

} // namespace

Command drawFrameCommand()
{
    return {"draw-frame", kUsage, [](const auto& args, CliContext& context) -> CommandOutput {
                const Arguments arguments(args, {"size", "out"});
                return drawFrameFrom(arguments, context);
            }};
}

} // namespace tellwave::cli
