/*
 * Renders text as a QR code in PNG bytes. libqrencode builds the module grid in 8-bit mode at
 * level M, letting the library choose the version, with case kept. Each dark module is painted as
 * a rectangle on a white square image, and the image is then encoded into a byte buffer.
 */
#include "devices/qrcodeimage.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <qrencode.h>

#include <memory>

namespace tellwave {

QByteArray qrCodePng(const QString& text, int width)
{
    const QByteArray utf8 = text.toUtf8();
    // The deleter frees the code on every return path.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code || code->width <= 0) {
        return {};
    }
    const int modules = code->width;
    QImage image(width, width, QImage::Format_RGB32);
    image.fill(QColor(0xff, 0xff, 0xff));
    QPainter painter(&image);
    const QColor dark(0x11, 0x11, 0x11);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The lowest bit of each module byte marks it dark.
            if ((code->data[y * modules + x] & 1) == 0) {
                continue;
            }
            // Edges from the module grid scaled to the width, so no module is lost to rounding.
            const int left = x * width / modules;
            const int top = y * width / modules;
            painter.fillRect(left, top, (x + 1) * width / modules - left,
                             (y + 1) * width / modules - top, dark);
        }
    }
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace tellwave
