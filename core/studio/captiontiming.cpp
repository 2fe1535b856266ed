#include "studio/captiontiming.h"

#include <algorithm>
#include <cstdint>

namespace tellwave {

namespace {

constexpr double kEyeLead = 0.3;
constexpr std::size_t kLineCharacters = 32;
// A line ends at a comma once it is past this many characters (0.6 of a line).
constexpr double kCommaBreak = 0.6 * kLineCharacters;
constexpr double kLongestGap = 1.5;
constexpr double kLastWordHeld = 0.6;
constexpr double kShortestLine = 0.8;
constexpr double kLongestLine = 6.0;
constexpr double kShortestShown = 0.2;

struct LineWord {
    const std::string* text;
    double time;
    std::size_t paragraph;
    std::size_t characters;
};

bool endsWithAny(const std::string& text, std::string_view marks)
{
    return !text.empty() && marks.find(text.back()) != std::string_view::npos;
}

} // namespace

std::vector<std::optional<double>> tokenTimes(std::span<const ScriptToken> tokens,
                                              std::span<const CursorMark> cursor)
{
    const std::size_t count = tokens.size();
    std::vector<std::optional<double>> times(count);
    if (cursor.empty()) {
        return times;
    }
    // Positions past either end of the script touch no token, so they are held to its ends.
    const auto clamp = [count](std::int64_t position) {
        return position <= 0 ? std::size_t{0} : std::min(static_cast<std::size_t>(position), count);
    };
    // Times as runs over [0, top): forward moves add a run at the top and going back removes
    // runs from the top, so a track that jumps back and forth costs a step per pair, not per
    // token.
    struct Run {
        std::size_t from;
        std::optional<double> time;
    };
    std::vector<Run> runs;
    std::size_t top = 0;
    const auto cutBackTo = [&](std::size_t position) {
        while (!runs.empty() && runs.back().from >= position) {
            runs.pop_back();
        }
        top = std::min(top, position);
    };
    std::size_t previous = clamp(cursor.front().index);
    for (const CursorMark& mark : cursor) {
        const std::size_t o = clamp(mark.index);
        const double time = std::max(0.0, mark.t - kEyeLead);
        if (o > previous) {
            if (top < previous) {
                runs.push_back({top, std::nullopt});
            }
            runs.push_back({previous, time});
            top = o;
        } else if (o < previous) {
            cutBackTo(o);
            if (o > 0) {
                cutBackTo(o - 1);
                if (top < o - 1) {
                    runs.push_back({top, std::nullopt});
                }
                runs.push_back({o - 1, time});
                top = o;
            }
        }
        previous = o;
    }
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const std::size_t end = k + 1 < runs.size() ? runs[k + 1].from : top;
        std::fill(times.begin() + static_cast<std::ptrdiff_t>(runs[k].from),
                  times.begin() + static_cast<std::ptrdiff_t>(end), runs[k].time);
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (tokens[k].isDir) {
            times[k].reset();
        }
    }
    return times;
}

std::vector<Caption> buildCaptions(std::span<const ScriptToken> tokens,
                                   std::span<const std::optional<double>> times, double duration)
{
    std::vector<Caption> lines;
    std::vector<LineWord> line;
    std::size_t lineCharacters = 0; // each word's length + 1
    const auto close = [&] {
        if (line.empty()) {
            return;
        }
        Caption caption{line.front().time, line.back().time + kLastWordHeld, {}};
        for (const LineWord& word : line) {
            if (!caption.text.empty()) {
                caption.text += ' ';
            }
            caption.text += *word.text;
        }
        lines.push_back(std::move(caption));
        line.clear();
        lineCharacters = 0;
    };
    const std::size_t count = std::min(tokens.size(), times.size());
    for (std::size_t k = 0; k < count; ++k) {
        if (tokens[k].isDir || !times[k]) {
            continue;
        }
        const LineWord word{&tokens[k].text, *times[k], tokens[k].p,
                            characterCount(tokens[k].text)};
        const std::size_t n = lineCharacters + word.characters;
        if (!line.empty() && (n > kLineCharacters || word.paragraph != line.back().paragraph ||
                              word.time > line.back().time + kLongestGap)) {
            close();
        }
        line.push_back(word);
        lineCharacters += word.characters + 1;
        if (endsWithAny(*word.text, ".!?") ||
            (endsWithAny(*word.text, ",;:") && static_cast<double>(n) > kCommaBreak)) {
            close();
        }
    }
    close();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        Caption& caption = lines[k];
        const double next = k + 1 < lines.size() ? lines[k + 1].start : duration;
        caption.end = std::min({std::max(caption.end, caption.start + kShortestLine), next,
                                caption.start + kLongestLine});
    }
    return lines;
}

std::vector<Caption> captionsInEditTime(std::span<const Caption> lines, const KeptSegments& kept,
                                        double offset)
{
    std::vector<Caption> out;
    const std::vector<TimeSpan>& segments = kept.segments();
    for (const Caption& line : lines) {
        auto segment = std::upper_bound(segments.begin(), segments.end(), line.start,
                                        [](double t, const TimeSpan& s) { return t < s.end; });
        std::optional<double> first;
        std::optional<double> last;
        for (; segment != segments.end() && segment->start < line.end; ++segment) {
            const double from = std::max(line.start, segment->start);
            const double to = std::min(line.end, segment->end);
            if (!(to > from)) {
                continue;
            }
            const std::optional<double> a = kept.sourceToEdit(from);
            const std::optional<double> b = kept.sourceToEdit(to);
            if (a && (!first || *a < *first)) {
                first = a;
            }
            if (b && (!last || *b > *last)) {
                last = b;
            }
        }
        if (first && last && *last - *first > kShortestShown) {
            Caption moved{*first + offset, *last + offset, line.text};
            // Far along a very long edit the offset can swallow the span.
            if (moved.end > moved.start) {
                out.push_back(std::move(moved));
            }
        }
    }
    return out;
}

} // namespace tellwave
