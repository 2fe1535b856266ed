#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The prompter's own words, put together from their parts.

namespace tellwave {

/// A banner: a bold lead, the rest of the sentence and its button (empty for none).
struct BannerText {
    std::string bold;
    std::string rest;
    std::string button;

    bool operator==(const BannerText&) const = default;
};

/// What the voice pack's state says to the prompter.
struct VoicePackView {
    enum class Status { unknown, missing, downloading, installed, error };
    Status status = Status::unknown;
    std::optional<std::int64_t> totalBytes; ///< when missing, if known
    std::int64_t done = 0;                  ///< bytes, while downloading
    std::int64_t total = 0;

    bool operator==(const VoicePackView&) const = default;
};

/// Decimal megabytes, rounded.
[[nodiscard]] std::int64_t wholeMegabytes(std::int64_t bytes);

/// `paragraph` counts from 1.
[[nodiscard]] BannerText recoveredBanner(std::size_t paragraph, std::int64_t elapsedMs);
[[nodiscard]] BannerText micDeniedBanner(int pace, bool iPad);
/// No microphone at all: asking for permission would only end in "Microphone is off".
[[nodiscard]] BannerText noMicrophoneBanner(int pace);
[[nodiscard]] BannerText engineFailedBanner(const std::optional<std::string>& message, int pace);
[[nodiscard]] BannerText noEngineBanner(const VoicePackView& pack, int pace);

/// The status pill while live or paused.
[[nodiscard]] std::string statusPill(bool assisting, bool micReason, int assistedPace,
                                     bool voiceMode, bool paused, int pace);

/// A title longer than 28 characters as its first 26 and "…" (drawn in capitals).
[[nodiscard]] std::string topBarTitle(const std::string& title);

/// "All 2 scripts are saved on this phone. …" for the home when offline.
[[nodiscard]] std::string offlineLine(std::size_t scripts);
/// "not yet", "just now" or the relative time of the last sync.
[[nodiscard]] std::string lastSyncText(const std::optional<std::string>& relative);
/// "1,234 words · 8:14": a script's size at 150 words per minute.
[[nodiscard]] std::string scriptSizeLine(std::int64_t words);
/// The home preview's heading line.
[[nodiscard]] std::string previewLine(const std::string& folder, std::int64_t words,
                                      std::size_t paragraphs);
/// Case-insensitive containment in the title or the body.
[[nodiscard]] bool matchesSearch(const std::string& title, const std::string& body,
                                 const std::string& search);

} // namespace tellwave
