#include "speech/hypothesisdelivery.h"

#include "tracker/wordnormalization.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace tellwave {

namespace {

// A revised guess can move a delivered word's end by a frame or two.
constexpr double boundarySlackSeconds = 0.03;
// A revision of the words before a delivered word moves its start by up to this much; further
// off, the guess has put another word of the same spelling there.
constexpr double sameWordSeconds = 0.1;

} // namespace

HypothesisDelivery::HypothesisDelivery(std::shared_ptr<const ScriptWordPairs> pairs,
                                       std::shared_ptr<const SoundAlikeWords> alikes)
    : m_pairs(std::move(pairs))
    , m_alikes(std::move(alikes))
{}

void HypothesisDelivery::update(std::vector<GuessedWord> guess, double now)
{
    std::size_t agreed = 0;
    while (agreed < guess.size() && agreed < m_previous.size() &&
           guess[agreed].word == m_previous[agreed].word) {
        ++agreed;
    }
    for (std::size_t i = firstUndelivered(guess); i < agreed; ++i) {
        const auto [handedOn, inOrder] = placed(guess[i].word);
        const bool held = !inOrder && !(i + 1 < agreed &&
                                        startsAnotherSentence(guess[i].word, guess[i + 1].word));
        if (held && guess[i].end > now - holdSeconds) {
            break;
        }
        deliver(guess[i], *handedOn, inOrder);
    }
    m_previous = std::move(guess);
}

void HypothesisDelivery::finish(const std::vector<GuessedWord>& guess)
{
    for (std::size_t i = firstUndelivered(guess); i < guess.size(); ++i) {
        const auto [handedOn, inOrder] = placed(guess[i].word);
        deliver(guess[i], *handedOn, inOrder);
    }
    m_previous.clear();
}

void HypothesisDelivery::startUtterance()
{
    m_previous.clear();
    m_delivered.clear();
    m_heard.clear();
}

std::size_t HypothesisDelivery::firstUndelivered(std::span<const GuessedWord> guess) const
{
    if (m_delivered.empty()) {
        return 0;
    }
    const bool extendsDelivered =
        guess.size() >= m_delivered.size() &&
        std::equal(m_heard.begin(), m_heard.end(), guess.begin(),
                   [](const std::string& a, const GuessedWord& b) { return a == b.word; });
    if (extendsDelivered) {
        return m_delivered.size();
    }
    // The guess revised words already delivered. Where it still has the last one (the same word
    // starting nearest to where it did, so that a short word said twice stays two), what follows
    // it is new: that word's end may have moved by more than the slack, and the next word's
    // start with it, which the test by time below would take for a word already passed.
    const GuessedWord& last = m_delivered.back();
    std::optional<std::size_t> same;
    double nearest = 0;
    for (std::size_t i = 0; i < guess.size(); ++i) {
        const double off = std::abs(guess[i].start - last.start);
        if (guess[i].word == m_heard.back() && off <= sameWordSeconds && (!same || off < nearest)) {
            same = i;
            nearest = off;
        }
    }
    if (same) {
        return *same + 1;
    }
    // Otherwise what it puts after them in time is new. A word as short as the slack would
    // otherwise count as after itself and go again at every block.
    const double after = last.end - boundarySlackSeconds;
    const auto next = std::find_if(guess.begin(), guess.end(), [&](const GuessedWord& w) {
        return w.start >= after && w.start > last.start;
    });
    return static_cast<std::size_t>(next - guess.begin());
}

bool HypothesisDelivery::inScript(std::string_view first, std::string_view second)
{
    m_pair.assign(first).append(" ").append(second);
    return m_pairs && m_pairs->contains(m_pair);
}

bool HypothesisDelivery::followsInScript(const std::string& word)
{
    // A word out of order was most often a filler or a mishearing put in between: the reader's
    // next word follows the word before it.
    return inScript(m_lastWord, word) || (!m_lastHeard.empty() && inScript(m_lastHeard, word)) ||
           (!m_lastInOrder && inScript(m_wordBefore, word));
}

bool HypothesisDelivery::startsAnotherSentence(const std::string& word, const std::string& next)
{
    // Alone, a sentence's start heard after a sentence's end is as often a mishearing of the
    // next sentence's first word (sent at once, it cost noisy and fast readings); the script's
    // word after it, heard next, makes it the reader's.
    return inScript(m_lastWord, sentenceEnd) && inScript(sentenceEnd, word) && inScript(word, next);
}

std::pair<const std::string*, bool> HypothesisDelivery::placed(const std::string& heard)
{
    if (followsInScript(heard)) {
        return {&heard, true};
    }
    if (m_alikes) {
        if (const auto found = m_alikes->find(heard); found != m_alikes->end()) {
            for (const std::string& alike : found->second) {
                if (followsInScript(alike)) {
                    return {&alike, true};
                }
            }
        }
    }
    return {&heard, false};
}

void HypothesisDelivery::deliver(const GuessedWord& heard, const std::string& handedOn,
                                 bool inOrder)
{
    m_delivered.push_back({handedOn, heard.start, heard.end});
    // Later guesses still spell it as heard.
    m_heard.push_back(heard.word);
    if (!isHesitationWord(handedOn)) {
        std::swap(m_wordBefore, m_lastWord); // both keep their buffers
        m_lastWord.assign(handedOn);
        if (handedOn != heard.word) {
            m_lastHeard.assign(heard.word);
        } else {
            m_lastHeard.clear();
        }
        m_lastInOrder = inOrder;
    }
}

} // namespace tellwave
