#include "tracker/voicetracker.h"

#include "tracker/similarity.h"
#include "tracker/wordnormalization.h"

#include <algorithm>

namespace tellwave {

VoiceTracker::VoiceTracker(std::shared_ptr<const TrackerScript> script, std::size_t start)
    : m_script(std::move(script))
{
    // Room for any ordinary word up front, so that even the first words heard allocate nothing.
    constexpr std::size_t kWordRoom = 32;
    for (HistoryEntry& entry : m_history) {
        entry.word.reserve(kWordRoom);
        entry.letters.reserve(kWordRoom);
    }
    m_normalized.reserve(kWordRoom);
    setCursor(start);
}

VoiceTracker::VoiceTracker(std::span<const ScriptToken> tokens, std::size_t start)
    : VoiceTracker(std::make_shared<const TrackerScript>(tokens), start)
{}

void VoiceTracker::setCursor(std::size_t tokenIndex)
{
    m_cur = std::min(tokenIndex, tokenCount());
    m_wi = m_script->firstWordFrom(m_cur);
    m_historyNext = 0;
    m_historySize = 0;
    m_wordsSinceHesitation = historyLimit;
    m_pending.reset();
    m_pendingAnchor.reset();
    m_runWord.reset();
    m_run.clear();
    m_runComplete = false;
}

std::size_t VoiceTracker::feed(std::span<const std::string> heard,
                               std::span<const WordConfidence> confidence)
{
    for (std::size_t n = 0; n < heard.size(); ++n) {
        feedWord(heard[n], n < confidence.size() ? confidence[n] : WordConfidence::Confident);
    }
    return m_cur;
}

std::size_t VoiceTracker::feed(std::span<const std::string_view> heard)
{
    for (const std::string_view word : heard) {
        feedWord(word, WordConfidence::Confident);
    }
    return m_cur;
}

std::size_t VoiceTracker::feed(std::initializer_list<std::string_view> heard)
{
    return feed(std::span<const std::string_view>(heard.begin(), heard.size()));
}

std::vector<std::string> VoiceTracker::history() const
{
    std::vector<std::string> words;
    for (std::size_t back = m_historySize; back-- > 0;) {
        words.push_back(recent(back).word);
    }
    return words;
}

const VoiceTracker::HistoryEntry& VoiceTracker::recent(std::size_t back) const
{
    return m_history[(m_historyNext + historyLimit - 1 - back) % historyLimit];
}

void VoiceTracker::feedWord(std::string_view heard, WordConfidence confidence)
{
    m_confident = confidence == WordConfidence::Confident;
    normalizeWordInto(heard, m_normalized);
    if (m_normalized.empty()) {
        return;
    }
    if (isHesitationWord(m_normalized) && (done() || m_normalized != words()[m_wi].w)) {
        m_wordsSinceHesitation = 0;
        return;
    }
    if (m_script->hasReadings()) {
        takeSpoken(m_normalized);
        return;
    }
    accept(m_normalized);
}

void VoiceTracker::accept(std::string_view normalized)
{
    // Slots keep their capacity, so after a few words the ring stops allocating.
    HistoryEntry& entry = m_history[m_historyNext];
    entry.word.assign(normalized);
    entry.letters.clear();
    appendCodePoints(normalized, entry.letters);
    entry.confident = m_confident;
    entry.moved = false;
    m_historyNext = (m_historyNext + 1) % historyLimit;
    m_historySize = std::min(m_historySize + 1, historyLimit);
    ++m_wordsSinceHesitation;
    step();
}

namespace {

struct RunFit {
    bool begins = false; // some reading starts with the run
    bool ends = false;   // some reading is the run
    bool longer = false; // some reading starts with the run and goes on
};

RunFit fitOf(std::span<const std::vector<std::string>> readings, std::span<const std::string> run)
{
    RunFit fit;
    for (const std::vector<std::string>& reading : readings) {
        if (reading.size() >= run.size() && std::equal(run.begin(), run.end(), reading.begin())) {
            fit.begins = true;
            fit.ends = fit.ends || reading.size() == run.size();
            fit.longer = fit.longer || reading.size() > run.size();
        }
    }
    return fit;
}

// The run's last two words or more are the last words of a reading.
bool endsAReading(std::span<const std::vector<std::string>> readings,
                  std::span<const std::string> run)
{
    for (const std::vector<std::string>& reading : readings) {
        for (std::size_t n = 2; n <= std::min(run.size(), reading.size()); ++n) {
            if (std::equal(run.end() - static_cast<std::ptrdiff_t>(n), run.end(),
                           reading.end() - static_cast<std::ptrdiff_t>(n))) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

void VoiceTracker::takeSpoken(const std::string& heard)
{
    if (m_runWord) {
        const auto readings = m_script->readings(*m_runWord);
        m_run.push_back(heard);
        const RunFit fit = fitOf(readings, m_run);
        if (m_runComplete) {
            // The word was passed; the rest of a longer reading of it is no new word, unless the
            // speaker has clearly moved on to the next one.
            if (fit.begins && !similarToExpected(heard)) {
                if (!fit.longer) {
                    m_runWord.reset();
                    m_run.clear();
                }
                return;
            }
            m_runWord.reset();
            m_run.clear();
        } else if (fit.begins) {
            if (fit.ends) {
                completeRun();
            }
            return;
        } else if (endsAReading(readings, m_run)) {
            // A recogniser often mishears the first word of a long number ("two twenty six"
            // for "twenty twenty six"); two words ending a reading are enough.
            const std::size_t k = *m_runWord;
            m_runWord.reset();
            m_run.clear();
            accept(words()[k].w);
            return;
        } else {
            m_run.pop_back();
            const std::size_t k = *m_runWord;
            std::vector<std::string> held;
            held.swap(m_run);
            m_runWord.reset();
            if (k + 1 < words().size() && similarToWord(heard, k + 1)) {
                // It drops the last words just as often ("fifteen" for "fifteen hundred"):
                // the script's next word confirms the number, as it confirms a skip.
                accept(words()[k].w);
            } else {
                // Not the number after all: the held words count as heard, in order.
                for (const std::string& word : held) {
                    accept(word);
                }
            }
        }
    }
    if (const std::optional<std::size_t> k = runStart(heard)) {
        m_runWord = k;
        m_run.assign(1, heard);
        m_runComplete = false;
        if (heard == words()[*k].w || fitOf(m_script->readings(*k), m_run).ends) {
            completeRun();
        }
        return;
    }
    accept(heard);
}

void VoiceTracker::completeRun()
{
    const std::size_t k = *m_runWord;
    m_runComplete = true;
    if (!fitOf(m_script->readings(k), m_run).longer) {
        m_runWord.reset();
        m_run.clear();
    }
    accept(words()[k].w);
}

std::optional<std::size_t> VoiceTracker::runStart(const std::string& heard)
{
    const TrackerScript& script = *m_script;
    const std::size_t count = script.words().size();
    const std::span<const std::string> first(&heard, 1);
    m_letters.clear();
    appendCodePoints(heard, m_letters);
    // The same words the rules would try, in the same order: a proposed skip's confirmation,
    // then the look-ahead up to the first word the heard word already matches.
    if (m_pending && *m_pending + 1 < count &&
        fitOf(script.readings(*m_pending + 1), first).begins &&
        !similarWords(std::u32string_view(m_letters), script.letters(*m_pending + 1))) {
        return *m_pending + 1;
    }
    const std::size_t end = std::min(m_wi + lookahead, count);
    for (std::size_t k = m_wi; k < end; ++k) {
        if (fitOf(script.readings(k), first).begins) {
            return k;
        }
        if (similarWords(std::u32string_view(m_letters), script.letters(k))) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool VoiceTracker::similarToExpected(const std::string& heard)
{
    return !done() && similarToWord(heard, m_wi);
}

bool VoiceTracker::similarToWord(const std::string& heard, std::size_t k)
{
    m_letters.clear();
    appendCodePoints(heard, m_letters);
    return similarWords(std::u32string_view(m_letters), m_script->letters(k));
}

void VoiceTracker::advanceTo(std::size_t k)
{
    m_history[(m_historyNext + historyLimit - 1) % historyLimit].moved = true;
    m_wi = k;
    m_cur = m_script->cursorAfter(k - 1);
}

bool VoiceTracker::anchorsAt(std::size_t y) const
{
    for (std::size_t back = 0; back < anchorLength; ++back) {
        if (!similarWords(std::u32string_view(recent(back).letters), m_script->letters(y - back))) {
            return false;
        }
    }
    return true;
}

void VoiceTracker::step()
{
    const TrackerScript& script = *m_script;
    const std::size_t count = script.words().size();
    const std::u32string_view heard = recent(0).letters;

    // A far phrase moves the cursor once this word goes on with it; ahead, a word the engine is
    // sure of, as the phrase's words had to be.
    const std::optional<std::size_t> anchor = m_pendingAnchor;
    m_pendingAnchor.reset();
    if (anchor && *anchor + 1 < count && similarWords(heard, script.letters(*anchor + 1)) &&
        (*anchor < m_wi || recent(0).confident)) {
        advanceTo(*anchor + 2);
        return;
    }

    // A skip proposed by the previous word happens once this word matches the word after it.
    const std::optional<std::size_t> proposed = m_pending;
    m_pending.reset();
    if (proposed && *proposed + 1 < count && similarWords(heard, script.letters(*proposed + 1))) {
        advanceTo(*proposed + 2);
        return;
    }

    const std::size_t end = std::min(m_wi + lookahead, count);
    for (std::size_t k = m_wi; k < end; ++k) {
        if (!similarWords(heard, script.letters(k))) {
            continue;
        }
        if (k == m_wi) {
            advanceTo(m_wi + 1);
            return;
        }
        // One- and two-letter words match too much of any script to propose a skip, except a
        // two-letter one the word after the expected: decoders drop short words ("once it
        // cools" heard as "it cools"), and waiting for a longer word cost the reader a second.
        const bool overOneWord = k == m_wi + 1;
        if (heard.size() > 2 || (heard.size() == 2 && overOneWord)) {
            // No word can confirm a skip over one word to the script's last: a sure word ends
            // the reading ("start with a glass" for "start with the glass").
            if (overOneWord && k + 1 == count && recent(0).confident) {
                advanceTo(count);
                return;
            }
            m_pending = k;
        }
        break;
    }
    if (m_pending || m_historySize < anchorLength || count < anchorLength) {
        return;
    }
    reanchor();
}

std::size_t VoiceTracker::speakerPaused()
{
    const std::size_t count = words().size();
    if (done() || count < 2 || count - m_wi > searchAhead || m_historySize < 2) {
        return m_cur;
    }
    const HistoryEntry& last = recent(0);
    const HistoryEntry& before = recent(1);
    const auto endsScript = [&](std::size_t y) {
        return similarWords(std::u32string_view(last.letters), m_script->letters(y)) &&
               similarWords(std::u32string_view(before.letters), m_script->letters(y - 1));
    };
    // Moved by the last word, the reader is where it put the cursor.
    if (last.moved || !last.confident || !before.confident || !endsScript(count - 1)) {
        return m_cur;
    }
    for (std::size_t y = std::max<std::size_t>(m_wi, 1); y + 1 < count; ++y) {
        if (endsScript(y)) {
            return m_cur;
        }
    }
    advanceTo(count);
    return m_cur;
}

bool VoiceTracker::fiveInOrder(std::size_t y) const
{
    constexpr std::size_t five = anchorLength + 2;
    if (m_historySize < five || y + 1 < five) {
        return false;
    }
    std::size_t unsure = 0;
    for (std::size_t back = 0; back < five; ++back) {
        unsure += recent(back).confident ? 0 : 1;
    }
    return unsure <= 1 &&
           similarWords(std::u32string_view(recent(anchorLength).letters),
                        m_script->letters(y - anchorLength)) &&
           similarWords(std::u32string_view(recent(anchorLength + 1).letters),
                        m_script->letters(y - anchorLength - 1));
}

bool VoiceTracker::lost() const
{
    if (m_historySize < historyLimit) {
        return false;
    }
    for (std::size_t back = 0; back < historyLimit; ++back) {
        if (recent(back).moved) {
            return false;
        }
    }
    return true;
}

void VoiceTracker::reanchor()
{
    const TrackerScript& script = *m_script;
    const std::size_t count = script.words().size();
    std::size_t unsure = 0;
    for (std::size_t back = 0; back < anchorLength; ++back) {
        unsure += recent(back).confident ? 0 : 1;
    }
    const bool sure = unsure == 0;
    const bool before = m_historySize > anchorLength;
    const bool lostReader = lost();
    // Read from the script just before the phrase (the two words before it moved the cursor),
    // with no hesitation since: a skip. One word is not enough: an aside's "you know" matches a
    // script's "No".
    const bool reading =
        !before || (recent(anchorLength).moved &&
                    (m_historySize == anchorLength + 1 || recent(anchorLength + 1).moved) &&
                    m_wordsSinceHesitation > anchorLength);

    // The nearest place where the last three heard words are three consecutive script words,
    // the earlier place winning a tie. Visiting candidates by growing distance from the
    // expected word (the lower index first at each distance) lets the first hit end the search.
    const std::size_t first = std::max(anchorLength - 1, m_wi > searchBack ? m_wi - searchBack : 0);
    const std::size_t last = std::min(count - 1, m_wi + searchAhead);
    if (first > last) {
        return;
    }
    // Distance of y is |y + 1 - wi|: zero at y = wi - 1.
    const std::size_t centre = std::clamp(m_wi == 0 ? first : m_wi - 1, first, last);
    std::size_t below = centre;     // next candidate at or below the centre, if below >= first
    std::size_t above = centre + 1; // next candidate above the centre
    bool belowLeft = true;
    const auto distance = [&](std::size_t y) {
        return y + 1 >= m_wi ? y + 1 - m_wi : m_wi - (y + 1);
    };
    while (belowLeft || above <= last) {
        std::size_t y = 0;
        if (belowLeft && (above > last || distance(below) <= distance(above))) {
            y = below;
            if (below == first) {
                belowLeft = false;
            } else {
                --below;
            }
        } else {
            y = above++;
        }
        if (!anchorsAt(y)) {
            continue;
        }
        if (y + 1 < m_wi) {
            // Going back loses the place as surely as a jump: a background voice's phrase of
            // mostly unsure words would leave the cursor behind a reader who goes on.
            if (unsure > 1) {
                continue;
            }
            // Beyond the look-ahead's reach, as sure as a far phrase ahead.
            const bool farBehind = y + 1 + lookahead <= m_wi;
            if (farBehind && !sure && !fiveInOrder(y)) {
                continue;
            }
            // More than five words back after other words: a reader who went back reads on
            // from there, a phrase that noise made up doesn't, so the next word decides. Unless
            // the word before is the script's word before the phrase, making four in order: if
            // the engine is sure of it, or the word before that is in order too (an unsure one
            // alone is as often the decoder filling in the script's word before a phrase).
            const auto fourth = [&] {
                return y >= anchorLength &&
                       similarWords(std::u32string_view(recent(anchorLength).letters),
                                    script.letters(y - anchorLength)) &&
                       (recent(anchorLength).confident || fiveInOrder(y));
            };
            if (farBehind && before && !fourth()) {
                m_pendingAnchor = y;
                return;
            }
        }
        if (y + 1 <= m_wi + lookahead) {
            advanceTo(y + 1);
            return;
        }
        // Far ahead needs sure words, unless the cursor has been left behind: under babble one
        // word in six comes out unsure, and a reader who went on would never be found again.
        if (!sure && !fiveInOrder(y) && !(lostReader && unsure == 1)) {
            continue;
        }
        // Far ahead, unless the speaker was reading, the next word must go on with the phrase,
        // even after four words in order: the decoder rounds an aside off with the script's
        // words around the phrase it reuses ("right so and sealed" heard as "dried uhm and
        // sealed"). The script's last words have no next word to wait for.
        if (!reading && y + 1 < count) {
            m_pendingAnchor = y;
            return;
        }
        advanceTo(y + 1);
        return;
    }
}

} // namespace tellwave
