#pragma once

#include <QStringList>

namespace tellwave {

/// Registers the interface's embedded type faces with the application; returns the families
/// found. Needs a QGuiApplication.
QStringList loadEmbeddedFonts();

} // namespace tellwave
