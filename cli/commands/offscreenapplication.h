#pragma once

#include <QGuiApplication>

#include <memory>

namespace tellwave::cli {

/// Captions need fonts, and fonts a GUI application; the command line never shows a window.
/// Null when the process already has one. Qt's notes about its surroundings (no runtime
/// folder, no session bus) are kept off standard error, where a refusal must stay one line.
[[nodiscard]] std::unique_ptr<QGuiApplication> offscreenApplication();

} // namespace tellwave::cli
