/*
 * Turns device records and the link snapshot into what the desk shows of its prompters and a live
 * take: the current device, go-live gating, pills, drop notices, paragraph progress and step
 * buttons. describe joins a stored record with its live peer record for the device lookups.
 * LiveStateReporter blanks an unchanged body, which fillStateBody restores from the previous
 * state. LiveViewMemory remembers when the reported state last changed.
 */
#include "link/liverules.h"

#include "text/scripttext.h"
#include "util/storedjson.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tellwave {

namespace {

// A device missing from the snapshot reads as offline; otherwise it carries a copy of the peer
// record and that record's state name.
CurrentDevice describe(const nlohmann::json& record, const LinkSnapshot& snapshot)
{
    CurrentDevice device;
    device.record = record;
    const auto peer = snapshot.peers.find(textField(record, "id"));
    if (peer == snapshot.peers.end()) {
        device.state = "offline";
    } else {
        device.peer = peer->second;
        device.state = std::string(peerStateName(peer->second.state));
    }
    return device;
}

} // namespace

std::string CurrentDevice::id() const
{
    return textField(record, "id");
}

std::string CurrentDevice::name() const
{
    return textField(record, "name");
}

std::int64_t CurrentDevice::lastSeen() const
{
    // The live peer's lastSeen wins over the stored one; the result is 0 when neither has it.
    return peer ? peer->lastSeen : wholeNumberField(record, "lastSeen").value_or(0);
}

CurrentDevice currentDevice(const nlohmann::json& deviceRecords, const LinkSnapshot& snapshot)
{
    CurrentDevice best;
    if (!deviceRecords.is_array()) {
        return best;
    }
    std::int64_t bestSeen = 0;
    for (const nlohmann::json& record : deviceRecords) {
        if (textField(record, "id").empty()) {
            continue;
        }
        CurrentDevice candidate = describe(record, snapshot);
        const std::int64_t seen = candidate.lastSeen();
        // A candidate wins when there is no best yet, when it is connected and the best is not, or
        // when both match on connection and it was seen later; ties keep the earlier record. A
        // connected device seen at 100 beats an offline one seen at 900.
        const bool better = !best.exists() || (candidate.connected() && !best.connected()) ||
                            (candidate.connected() == best.connected() && seen > bestSeen);
        if (better) {
            best = std::move(candidate);
            bestSeen = seen;
        }
    }
    return best;
}

CurrentDevice deviceById(const nlohmann::json& deviceRecords, const LinkSnapshot& snapshot,
                         std::string_view id)
{
    if (deviceRecords.is_array() && !id.empty()) {
        for (const nlohmann::json& record : deviceRecords) {
            if (textField(record, "id") == id) {
                return describe(record, snapshot);
            }
        }
    }
    return {};
}

bool goLiveBlocked(const CurrentDevice& device)
{
    // Having no device at all does not block going live; only a known device that is not connected
    // blocks it.
    return device.exists() && !device.connected();
}

std::string goLiveTitle(const CurrentDevice& device)
{
    if (!device.exists()) {
        return "Pair a tablet first";
    }
    if (device.connected()) {
        return "Open the prompter on " + device.name();
    }
    return device.name() + " is " + (device.state == "reconnecting" ? "reconnecting" : "offline") +
           ". Open Tellwave on it.";
}

nlohmann::json fillStateBody(const nlohmann::json& previous, nlohmann::json next)
{
    // Undoes LiveStateReporter::prepare: a state with an empty body but the same non-empty
    // scriptId as the previous one takes the previous body.
    if (next.is_object() && previous.is_object() && textField(next, "body").empty() &&
        !textField(next, "scriptId").empty() &&
        textField(next, "scriptId") == textField(previous, "scriptId")) {
        next["body"] = textField(previous, "body");
    }
    return next;
}

nlohmann::json LiveStateReporter::prepare(nlohmann::json state, std::int64_t now)
{
    if (!state.is_object()) {
        return state;
    }
    std::string body = textField(state, "body");
    // The full body goes out when it is the first, when it changed, or when more than
    // kFullBodyEvery ms have passed since the last full one; otherwise it is sent empty.
    if (!m_lastBody || *m_lastBody != body || now - m_lastFullAt > kFullBodyEvery) {
        m_lastBody = std::move(body);
        m_lastFullAt = now;
    } else {
        state["body"] = "";
    }
    return state;
}

std::string livePill(bool connected, std::string_view phase)
{
    // A lost link overrides every phase; an unknown phase reads as READY.
    if (!connected) {
        return "RECONNECTING";
    }
    if (phase == "live") {
        return "LIVE";
    }
    if (phase == "countdown") {
        return "COUNTDOWN";
    }
    if (phase == "paused") {
        return "PAUSED";
    }
    return "READY";
}

std::int64_t nearestSeconds(std::int64_t ms)
{
    // Halves round away from zero: 1500 gives 2, -1500 gives -2, 1499 gives 1.
    return ms >= 0 ? (ms + 500) / 1000 : -((-ms + 500) / 1000);
}

std::string droppedText(std::string_view name, std::int64_t seconds, std::string_view mode,
                        std::string_view phase)
{
    std::string text = std::string(name) + " dropped off the network " + std::to_string(seconds) +
                       (seconds == 1 ? " second" : " seconds") + " ago. It's still prompting";
    // The listening note appears only in voice mode while live or counting down.
    if (mode == "voice" && (phase == "live" || phase == "countdown")) {
        text += " and still listening";
    }
    text += ". The script lives on the tablet, so nothing on screen will stop. Remote control "
            "comes back when the link does.";
    return text;
}

ParagraphProgress paragraphProgress(std::string_view body, std::int64_t cursor,
                                    std::int64_t totalTokens)
{
    ParagraphProgress progress;
    const TokenizedScript script = tokenizeScript(body);
    for (const TokenRange& range : script.paragraphs) {
        const auto length = static_cast<std::int64_t>(range.size());
        // Counts this paragraph's tokens before the cursor, clamped to its length. A paragraph
        // starting at token 10 with 8 tokens and the cursor at 14 gives 4 of 8, a share of 0.5. A
        // cursor before the paragraph gives 0, one past it gives 1.
        const std::int64_t before = std::min(
            length, std::max<std::int64_t>(0, cursor - static_cast<std::int64_t>(range.begin)));
        progress.shares.push_back(
            length == 0 ? 0.0 : static_cast<double>(before) / static_cast<double>(length));
    }
    progress.percent = totalTokens > 0
                           ? static_cast<int>(std::lround(static_cast<double>(cursor) /
                                                          static_cast<double>(totalTokens) * 100.0))
                           : 0;
    return progress;
}

std::vector<ParagraphRow> paragraphRows(std::string_view body, std::int64_t cursor,
                                        int currentParagraph)
{
    const TokenizedScript script = tokenizeScript(body);
    // A total of 0 is passed because only the shares are used; shares[p] relies on the same body
    // tokenizing into the same paragraphs both times.
    const ParagraphProgress progress = paragraphProgress(body, cursor, 0);
    std::vector<ParagraphRow> rows;
    rows.reserve(script.paragraphs.size());
    for (std::size_t p = 0; p < script.paragraphs.size(); ++p) {
        std::string text;
        for (const ScriptToken& token : script.paragraph(p)) {
            text += (text.empty() ? "" : " ") + token.text;
        }
        ParagraphRow row;
        row.number = static_cast<int>(p) + 1;
        row.excerpt = excerpt(text, 7);
        row.share = progress.shares[p];
        row.current = static_cast<int>(p) == currentParagraph;
        row.finished = !row.current && row.share >= 1.0;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<std::string> LiveViewMemory::update(const nlohmann::json& entry, std::int64_t now)
{
    // An identical entry is ignored, so m_since marks when the state last changed.
    if (!entry.is_object() || entry == m_state) {
        return std::nullopt;
    }
    m_state = entry;
    m_since = now;
    const std::string phase = textField(entry, "phase");
    if (phase != "ended") {
        m_shownRunning = true;
        return std::nullopt;
    }
    // The scriptId is returned once, on the first ended state after a running one; a later ended
    // state gives nothing until another running state is seen.
    if (!std::exchange(m_shownRunning, false)) {
        return std::nullopt;
    }
    return textField(entry, "scriptId");
}

std::int64_t LiveViewMemory::elapsedMs(bool connected, std::int64_t now) const
{
    const std::int64_t reported = wholeNumberField(m_state, "elapsedMs").value_or(0);
    if (!connected && textField(m_state, "phase") == "live") {
        // While the link is down, a live take keeps counting from the last change: 60000 reported
        // and a change 4000 ms ago gives 64000.
        return reported + std::max<std::int64_t>(0, now - m_since);
    }
    return reported;
}

std::int64_t LiveViewMemory::droppedMs(const PeerRecord* peer, std::int64_t now) const
{
    // Measured from when the peer was declared down, or from the last state change when there is
    // no such mark.
    const std::int64_t from = peer && peer->downSince ? *peer->downSince : m_since;
    return std::max<std::int64_t>(0, now - from);
}

ParagraphSteps paragraphSteps(int paragraph, int paragraphs)
{
    ParagraphSteps steps;
    const int last = std::max(0, paragraphs - 1);
    // Labels are one-based and targets zero-based: at index 2 of 5, the buttons read ‹ ¶2 and ¶4 ›
    // and target 1 and 3.
    steps.previousLabel = "‹ ¶" + std::to_string(std::max(1, paragraph));
    steps.previousEnabled = paragraph > 0;
    steps.previousTarget = std::max(0, paragraph - 1);
    steps.nextLabel = "¶" + std::to_string(std::min(paragraphs, paragraph + 2)) + " ›";
    steps.nextEnabled = paragraph < last;
    steps.nextTarget = std::min(last, paragraph + 1);
    return steps;
}

int steppedFontSize(int size, int step)
{
    return std::clamp(size + step, 24, 96);
}

int clampedWpm(int wpm)
{
    // Rounds to the nearest 5, then clamps: 147 gives 145, 153 gives 155, 97 gives 100.
    const int stepped = static_cast<int>(std::lround(wpm / 5.0)) * 5;
    return std::clamp(stepped, 100, 220);
}

std::optional<std::int64_t> backInSyncSeconds(const PeerRecord* peer)
{
    // Drops shorter than kBackInSyncNoticeFrom ms earn no notice.
    if (!peer || !peer->backInSync || peer->backInSync->downMs < kBackInSyncNoticeFrom) {
        return std::nullopt;
    }
    return nearestSeconds(peer->backInSync->downMs);
}

std::string deviceWord(std::string_view userAgent, bool isIPad)
{
    if (isIPad) {
        return "iPad";
    }
    if (userAgent.find("iPhone") != std::string_view::npos) {
        return "iPhone";
    }
    // Any Mobile agent, Android phones included, is a phone; only agents that pass these checks
    // can be a computer.
    if (userAgent.find("Mobile") != std::string_view::npos) {
        return "phone";
    }
    // The program's own prompter window runs on a computer, which "tablet" would misname.
    if (userAgent.find("Tellwave/") != std::string_view::npos &&
        userAgent.find("Android") == std::string_view::npos) {
        return "computer";
    }
    return "tablet";
}

} // namespace tellwave
