#pragma once

#include "link/linktypes.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Going live from the desk and steering the prompter: which paired device the desk works with,
// the live state both sides exchange, and what the live view and the notices say.

namespace tellwave {

/// The prompter sends the whole body at least this often, and whenever it changes.
inline constexpr std::int64_t kFullBodyEvery = 15000;
/// An outage shorter than this is not worth a notice.
inline constexpr std::int64_t kBackInSyncNoticeFrom = 3500;

/// The paired device the desk works with, and how it is.
struct CurrentDevice {
    nlohmann::json record;          ///< the device record; null when there is none
    std::optional<PeerRecord> peer; ///< its peer, once heard
    /// "connected", "reconnecting" or "offline" (no peer record), or "none" (no device).
    std::string state = "none";

    [[nodiscard]] bool exists() const { return record.is_object(); }
    [[nodiscard]] bool connected() const { return state == "connected"; }
    [[nodiscard]] std::string id() const;
    [[nodiscard]] std::string name() const;
    /// When it was last heard: its peer's time once heard, else the record's.
    [[nodiscard]] std::int64_t lastSeen() const;
};

/// The connected device wins; among equals the one heard most recently (the peer's
/// `lastSeen`, else the record's). None without device records.
[[nodiscard]] CurrentDevice currentDevice(const nlohmann::json& deviceRecords,
                                          const LinkSnapshot& snapshot);
/// The same for one id (the live view's `device` query value).
[[nodiscard]] CurrentDevice deviceById(const nlohmann::json& deviceRecords,
                                       const LinkSnapshot& snapshot, std::string_view id);

/// Go live is disabled while a device exists and is not connected.
[[nodiscard]] bool goLiveBlocked(const CurrentDevice& device);
/// The go-live button's tooltip.
[[nodiscard]] std::string goLiveTitle(const CurrentDevice& device);

/// The desk's table entry for a new state: an empty body for the same script as before keeps the
/// previous body.
[[nodiscard]] nlohmann::json fillStateBody(const nlohmann::json& previous, nlohmann::json next);

/// The prompter side's full-body rule: the body goes whole when it changed or every 15 s,
/// otherwise empty.
class LiveStateReporter {
public:
    /// The state as it is to be sent (null stays null).
    [[nodiscard]] nlohmann::json prepare(nlohmann::json state, std::int64_t now);

private:
    std::optional<std::string> m_lastBody;
    std::int64_t m_lastFullAt = 0;
};

/// The live view's pill: "RECONNECTING", "LIVE", "COUNTDOWN", "PAUSED" or "READY".
[[nodiscard]] std::string livePill(bool connected, std::string_view phase);
/// "… dropped off the network N second(s) ago. It's still prompting …".
[[nodiscard]] std::string droppedText(std::string_view name, std::int64_t seconds,
                                      std::string_view mode, std::string_view phase);
/// Whole seconds to the nearest one, as the notices and the live view show them.
[[nodiscard]] std::int64_t nearestSeconds(std::int64_t ms);

/// The share of each paragraph's tokens before the cursor, and the whole percentage.
struct ParagraphProgress {
    std::vector<double> shares;
    int percent = 0;
};
[[nodiscard]] ParagraphProgress paragraphProgress(std::string_view body, std::int64_t cursor,
                                                  std::int64_t totalTokens);

/// One button of the live view's paragraph list.
struct ParagraphRow {
    int number = 0;      ///< from 1
    std::string excerpt; ///< its first seven words
    double share = 0;    ///< of its tokens before the cursor
    bool current = false;
    bool finished = false; ///< read through, and not the current one
    bool operator==(const ParagraphRow&) const = default;
};
[[nodiscard]] std::vector<ParagraphRow> paragraphRows(std::string_view body, std::int64_t cursor,
                                                      int currentParagraph);

/// What the live view keeps of a device's reports: the latest non-null state and when it came,
/// so that it still shows (and its clock still runs) after the prompter closed or dropped.
class LiveViewMemory {
public:
    /// Takes the table's entry for the device (null when there is none). Returns the script whose
    /// editor the desk goes back to when this entry ends a take the view has shown running.
    std::optional<std::string> update(const nlohmann::json& entry, std::int64_t now);
    [[nodiscard]] const nlohmann::json& state() const { return m_state; }
    [[nodiscard]] bool has() const { return m_state.is_object(); }
    [[nodiscard]] std::int64_t since() const { return m_since; }
    /// The take time to show: while live and cut off, the clock runs on from the last report.
    [[nodiscard]] std::int64_t elapsedMs(bool connected, std::int64_t now) const;
    /// How long the device has been gone: since its peer went down, else since the last report.
    [[nodiscard]] std::int64_t droppedMs(const PeerRecord* peer, std::int64_t now) const;

private:
    nlohmann::json m_state;
    std::int64_t m_since = 0;
    bool m_shownRunning = false;
};

/// The live view's paragraph buttons: previous "‹ ¶n", next "¶n ›", each disabled at its end.
struct ParagraphSteps {
    std::string previousLabel;
    bool previousEnabled = false;
    int previousTarget = 0;
    std::string nextLabel;
    bool nextEnabled = false;
    int nextTarget = 0;
};
[[nodiscard]] ParagraphSteps paragraphSteps(int paragraph, int paragraphs);
/// A− and A+ send the size 2 px smaller or larger, kept within 24 to 96.
[[nodiscard]] int steppedFontSize(int size, int step);
/// The auto pace kept within 100 to 220 in steps of 5.
[[nodiscard]] int clampedWpm(int wpm);

/// The desk's back-in-sync toast: the outage in whole seconds when the peer came back from one of
/// at least 3.5 s, else none.
[[nodiscard]] std::optional<std::int64_t> backInSyncSeconds(const PeerRecord* peer);
/// The word the prompter's link note uses for this device: "iPad", "iPhone", "phone", "computer"
/// (the program's own window) or "tablet".
[[nodiscard]] std::string deviceWord(std::string_view userAgent, bool isIPad);

} // namespace tellwave
