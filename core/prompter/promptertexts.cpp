/*
 * Composes the prompter's user-facing strings. Banners are split into a lead, the rest and a
 * button label; alongside them come the status pill, shortened titles, sync and offline lines,
 * script size lines, and a case-insensitive search. Counts and read times go through the shared
 * formatting and reading-time helpers. Lowercasing and character counting use ICU, so non-ASCII
 * text is handled by code point.
 */
#include "prompter/promptertexts.h"

#include "text/readtime.h"
#include "text/scripttext.h"
#include "util/format.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>

namespace tellwave {

namespace {

// ICU's root locale makes the result independent of the user's locale.
std::string lowerCase(const std::string& text)
{
    std::string lower;
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(lower);
    return lower;
}

} // namespace

std::int64_t wholeMegabytes(std::int64_t bytes)
{
    // Decimal megabytes rounded to the nearest whole, halves away from zero: 1,500,000 bytes gives
    // 2.
    return std::llround(static_cast<double>(bytes) / 1000000.0);
}

BannerText recoveredBanner(std::size_t paragraph, std::int64_t elapsedMs)
{
    return {"Picked up where you left off:",
            " ¶" + std::to_string(paragraph) + " · " + formatClock(elapsedMs) + ".", "Start over"};
}

BannerText micDeniedBanner(int pace, bool iPad)
{
    return {"Microphone is off,",
            " so Tellwave will auto-scroll at " + std::to_string(pace) + " wpm.",
            iPad ? "Open iPad Settings" : "Allow microphone"};
}

BannerText noMicrophoneBanner(int pace)
{
    return {"No microphone found,",
            " so Tellwave will auto-scroll at " + std::to_string(pace) +
                " wpm. Connect one and choose Voice to follow your voice.",
            "OK"};
}

BannerText engineFailedBanner(const std::optional<std::string>& message, int pace)
{
    // An absent or empty message adds no parentheses: message "no model" at pace 150 gives " (no
    // model), so Tellwave is auto-scrolling at 150 wpm.".
    std::string rest = message && !message->empty() ? " (" + *message + ")" : "";
    rest += ", so Tellwave is auto-scrolling at " + std::to_string(pace) + " wpm.";
    return {"Voice tracking couldn't start", rest, "OK"};
}

BannerText noEngineBanner(const VoicePackView& pack, int pace)
{
    const std::string wpm = std::to_string(pace);
    switch (pack.status) {
    case VoicePackView::Status::downloading: {
        // The share is 0 when the total is zero or less, so nothing is divided by zero; 30 done of
        // 120 shows 25%. No button label is given while downloading.
        const double share = pack.total > 0 ? static_cast<double>(pack.done) / pack.total : 0;
        return {"Downloading the voice pack…",
                " " + std::to_string(std::lround(share * 100)) + "%. Auto-scroll at " + wpm +
                    " wpm until it's ready.",
                ""};
    }
    case VoicePackView::Status::installed:
        return {"Voice pack ready.", " Choose Voice and press Start.", "OK"};
    case VoicePackView::Status::missing:
    case VoicePackView::Status::unknown:
    case VoicePackView::Status::error:
        break;
    }
    std::string rest;
    // Only a missing pack with a known size shows its size; the unknown and error states show the
    // plain prompt.
    if (pack.status == VoicePackView::Status::missing && pack.totalBytes) {
        rest = " (" + std::to_string(wholeMegabytes(*pack.totalBytes)) + " MB, one time)";
    }
    rest += ". Auto-scroll at " + wpm + " wpm for now.";
    return {"Voice tracking needs the free voice pack", rest, "Download"};
}

std::string statusPill(bool assisting, bool micReason, int assistedPace, bool voiceMode,
                       bool paused, int pace)
{
    // Assisted scrolling outranks pause, and pause outranks the mode.
    if (assisting) {
        return std::string(micReason ? "MIC LOST" : "VOICE LOST") + " · AUTO " +
               std::to_string(assistedPace) + " WPM";
    }
    if (paused) {
        return "PAUSED";
    }
    return voiceMode ? "LISTENING" : "AUTO · " + std::to_string(pace) + " WPM";
}

std::string topBarTitle(const std::string& title)
{
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(title);
    // Titles of up to 28 code points stay whole; longer ones keep their first 26 code points plus
    // an ellipsis.
    if (text.countChar32() <= 28) {
        return title;
    }
    std::string shortened;
    text.tempSubString(0, text.moveIndex32(0, 26)).toUTF8String(shortened);
    return shortened + "…";
}

std::string offlineLine(std::size_t scripts)
{
    // The singular is used only for exactly one: 0 gives "All 0 scripts are".
    return "All " + std::to_string(scripts) + " script" + (scripts == 1 ? " is" : "s are") +
           " saved on this phone. Edits from desktop will arrive when you're back online.";
}

std::string lastSyncText(const std::optional<std::string>& relative)
{
    if (!relative) {
        return "not yet";
    }
    // Only the exact text "Just now" is lowercased for use mid-sentence; other relative texts pass
    // as given.
    return *relative == "Just now" ? "just now" : *relative;
}

std::string scriptSizeLine(std::int64_t words)
{
    return formatCount(words) + " words · " +
           formatReadTime(static_cast<double>(readSeconds(words, kStandardWpm)));
}

std::string previewLine(const std::string& folder, std::int64_t words, std::size_t paragraphs)
{
    // An empty folder drops the prefix and its separator, and a count of exactly one takes the
    // singular "paragraph".
    std::string line = folder.empty() ? "" : folder + " · ";
    line += formatCount(words) + " words · " +
            formatReadTime(static_cast<double>(readSeconds(words, kStandardWpm))) +
            " at 150 wpm · " + std::to_string(paragraphs) +
            (paragraphs == 1 ? " paragraph" : " paragraphs");
    return line;
}

bool matchesSearch(const std::string& title, const std::string& body, const std::string& search)
{
    // Search, title and body are lowercased the same way; an empty search matches every script,
    // since finding an empty string returns 0.
    const std::string needle = lowerCase(search);
    return lowerCase(title).find(needle) != std::string::npos ||
           lowerCase(body).find(needle) != std::string::npos;
}

} // namespace tellwave
