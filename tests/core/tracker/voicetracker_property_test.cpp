// Random heard words, some of them unsure, on random scripts: the tracker keeps its invariants
// and moves exactly as the rules read plainly (a slow model below) would, whatever the
// precomputation, the history ring and the nearest-first search do to make it fast.
#include "text/scripttext.h"
#include "tracker/similarity.h"
#include "tracker/voicetracker.h"
#include "tracker/wordnormalization.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tellwave {
namespace {

// Counts UTF-8 code points by skipping continuation bytes (top bits 10). For example, café is five
// bytes but counts as four. The model's one- and two-letter rules depend on this count.
std::size_t characters(const std::string& utf8)
{
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Slow reference model of the tracker's rules. It rescans its lists on every word and exposes its
// state as public fields, so the test can compare it with VoiceTracker after each batch.
class PlainTracker {
public:
    PlainTracker(const std::vector<ScriptToken>& tokens, std::size_t start)
        : m_tokens(tokens)
    {
        // Script words are the tokens that are not directions and still have text after
        // normalization. Each keeps its token index t, so a move can be turned back into a token
        // cursor.
        for (const ScriptToken& token : tokens) {
            if (!token.isDir && !normalizeWord(token.text).empty()) {
                m_words.push_back({normalizeWord(token.text), token.i});
            }
        }
        setCursor(start);
    }

    void setCursor(std::size_t index)
    {
        // The cursor is clamped to the token count. The expected word wi is the first word at or
        // after the cursor, or the word count when none is left.
        cur = std::min(index, m_tokens.size());
        wi = m_words.size();
        for (std::size_t k = 0; k < m_words.size(); ++k) {
            if (m_words[k].t >= cur) {
                wi = k;
                break;
            }
        }
        // Everything heard is forgotten. sinceHesitation restarts at 8, so a fresh start is not
        // treated as coming just after a hesitation.
        history.clear();
        sure.clear();
        moved.clear();
        sinceHesitation = 8;
        pending.reset();
        pendingAnchor.reset();
    }

    void feed(const std::string& heard, bool confident = true)
    {
        const std::string word = normalizeWord(heard);
        // Words that normalize to nothing, such as a dash, are dropped without touching any state.
        if (word.empty()) {
            return;
        }
        // A hesitation word is skipped unless it is exactly the expected script word. Skipping it
        // zeroes sinceHesitation, which the reading test in step needs to be above 3.
        if (isHesitationWord(word) && (wi == m_words.size() || word != m_words[wi].w)) {
            sinceHesitation = 0;
            return;
        }
        ++sinceHesitation;
        history.push_back(word);
        sure.push_back(confident);
        moved.push_back(false);
        // History, confidence and moved flags stay aligned and hold only the last 8 accepted
        // words, dropping the oldest from all three together.
        if (history.size() > 8) {
            history.erase(history.begin());
            sure.erase(sure.begin());
            moved.erase(moved.begin());
        }
        step(word);
    }

    std::size_t wi = 0;
    std::size_t cur = 0;
    std::vector<std::string> history;
    std::optional<std::size_t> pending;
    std::optional<std::size_t> pendingAnchor;
    std::vector<bool> sure;          // each history word's confidence
    std::vector<bool> moved;         // whether each history word moved the cursor
    std::size_t sinceHesitation = 8; // words accepted since a hesitation was ignored

private:
    bool similarTo(const std::string& heard, long k) const
    {
        return similarWords(heard, m_words[static_cast<std::size_t>(k)].w);
    }

    // No word of a full history moved the cursor: a far phrase may then have one unsure word,
    // and a sure one doesn't wait for the next word.
    bool isLost() const
    {
        return history.size() == 8 && std::find(moved.begin(), moved.end(), true) == moved.end();
    }

    // Moves past script word k-1: wi becomes k, the cursor lands just after that word's token and
    // then past any directions that follow it, and the newest history word is marked as having
    // moved the cursor.
    void advanceTo(std::size_t k)
    {
        moved.back() = true;
        wi = k;
        cur = m_words[k - 1].t + 1;
        while (cur < m_tokens.size() && m_tokens[cur].isDir) {
            ++cur;
        }
    }

    // The rules run in priority order, and each ends the step when it fires: confirm a waiting
    // re-anchor, confirm a proposed skip, match within the look-ahead, then search for a
    // three-word phrase. A waiting anchor or proposal is cleared before its check, so it lasts for
    // one word only.
    void step(const std::string& heard)
    {
        const long count = static_cast<long>(m_words.size());
        const std::optional<std::size_t> anchor = pendingAnchor;
        pendingAnchor.reset();
        // Confirming a re-anchor needs the script word after the anchor. Going forward also needs
        // this heard word to be sure; going back does not.
        if (anchor && static_cast<long>(*anchor) + 1 < count &&
            similarTo(heard, static_cast<long>(*anchor) + 1) && (*anchor < wi || sure.back())) {
            advanceTo(*anchor + 2);
            return;
        }
        const std::optional<std::size_t> proposed = pending;
        pending.reset();
        if (proposed && static_cast<long>(*proposed) + 1 < count &&
            similarTo(heard, static_cast<long>(*proposed) + 1)) {
            advanceTo(*proposed + 2);
            return;
        }
        // The look-ahead covers words wi to wi+5. A match at wi moves at once. A farther match
        // proposes a skip only if the heard word has more than two characters, or exactly two at
        // distance one; a one-character match proposes nothing. The first match ends the scan
        // either way.
        for (std::size_t k = wi; k < std::min(wi + 6, m_words.size()); ++k) {
            if (similarTo(heard, static_cast<long>(k))) {
                if (k == wi) {
                    advanceTo(wi + 1);
                    return;
                }
                if (characters(heard) > 2 || (characters(heard) == 2 && k == wi + 1)) {
                    // A sure skip of one word onto the last script word moves at once, since no
                    // later word could confirm it.
                    if (k + 1 == m_words.size() && k == wi + 1 && sure.back()) {
                        advanceTo(k + 1);
                        return;
                    }
                    pending = k;
                }
                break;
            }
        }
        // The phrase search needs three history words and is skipped whenever a proposal was just
        // made.
        if (pending || history.size() < 3) {
            return;
        }
        const long w = static_cast<long>(wi);
        const std::string& h1 = history[history.size() - 3];
        const std::string& h2 = history[history.size() - 2];
        const std::size_t n = history.size();
        const bool phraseSure = sure[n - 1] && sure[n - 2] && sure[n - 3];
        const int phraseUnsure =
            (sure[n - 1] ? 0 : 1) + (sure[n - 2] ? 0 : 1) + (sure[n - 3] ? 0 : 1);
        // Reading means that every history word before the phrase, up to two of them, moved the
        // cursor, and that more than three words were accepted since the last hesitation.
        const bool reading =
            n == 3 || (moved[n - 4] && (n == 4 || moved[n - 5]) && sinceHesitation > 3);
        // Far: beyond the look-ahead's reach.
        const auto far = [w](long y) { return y + 1 > w + 6; };
        // Five in order: the two history words before the phrase also match the two script words
        // before it, with at most one unsure word among the last five heard.
        const auto five = [&](long y) {
            const auto unsure =
                std::count(sure.end() - std::min<long>(5, static_cast<long>(n)), sure.end(), false);
            return n >= 5 && y >= 4 && unsure <= 1 && similarTo(history[n - 4], y - 3) &&
                   similarTo(history[n - 5], y - 4);
        };
        // Behind: at most one of the phrase's words unsure; beyond the look-ahead, as sure as
        // a far phrase ahead.
        const auto behindAllowed = [&](long y) {
            // A y with y+1 >= w is not behind at all. Otherwise the phrase may have at most one
            // unsure word, and must either end within six words of wi, be all sure, or match five
            // words in order.
            return y + 1 >= w || (phraseUnsure <= 1 && (y + 1 + 6 > w || phraseSure || five(y)));
        };
        const bool lost = isLost();
        std::optional<long> best;
        // Candidates run from 40 words behind wi to 60 ahead, but never below 2, so three words
        // fit. The nearest by |y+1-w| wins, and because the comparison is strict a tie keeps the
        // earlier y. For example, with w=30, y=12 and y=46 are both 17 away, so 12 is kept.
        for (long y = std::max(2L, w - 40); y <= std::min(count - 1, w + 60); ++y) {
            // A far phrase ahead needs every word sure, five words in order, or a lost reader with
            // exactly one unsure word.
            if ((!far(y) || phraseSure || five(y) || (lost && phraseUnsure == 1)) &&
                behindAllowed(y) && similarTo(heard, y) && similarTo(h2, y - 1) &&
                similarTo(h1, y - 2) &&
                (!best || std::labs(y + 1 - w) < std::labs(*best + 1 - w))) {
                best = y;
            }
        }
        // fourth means the history word before the phrase matches the script word before it too,
        // and is either sure or part of five in order. A far-behind phrase with a fourth word
        // moves at once.
        const bool fourth = best && n > 3 && *best >= 3 && similarTo(history[n - 4], *best - 3) &&
                            (sure[n - 4] || five(*best));
        // More than five words behind after other words: the next word decides.
        const bool farBehind = best && *best + 1 + 6 <= w && n > 3 && !fourth;
        // The step waits for the next word in two cases: far behind without a fourth word, or far
        // ahead while not reading. The wait is skipped when the phrase ends on the last script
        // word, since nothing could follow it.
        if (farBehind || (best && far(*best) && !reading && *best + 1 < count)) {
            pendingAnchor = static_cast<std::size_t>(*best);
        } else if (best) {
            advanceTo(static_cast<std::size_t>(*best) + 1);
        }
    }

    std::vector<ScriptToken> m_tokens;
    std::vector<TrackerWord> m_words;
};

// Few enough words that phrases repeat, re-anchors happen and near misses are common.
const std::vector<std::string> kScriptWords = {
    "Upgrade", "upgrades", "one:",    "two",     "2",        "three",
    "a",       "glass",    "class",   "bed.",    "beds",     "the",
    "The",     "we",       "go",      "again",   "silicone", "spacers",
    "um,",     "I've",     "café",    "cafe",    "15",       "fifteen",
    "—",       "...",      "printer", "printed", "[beat]",   "[hold up the part]",
    "[pause]"};
// Heard words mix script words in other cases or with punctuation, near misses, hesitations, an
// empty string, a dash, and words the script never uses.
const std::vector<std::string> kHeardWords = {
    "UPGRADE", "upgrades", "one", "two",    "three", "a",       "glass",    "class",
    "bed",     "beds",     "the", "we",     "go",    "again",   "silicone", "spacer",
    "um",      "uh",       "erm", "ive",    "cafe",  "fifteen", "printers", "zebra",
    "x",       "",         "—",   "Glass,", "again!"};

// Builds 0 to 299 words drawn from kScriptWords, with about one separator in 25 a paragraph break.
// A count of 0 gives an empty script.
std::string randomScript(std::mt19937& random)
{
    std::string body;
    const std::size_t count = random() % 300;
    for (std::size_t k = 0; k < count; ++k) {
        body += kScriptWords[random() % kScriptWords.size()];
        body += random() % 25 == 0 ? "\n\n" : " ";
    }
    return body;
}

TEST(VoiceTrackerProperty, RandomWordsKeepTheInvariantsAndFollowTheRules)
{
    // Fixed seeds keep each run repeatable, and the trace names the seed of any failure.
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const std::vector<ScriptToken> tokens = tokenizeScript(randomScript(random)).tokens;
        // The start may lie up to two tokens past the end, so clamping is exercised too.
        const std::size_t start = random() % (tokens.size() + 3);
        VoiceTracker tracker(tokens, start);
        PlainTracker plain(tokens, start);

        std::size_t elsewhere = 0;
        std::size_t elsewhereLeft = 0;
        for (int batch = 0; batch < 120; ++batch) {
            // About one batch in 40 first moves both trackers to the same random cursor, and both
            // must reset alike.
            if (random() % 40 == 0) {
                const std::size_t jump = random() % (tokens.size() + 3);
                tracker.setCursor(jump);
                plain.setCursor(jump);
            }
            // Each batch has 0 to 3 words, and each word is unsure with a chance of 1 in 5.
            std::vector<std::string> heard(random() % 4);
            std::vector<WordConfidence> confidence;
            for (std::string& word : heard) {
                confidence.push_back(random() % 5 == 0 ? WordConfidence::Unsure
                                                       : WordConfidence::Confident);
                const std::size_t wordCount = tracker.words().size();
                // Now and then a few words in order from anywhere in the script: a skip, an
                // aside reusing a phrase, a reader going back.
                if (elsewhereLeft == 0 && wordCount > 0 && random() % 25 == 0) {
                    // A run of 3 to 5 words then follows in script order from a random word.
                    elsewhere = random() % wordCount;
                    elsewhereLeft = 3 + random() % 3;
                }
                if (elsewhere >= wordCount) {
                    elsewhereLeft = 0; // ran off the script's end
                }
                if (elsewhereLeft > 0) {
                    // The original token text is used rather than the normalized word, so
                    // normalization runs on these words as well.
                    word = tokens[tracker.words()[elsewhere++].t].text;
                    --elsewhereLeft;
                } else if (random() % 3 != 0 && plain.wi < wordCount) {
                    // Mostly words from the script in reading order, so the tracker gets
                    // somewhere.
                    word = tokens[tracker.words()[plain.wi].t].text;
                } else {
                    word = kHeardWords[random() % kHeardWords.size()];
                }
            }
            // The real tracker gets the whole batch at once while the model gets one word at a
            // time, so a batch must behave like its words fed in turn.
            const std::size_t cursor = tracker.feed(heard, confidence);
            for (std::size_t n = 0; n < heard.size(); ++n) {
                plain.feed(heard[n], confidence[n] == WordConfidence::Confident);
            }

            // Invariants: feed returns the cursor, the expected word and the cursor stay in range,
            // a proposal lies strictly inside the look-ahead past the expected word, and history
            // stays within its limit.
            ASSERT_EQ(cursor, tracker.cursor());
            ASSERT_LE(tracker.expected(), tracker.words().size());
            ASSERT_LE(tracker.cursor(), tokens.size());
            if (tracker.pending()) {
                ASSERT_GT(*tracker.pending(), tracker.expected());
                ASSERT_LT(*tracker.pending(), tracker.expected() + VoiceTracker::lookahead);
            }
            ASSERT_LE(tracker.history().size(), VoiceTracker::historyLimit);

            // Then every piece of state must equal the model's.
            ASSERT_EQ(tracker.cursor(), plain.cur);
            ASSERT_EQ(tracker.expected(), plain.wi);
            ASSERT_EQ(tracker.pending(), plain.pending);
            ASSERT_EQ(tracker.pendingAnchor(), plain.pendingAnchor);
            ASSERT_EQ(tracker.history(), plain.history);
        }
    }
}

} // namespace
} // namespace tellwave
