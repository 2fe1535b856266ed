#include "studio/cameracues.h"

#include <algorithm>
#include <cmath>

namespace tellwave {

namespace {

constexpr double kShortestShot = 0.3;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

// The angle that shows camera n: the one numbered n, or when no angle carries a number, the
// (n − 2)th in the list, since camera 1 is the take's own.
const Angle* angleForCamera(const Take& take, Shot n)
{
    const bool numbered = std::any_of(take.angles.begin(), take.angles.end(),
                                      [](const Angle& a) { return a.camera.has_value(); });
    if (numbered) {
        const auto found = std::find_if(take.angles.begin(), take.angles.end(),
                                        [n](const Angle& a) { return a.camera == n; });
        return found != take.angles.end() ? &*found : nullptr;
    }
    const auto position = static_cast<std::size_t>(n - 2);
    return position < take.angles.size() ? &take.angles[position] : nullptr;
}

} // namespace

std::optional<Shot> cameraCueShot(std::string_view direction)
{
    if (direction.starts_with('[')) {
        direction.remove_prefix(1);
        if (direction.ends_with(']')) {
            direction.remove_suffix(1);
        }
    }
    const std::string text = lowerAscii(trimmed(direction));
    if (text == "screen") {
        return kScreenShot;
    }
    std::string_view rest = text;
    if (rest.starts_with("camera")) {
        rest.remove_prefix(6);
    } else if (rest.starts_with("cam")) {
        rest.remove_prefix(3);
    } else {
        return std::nullopt;
    }
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    if (rest.empty() || rest.size() > 2 ||
        !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int number = rest.size() == 1 ? rest[0] - '0' : (rest[0] - '0') * 10 + (rest[1] - '0');
    if (number < 1 || number > 9) {
        return std::nullopt;
    }
    return number;
}

std::vector<CameraCue> cameraCues(std::span<const ScriptToken> tokens)
{
    std::vector<CameraCue> cues;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (!tokens[k].isDir) {
            continue;
        }
        if (const std::optional<Shot> shot = cameraCueShot(tokens[k].text)) {
            cues.push_back({k, *shot});
        }
    }
    return cues;
}

Shot shotAt(std::span<const CameraCue> cues, std::int64_t position)
{
    // The cues before `position` are those whose index is strictly below it.
    const auto after = std::lower_bound(cues.begin(), cues.end(), position,
                                        [](const CameraCue& cue, std::int64_t p) {
                                            return static_cast<std::int64_t>(cue.tokenIndex) < p;
                                        });
    return after == cues.begin() ? kFirstCamera : std::prev(after)->shot;
}

std::vector<ShotSegment> shotSegments(std::span<const CameraCue> cues,
                                      std::span<const CursorMark> cursor, double duration)
{
    std::vector<ShotSegment> made;
    if (cues.empty() || cursor.empty()) {
        return made;
    }
    for (const CursorMark& mark : cursor) {
        if (!std::isfinite(mark.t)) {
            continue;
        }
        const Shot shot = shotAt(cues, mark.index);
        if (!made.empty() && made.back().shot == shot) {
            continue;
        }
        if (!made.empty()) {
            made.back().end = mark.t;
        }
        made.push_back({std::max(0.0, mark.t), duration, shot});
    }
    std::erase_if(made, [](const ShotSegment& s) { return s.end - s.start < kShortestShot; });
    std::vector<ShotSegment> joined;
    for (const ShotSegment& segment : made) {
        if (!joined.empty() && joined.back().shot == segment.shot) {
            joined.back().end = segment.end;
        } else {
            joined.push_back(segment);
        }
    }
    for (std::size_t k = 0; k + 1 < joined.size(); ++k) {
        joined[k].end = joined[k + 1].start;
    }
    return joined;
}

std::vector<LayoutSegment> cueLayouts(const Take& take)
{
    std::vector<LayoutSegment> segments;
    const TokenizedScript script = tokenizeScript(take.scriptBody);
    const std::vector<CameraCue> cues = cameraCues(script.tokens);
    if (cues.empty()) {
        return segments;
    }
    const std::vector<ShotSegment> shots = shotSegments(cues, take.timeline.cursor, take.duration);
    const std::vector<std::string> options = layoutOptions(take);
    bool anyScreen = false;
    for (std::size_t k = 0; k < shots.size(); ++k) {
        const ShotSegment& shot = shots[k];
        std::string name;
        if (shot.shot == kScreenShot) {
            anyScreen = true;
        } else if (shot.shot == kFirstCamera) {
            name = take.screen ? layout::kCamera : "";
        } else if (const Angle* angle = angleForCamera(take, shot.shot)) {
            name = angleLayout(angle->id);
        }
        if (!name.empty() && std::find(options.begin(), options.end(), name) != options.end()) {
            segments.push_back({"cue-" + std::to_string(k), shot.start, shot.end, std::move(name)});
        }
    }
    if (take.screen && !anyScreen) {
        // With no screen cue anywhere, a camera 1 cue only means the speaker, whom the default
        // bubble already shows over the screen.
        std::erase_if(segments, [](const LayoutSegment& s) { return s.layout == layout::kCamera; });
    }
    return segments;
}

bool refreshCueLayouts(Clip& clip, const Take& take)
{
    if (clip.cues == "edited") {
        return false;
    }
    const std::vector<LayoutSegment> made = cueLayouts(take);
    const std::vector<LayoutSegment> current = clipLayouts(clip);
    if (made == current) {
        return false;
    }
    clip.layouts = layoutSegmentsToJson(made);
    clip.cues = "auto";
    return true;
}

} // namespace tellwave
