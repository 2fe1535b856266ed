#include "studio/cutrules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>

namespace tellwave {

namespace {

constexpr std::array<std::string_view, 12> kFillerWords = {
    "um", "umm", "uh", "uhh", "uhm", "er", "erm", "ah", "ahh", "hmm", "mm", "mhm"};

// Fillers: cut from just before the word to just before the next one, for at most 0.6 s.
constexpr double kFillerLead = 0.05;
constexpr double kFillerLongest = 0.6;
constexpr double kFillerShortest = 0.08;

// Pauses: silence left in place of a long pause, and at either end of the take.
constexpr double kQuietestLevel = 0.0001;
constexpr double kLowestThreshold = 0.004;
constexpr double kHighestThreshold = 0.08;
constexpr double kNoLevelsThreshold = 0.01;
constexpr double kShortestPause = 0.8;
constexpr double kKeptSilence = 0.35;
constexpr double kShortestPauseCut = 0.1;

// Retakes: how far back the new attempt's first words are looked for.
constexpr double kRetakeLookBack = 2.0;
constexpr double kRetakeNoWordLead = 0.7;
constexpr double kShortestRetake = 0.3;

// Cuts closer than this are one cut; kept parts shorter than this are not kept.
constexpr double kJoinGap = 0.02;

std::string pauseLabel(double seconds)
{
    return fixedDecimals(seconds, 1) + "s pause";
}

// When the reading position first reached each position, as runs of positions that share a
// time: positions only ever grow by a range at the top or lose everything above a point, so
// any cursor track (positions far apart included) costs a step per pair.
class FirstReached {
public:
    FirstReached(std::int64_t position, double time)
        : m_top(position)
    {
        m_runs.push_back({position, time});
    }

    [[nodiscard]] std::int64_t top() const { return m_top; }

    void extendTo(std::int64_t position, double time)
    {
        m_runs.push_back({m_top + 1, time});
        m_top = position;
    }

    [[nodiscard]] std::optional<double> at(std::int64_t position) const
    {
        if (m_runs.empty() || position < m_runs.front().from || position > m_top) {
            return std::nullopt;
        }
        const auto after =
            std::upper_bound(m_runs.begin(), m_runs.end(), position,
                             [](std::int64_t p, const Run& run) { return p < run.from; });
        return std::prev(after)->time;
    }

    void restartAt(std::int64_t position, double time)
    {
        while (!m_runs.empty() && m_runs.back().from >= position) {
            m_runs.pop_back();
        }
        m_runs.push_back({position, time});
        m_top = position;
    }

private:
    struct Run {
        std::int64_t from;
        double time;
    };
    std::vector<Run> m_runs;
    std::int64_t m_top = 0;
};

// The last heard word (in the order heard) timed within [from, to].
std::optional<double> lastWordBetween(std::span<const TimelineWord> words, bool byTime, double from,
                                      double to)
{
    if (byTime) {
        const auto after =
            std::upper_bound(words.begin(), words.end(), to,
                             [](double t, const TimelineWord& w) { return t < w.t; });
        if (after != words.begin() && std::prev(after)->t >= from) {
            return std::prev(after)->t;
        }
        return std::nullopt;
    }
    for (std::size_t k = words.size(); k-- > 0;) {
        if (words[k].t >= from && words[k].t <= to) {
            return words[k].t;
        }
    }
    return std::nullopt;
}

} // namespace

std::string fixedDecimals(double value, int decimals)
{
    if (!std::isfinite(value)) {
        return "0";
    }
    // Written well past the wanted digits, so that the digit after them tells a tie (which
    // rounds away from zero) from a value just below one.
    constexpr int kGuardDigits = 30;
    std::array<char, 400> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                      std::chars_format::fixed, decimals + kGuardDigits);
    if (error != std::errc()) {
        return "0";
    }
    std::string digits(buffer.data(), end);
    const std::size_t point = digits.find('.');
    const std::size_t keep = decimals > 0 ? point + 1 + static_cast<std::size_t>(decimals) : point;
    const bool roundUp = digits[decimals > 0 ? keep : point + 1] >= '5';
    digits.resize(keep);
    if (roundUp) {
        std::size_t k = digits.size();
        while (k > 0) {
            --k;
            if (digits[k] == '.') {
                continue;
            }
            if (digits[k] != '9') {
                ++digits[k];
                break;
            }
            digits[k] = '0';
            if (k == 0) {
                digits.insert(digits.begin(), '1');
            }
        }
    }
    return value < 0 ? "-" + digits : digits;
}

std::string fillerForm(std::string_view heard)
{
    std::string form;
    form.reserve(heard.size());
    for (const char c : heard) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if ((lower >= 'a' && lower <= 'z') || lower == '\'') {
            form += lower;
        }
    }
    return form;
}

bool isFillerWord(std::string_view form)
{
    return std::find(kFillerWords.begin(), kFillerWords.end(), form) != kFillerWords.end();
}

std::vector<Cut> findFillers(std::span<const TimelineWord> words, double duration)
{
    std::vector<Cut> cuts;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string form = fillerForm(words[i].w);
        if (!isFillerWord(form)) {
            continue;
        }
        const double t = words[i].t;
        const double start = std::max(0.0, t - kFillerLead);
        const double next = i + 1 < words.size() ? words[i + 1].t : duration;
        const double end = std::min({next - kFillerLead, t + kFillerLongest, duration});
        if (end - start > kFillerShortest) {
            cuts.push_back({start, end, cutkind::kFiller, std::move(form)});
        }
    }
    return cuts;
}

double pauseThreshold(std::span<const double> levels)
{
    if (levels.empty()) {
        return kNoLevelsThreshold;
    }
    std::vector<double> sorted(levels.begin(), levels.end());
    // A level that is not a number would break the ordering; the reader stores it as 0.
    std::replace_if(
        sorted.begin(), sorted.end(), [](double v) { return std::isnan(v); }, 0.0);
    const auto p10 = static_cast<std::ptrdiff_t>(static_cast<double>(sorted.size()) * 0.1);
    const auto p70 = static_cast<std::ptrdiff_t>(static_cast<double>(sorted.size()) * 0.7);
    // Only the two ranks are needed, not the whole order.
    std::nth_element(sorted.begin(), sorted.begin() + p70, sorted.end());
    const double high = sorted[static_cast<std::size_t>(p70)];
    std::nth_element(sorted.begin(), sorted.begin() + p10, sorted.begin() + p70);
    const double low = sorted[static_cast<std::size_t>(p10)];
    const double level = std::sqrt(std::max(low, kQuietestLevel) * std::max(high, kQuietestLevel));
    return std::clamp(level, kLowestThreshold, kHighestThreshold);
}

std::vector<Cut> findPauses(std::span<const double> levels, double step, double duration)
{
    std::vector<Cut> cuts;
    if (levels.empty() || !(step > 0)) {
        return cuts;
    }
    const double silence = pauseThreshold(levels);
    const std::size_t count = levels.size();
    std::size_t c = 0;
    while (c < count) {
        if (!(levels[c] < silence)) {
            ++c;
            continue;
        }
        std::size_t l = c;
        while (l < count && levels[l] < silence) {
            ++l;
        }
        const double from = static_cast<double>(c) * step;
        const double to = std::min(static_cast<double>(l) * step, duration);
        const double v = to - from;
        const bool atStart = c == 0;
        const bool atEnd = l == count;
        std::optional<Cut> cut;
        if (atStart && atEnd) {
            // A take that is silent throughout is not a pause.
        } else if (atStart) {
            if (v > kKeptSilence) {
                cut = Cut{0, to - kKeptSilence, cutkind::kPause, {}};
            }
        } else if (atEnd) {
            if (v > kKeptSilence) {
                cut = Cut{from + kKeptSilence, duration, cutkind::kPause, {}};
            }
        } else if (v >= kShortestPause) {
            cut = Cut{from + kKeptSilence / 2, to - kKeptSilence / 2, cutkind::kPause, {}};
        }
        if (cut && cut->end - cut->start > kShortestPauseCut) {
            cut->label = pauseLabel(v);
            cuts.push_back(std::move(*cut));
        }
        c = l;
    }
    return cuts;
}

std::vector<Cut> findRetakes(std::span<const CursorMark> cursor,
                             std::span<const TimelineWord> words)
{
    std::vector<Cut> cuts;
    if (cursor.empty()) {
        return cuts;
    }
    const bool byTime =
        std::is_sorted(words.begin(), words.end(),
                       [](const TimelineWord& a, const TimelineWord& b) { return a.t < b.t; });
    FirstReached reached(cursor.front().index, cursor.front().t);
    for (const CursorMark& mark : cursor) {
        const double c = mark.t;
        const std::int64_t u = mark.index;
        const std::int64_t previous = reached.top();
        if (u > previous) {
            reached.extendTo(u, c);
        } else if (u < previous) {
            const std::optional<double> from = reached.at(u > 0 ? u - 1 : 0);
            const std::optional<double> word =
                lastWordBetween(words, byTime, c - kRetakeLookBack, c);
            const double end = word ? *word - kFillerLead : c - kRetakeNoWordLead;
            if (from && end - *from > kShortestRetake) {
                cuts.push_back({*from, end, cutkind::kRetake, "restarted line"});
            }
            reached.restartAt(u, c);
        }
    }
    return mergeCuts(std::move(cuts));
}

std::vector<Cut> mergeCuts(std::vector<Cut> cuts)
{
    std::stable_sort(cuts.begin(), cuts.end(),
                     [](const Cut& a, const Cut& b) { return a.start < b.start; });
    std::vector<Cut> merged;
    for (Cut& cut : cuts) {
        if (!merged.empty() && cut.start <= merged.back().end + kJoinGap) {
            merged.back().end = std::max(merged.back().end, cut.end);
        } else {
            merged.push_back(std::move(cut));
        }
    }
    return merged;
}

std::vector<TimeSpan> keepSegments(double duration, std::vector<Cut> cuts)
{
    std::erase_if(cuts, [](const Cut& cut) { return !(cut.end > cut.start); });
    std::vector<TimeSpan> kept;
    double p = 0;
    for (const Cut& cut : mergeCuts(std::move(cuts))) {
        if (cut.start > p + kJoinGap) {
            // A cut past the end of the take keeps nothing after the end.
            const double end = std::min(cut.start, duration);
            if (end > p) {
                kept.push_back({p, end});
            }
        }
        p = std::max(p, cut.end);
    }
    if (duration > p + kJoinGap) {
        kept.push_back({p, duration});
    }
    return kept;
}

std::string cutKey(const Cut& cut)
{
    return cut.kind + "@" + fixedDecimals(cut.start, 2);
}

DetectedCuts detectCuts(const Take& take)
{
    const double duration = std::isfinite(take.duration) ? take.duration : 0;
    std::vector<TimelineWord> words;
    words.reserve(take.timeline.words.size());
    std::copy_if(take.timeline.words.begin(), take.timeline.words.end(), std::back_inserter(words),
                 [](const TimelineWord& w) { return std::isfinite(w.t); });
    std::vector<CursorMark> cursor;
    cursor.reserve(take.timeline.cursor.size());
    std::copy_if(take.timeline.cursor.begin(), take.timeline.cursor.end(),
                 std::back_inserter(cursor),
                 [](const CursorMark& m) { return std::isfinite(m.t); });
    const double step = std::isfinite(take.timeline.levelStep) ? take.timeline.levelStep : 0;

    DetectedCuts found;
    found.fillers = findFillers(words, duration);
    found.pauses = findPauses(take.timeline.rms, step, duration);
    found.retakes = findRetakes(cursor, words);
    return found;
}

} // namespace tellwave
