/*
 * Turns a script's text into a trigram language model in ARPA text form, weighted toward the
 * script's own word order, together with the set of consecutive word pairs. Each spoken token
 * contributes one or more readings, and their counts are split so that a token weighs as one word.
 * Unigrams are add-one smoothed, and the followers seen after a context take followMass of its
 * probability. Back-off weights spread the rest over the lower orders.
 */
#include "speech/scriptlanguagemodel.h"

#include "text/scripttext.h"
#include "tracker/spokenforms.h"
#include "tracker/wordnormalization.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace tellwave {

namespace {

// The share of a context's probability given to the followers seen in the script; the remaining
// 0.15 goes to back-off.
constexpr double followMass = 0.85;

/// The back-off weight of a context whose own followers take `followMass` and would have had
/// `covered` of the probability from the model below: what is left over, shared out as below.
double backoffFor(double covered)
{
    // Followers covering 0.2 of the lower-order mass give (1 − 0.85) / 0.8 = 0.1875; the 1e-6
    // floor keeps full coverage from dividing by zero.
    return (1 - followMass) / std::max(1 - covered, 1e-6);
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool endsSentence(std::string_view text)
{
    // Closing quotes and brackets after the mark are skipped, so done.) or said!" still ends a
    // sentence.
    while (!text.empty() && (text.back() == '"' || text.back() == ')' || text.back() == '\'')) {
        text.remove_suffix(1);
    }
    return !text.empty() && (text.back() == '.' || text.back() == '!' || text.back() == '?');
}

std::string logText(double probability)
{
    char buffer[32];
    // ARPA files hold base-10 logarithms to four decimals, so 0.01 is written as -2.0000.
    std::snprintf(buffer, sizeof buffer, "%.4f", std::log10(probability));
    return buffer;
}

} // namespace

std::string speakableWord(std::string_view tokenText)
{
    const std::string normalized = normalizeWord(tokenText);
    if (normalized.empty()) {
        return {};
    }
    // A token written with digits whose normalised form is a listed spoken number with no digits
    // of its own is returned as that number's word.
    for (const SpokenNumber& number : spokenNumbers) {
        if (number.word == normalized &&
            normalized.find_first_of("0123456789") == std::string::npos &&
            std::string(tokenText).find_first_of("0123456789") != std::string::npos) {
            return normalized;
        }
    }

    // Letters, with apostrophes (’ read as ') and hyphens kept only between letters.
    std::string word;
    for (std::size_t i = 0; i < tokenText.size(); ++i) {
        const char c = tokenText[i];
        if (isAsciiLetter(c)) {
            word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        } else if (c == '\'' || c == '-') {
            word += c;
        } else if (tokenText.substr(i, 3) == "\xE2\x80\x99") {
            word += '\'';
            i += 2;
        } else if (static_cast<unsigned char>(c) >= 0x80 || (c >= '0' && c <= '9')) {
            return {}; // not a word the pronouncing dictionary or its rules can say
        }
    }
    // Leading and trailing apostrophes and hyphens are trimmed, so rock- gives rock.
    while (!word.empty() && !isAsciiLetter(word.front())) {
        word.erase(word.begin());
    }
    while (!word.empty() && !isAsciiLetter(word.back())) {
        word.pop_back();
    }
    // A remaining mark must follow a letter, so a doubled mark, as in well--known, empties the
    // word.
    for (std::size_t i = 1; i < word.size(); ++i) {
        if ((word[i] == '-' || word[i] == '\'') && !isAsciiLetter(word[i - 1])) {
            return {};
        }
    }
    return word;
}

ScriptLanguageModel buildScriptLanguageModel(std::string_view body)
{
    const TokenizedScript script = tokenizeScript(body);

    std::map<std::string, double> unigramCounts;
    // Maps each word to the fractional counts of the words after it, sentence end included.
    std::map<std::string, std::map<std::string, double>> follows;
    // The word after each pair of words in a row, so that a word the script says twice is
    // followed the way the word before it leads ("work out what" / "say out loud").
    std::map<std::pair<std::string, std::string>, std::map<std::string, double>> follows3;
    auto wordPairs = std::make_shared<ScriptWordPairs>();
    // The last words of the token before, one per way it may have been said.
    std::vector<std::string> previous{std::string(sentenceStart)};
    std::vector<std::string> previousWords{std::string(sentenceStart)}; // across sentence ends
    // The last two words of the text before, one pair per way it may have been said.
    std::vector<std::pair<std::string, std::string>> previousPairs;
    // Starts at 1 and grows by one at each sentence-ending token; it becomes the </s> count in the
    // unigrams.
    double sentences = 1;
    // Counts </s> after each way the sentence's last token ended, and after each of its last
    // pairs, splitting one count among them.
    const auto endSentence = [&] {
        for (const std::string& word : previous) {
            follows[word][std::string(sentenceEnd)] += 1.0 / static_cast<double>(previous.size());
            wordPairs->insert(std::string(word).append(" ").append(sentenceEnd));
        }
        for (const auto& pair : previousPairs) {
            follows3[pair][std::string(sentenceEnd)] +=
                1.0 / static_cast<double>(previousPairs.size());
        }
    };
    for (const ScriptToken& token : script.tokens) {
        if (token.isDir) {
            continue;
        }
        // A token may be said several ways, each a sequence of words. Without any, its speakable
        // letters form one reading. A token with neither is skipped, and the previous words carry
        // over to the next token.
        std::vector<SpokenReading> readings = spokenReadings(token.text);
        if (readings.empty()) {
            std::string word = speakableWord(token.text);
            if (word.empty()) {
                continue;
            }
            readings.push_back({std::move(word)});
        }
        // The readings share the token's place, so together they weigh what one word would.
        const double share = 1.0 / static_cast<double>(readings.size());
        std::vector<std::string> ends;
        std::vector<std::pair<std::string, std::string>> endPairs;
        const auto addEndPair = [&endPairs](std::pair<std::string, std::string> pair) {
            if (std::find(endPairs.begin(), endPairs.end(), pair) == endPairs.end()) {
                endPairs.push_back(std::move(pair));
            }
        };
        for (const SpokenReading& reading : readings) {
            for (std::size_t i = 0; i < reading.size(); ++i) {
                const std::string& word = reading[i];
                unigramCounts[word] += share;
                if (i == 0) {
                    // Only at a sentence's start is the first word also recorded as a pair with
                    // </s> before it.
                    if (previous.front() == sentenceStart) {
                        wordPairs->insert(std::string(sentenceEnd).append(" ").append(word));
                    }
                    for (const std::string& before : previous) {
                        follows[before][word] += share;
                    }
                    for (const auto& pair : previousPairs) {
                        follows3[pair][word] += share / static_cast<double>(previousPairs.size());
                    }
                    // These pairs use previousWords, which keeps the last token's ends past a
                    // sentence end, so a pair across sentences is recorded too.
                    for (const std::string& before : previousWords) {
                        wordPairs->insert(std::string(before).append(" ").append(word));
                    }
                } else {
                    follows[reading[i - 1]][word] += share;
                    // The second word of a reading forms a triple with each way the token before
                    // ended, splitting the share among them.
                    if (i == 1) {
                        for (const std::string& before : previous) {
                            follows3[{before, reading[0]}][word] +=
                                share / static_cast<double>(previous.size());
                        }
                    } else {
                        follows3[{reading[i - 2], reading[i - 1]}][word] += share;
                    }
                    wordPairs->insert(std::string(reading[i - 1]).append(" ").append(word));
                }
            }
            // The last two words of each reading become the next token's triple contexts; a
            // one-word reading pairs with each way the token before ended.
            if (reading.size() >= 2) {
                addEndPair({reading[reading.size() - 2], reading.back()});
            } else {
                for (const std::string& before : previous) {
                    addEndPair({before, reading.front()});
                }
            }
            if (std::find(ends.begin(), ends.end(), reading.back()) == ends.end()) {
                ends.push_back(reading.back());
            }
        }
        // previous is copied rather than moved because only previous resets to <s> at a sentence
        // end, while previousWords keeps these ends.
        previous = ends;
        previousWords = std::move(ends);
        previousPairs = std::move(endPairs);
        if (endsSentence(token.text)) {
            endSentence();
            previous.assign(1, std::string(sentenceStart));
            previousPairs.clear();
            sentences += 1;
        }
    }
    // A script that does not end in punctuation still closes its last sentence, without adding to
    // sentences.
    if (previous.front() != sentenceStart) {
        endSentence();
    }
    // Hesitation words join the vocabulary with a zero count, so add-one smoothing still gives
    // them a small probability.
    for (std::string_view filler : hesitationWords) {
        unigramCounts.try_emplace(std::string(filler), 0.0);
    }

    // Add-one unigrams over the words, with </s> as often as sentences end.
    double total = sentences + 1;
    // With one sentence and two words counted 1 and 2, the total is 2 + 2 + 3 = 7, and the second
    // word's probability is 3/7.
    for (const auto& [word, count] : unigramCounts) {
        total += count + 1;
    }
    std::map<std::string, double> unigram;
    for (const auto& [word, count] : unigramCounts) {
        unigram[word] = (count + 1) / total;
    }
    unigram[std::string(sentenceEnd)] = (sentences + 1) / total;

    ScriptLanguageModel model;
    model.wordPairs = std::move(wordPairs);
    for (const auto& [word, p] : unigramCounts) {
        model.vocabulary.push_back(word);
    }

    // Each word's followers' count and the back-off weight that leaves their share to the rest.
    std::map<std::string, double> followTotal;
    std::map<std::string, double> backoff;
    for (const auto& [word, nexts] : follows) {
        double sum = 0;
        double covered = 0;
        for (const auto& [next, count] : nexts) {
            sum += count;
            covered += unigram[next];
        }
        followTotal[word] = sum;
        backoff[word] = backoffFor(covered);
    }
    const auto backoffWeight = [&](const std::string& word) {
        const auto found = backoff.find(word);
        return found == backoff.end() ? 1.0 : found->second;
    };
    const auto bigramProbability = [&](const std::string& word, const std::string& next) {
        if (const auto found = follows.find(word); found != follows.end()) {
            if (const auto pair = found->second.find(next); pair != found->second.end()) {
                // A seen pair gets followMass times its relative count: a word followed twice by
                // one word and once by another gives 0.85 × 2/3 ≈ 0.567.
                return followMass * pair->second / followTotal.at(word);
            }
        }
        return backoffWeight(word) * unigram[next];
    };

    std::string unigrams;
    // <s> is never predicted, so its log probability is the ARPA placeholder -99, but as a context
    // it still carries a back-off weight.
    unigrams += "-99.0000 <s> " + logText(backoffWeight(std::string(sentenceStart))) + "\n";
    unigrams += logText(unigram[std::string(sentenceEnd)]) + " </s>\n";
    for (const auto& [word, p] : unigram) {
        if (word != sentenceEnd) {
            unigrams += logText(p) + " " + word + " " + logText(backoffWeight(word)) + "\n";
        }
    }
    std::string bigrams;
    std::size_t bigramCount = 0;
    for (const auto& [word, nexts] : follows) {
        for (const auto& [next, count] : nexts) {
            bigrams += logText(bigramProbability(word, next)) + " " + word + " " + next;
            // Back off from the pair to what the second word leads to, with what the pair's own
            // followers leave over.
            if (const auto context = follows3.find({word, next}); context != follows3.end()) {
                // The pair's back-off weight leaves out the bigram mass, from the second word to
                // each third word seen, that the trigrams already cover.
                double covered = 0;
                for (const auto& [after, n] : context->second) {
                    covered += bigramProbability(next, after);
                }
                bigrams += " " + logText(backoffFor(covered));
            }
            bigrams += "\n";
            ++bigramCount;
        }
    }
    std::string trigrams;
    std::size_t trigramCount = 0;
    for (const auto& [pair, nexts] : follows3) {
        double sum = 0;
        for (const auto& [next, count] : nexts) {
            sum += count;
        }
        for (const auto& [next, count] : nexts) {
            // As the highest order, trigrams have no back-off field; the seen followers of a pair
            // share followMass by their counts.
            trigrams += logText(followMass * count / sum) + " " + pair.first + " " + pair.second +
                        " " + next + "\n";
            ++trigramCount;
        }
    }

    // The unigram count is one more than the map's size because <s> is written separately from the
    // map.
    model.arpa = "\\data\\\nngram 1=" + std::to_string(unigram.size() + 1) +
                 "\nngram 2=" + std::to_string(bigramCount) +
                 "\nngram 3=" + std::to_string(trigramCount) + "\n\n\\1-grams:\n" + unigrams +
                 "\n\\2-grams:\n" + bigrams + "\n\\3-grams:\n" + trigrams + "\n\\end\\\n";
    return model;
}

} // namespace tellwave
