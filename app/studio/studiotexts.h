#pragma once

#include "studio/studiorecords.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <vector>

// How the Studio home words its rows and cards, in the user's locale and time zone.

namespace tellwave::studiotexts {

/// "13 Dec, 07:26": day, short month, two-digit hour and minute (12-hour where the locale
/// writes its times so).
[[nodiscard]] QString takeDate(std::int64_t createdAt, const QLocale& locale = QLocale());
/// The line under a take's title: its date, length and size (the screen's included).
[[nodiscard]] QString takeLine(const Take& take, const QLocale& locale = QLocale());
/// "SCREEN", "SCREEN + CAMERA", or empty for a camera take.
[[nodiscard]] QString takeTag(const Take& take);
/// The line of an edit's card: its aspect (or its voice-over lines) and when it was changed.
[[nodiscard]] QString editLine(const Project& edit, const QLocale& locale = QLocale());
/// A stored thumbnail as an address an image can show; empty when there is none.
[[nodiscard]] QString thumbnailAddress(const std::optional<std::string>& thumb);

/// "Saved “a.mp4” and “b.webm” to Downloads.": what a download wrote, and where.
[[nodiscard]] QString savedLine(const std::vector<std::filesystem::path>& paths,
                                const QString& folder);

[[nodiscard]] QString deleteTakeQuestion(const QString& title);
[[nodiscard]] QString deleteEditQuestion(const QString& title);

} // namespace tellwave::studiotexts
