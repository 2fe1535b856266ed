#pragma once

#include <QByteArray>
#include <QString>

namespace tellwave {

/// The text as a QR code (error correction M, no quiet zone), `width` pixels wide, dark modules
/// "#111111" on "#ffffff", as PNG bytes; empty when the text cannot be encoded.
[[nodiscard]] QByteArray qrCodePng(const QString& text, int width = 400);

} // namespace tellwave
