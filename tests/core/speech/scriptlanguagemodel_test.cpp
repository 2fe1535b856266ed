#include "speech/scriptlanguagemodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tellwave {
namespace {

bool inVocabulary(const ScriptLanguageModel& model, const std::string& word)
{
    return std::find(model.vocabulary.begin(), model.vocabulary.end(), word) !=
           model.vocabulary.end();
}

/// The model as the decoder reads it: log10 probabilities and back-off weights by n-gram.
struct ParsedArpa {
    std::map<std::string, double> logProbability;
    std::map<std::string, double> logBackoff;
};

ParsedArpa parse(const std::string& arpa)
{
    ParsedArpa parsed;
    std::istringstream lines(arpa);
    std::string line;
    int order = 0;
    while (std::getline(lines, line)) {
        if (line.size() == 9 && line.starts_with('\\') && line.ends_with("-grams:")) {
            order = line[1] - '0';
            continue;
        }
        std::istringstream fields(line);
        double logP = 0;
        if (order == 0 || !(fields >> logP)) {
            continue;
        }
        std::string ngram;
        std::string word;
        for (int i = 0; i < order && fields >> word; ++i) {
            ngram += (i == 0 ? "" : " ") + word;
        }
        parsed.logProbability[ngram] = logP;
        double backoff = 0;
        if (fields >> backoff) {
            parsed.logBackoff[ngram] = backoff;
        }
    }
    return parsed;
}

/// P(word | before), backing off to the word's own probability as an ARPA reader does.
double probability(const ParsedArpa& arpa, const std::string& before, const std::string& word)
{
    if (const auto pair = arpa.logProbability.find(before + " " + word);
        pair != arpa.logProbability.end()) {
        return std::pow(10.0, pair->second);
    }
    const auto backoff = arpa.logBackoff.find(before);
    const auto alone = arpa.logProbability.find(word);
    return alone == arpa.logProbability.end()
               ? 0.0
               : std::pow(10.0, (backoff == arpa.logBackoff.end() ? 0.0 : backoff->second) +
                                    alone->second);
}

TEST(ScriptLanguageModel, ListensForNumbersTheWaysTheyAreSaid)
{
    const ScriptLanguageModel model =
        buildScriptLanguageModel("Bake it at 220 degrees. It is 220.");
    for (const char* word : {"two", "hundred", "and", "twenty", "degrees"}) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(inVocabulary(model, word));
    }
    EXPECT_FALSE(inVocabulary(model, "220"));
    // Every reading is an in-model phrase, British, American and paired alike, and each leads on
    // to the word after the number and to a sentence's end.
    ASSERT_TRUE(model.wordPairs);
    for (const char* pair : {"at two", "two hundred", "hundred and", "and twenty", "hundred twenty",
                             "two twenty", "twenty degrees", "is two"}) {
        SCOPED_TRACE(pair);
        EXPECT_TRUE(model.wordPairs->contains(pair));
        EXPECT_NE(model.arpa.find(" " + std::string(pair) + "\n"), std::string::npos);
    }
    EXPECT_NE(model.arpa.find(" twenty </s>\n"), std::string::npos);
    // All readings begin with "two", so it takes the whole of what follows "at".
    EXPECT_NE(model.arpa.find("-0.0706 at two\n"), std::string::npos);
}

TEST(ScriptLanguageModel, ReadingsOfOneTokenShareItsPlace)
{
    const ScriptLanguageModel model = buildScriptLanguageModel("It costs £15 each, a DIY kit");
    for (const char* word : {"fifteen", "pounds", "d", "i", "y", "diy"}) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(inVocabulary(model, word));
    }
    // "fifteen pounds" and "fifteen" alone: both lead to "each", the pair splits after fifteen.
    for (const char* pair : {"costs fifteen", "fifteen pounds", "pounds each", "fifteen each",
                             "a d", "d i", "i y", "y kit", "a diy", "diy kit"}) {
        SCOPED_TRACE(pair);
        EXPECT_TRUE(model.wordPairs->contains(pair));
    }
    EXPECT_NE(model.arpa.find("-0.0706 costs fifteen\n"), std::string::npos);
    // Half a count to "pounds", a whole one to "each" (the shorter reading's end and the next).
    EXPECT_NE(model.arpa.find("-0.5477 fifteen pounds\n"), std::string::npos);
    EXPECT_NE(model.arpa.find("-0.2467 fifteen each\n"), std::string::npos);
}

TEST(ScriptLanguageModel, EveryWordIsFollowedByAWholeDistribution)
{
    const ScriptLanguageModel model =
        buildScriptLanguageModel("We work out what fails. Then say out loud what we do, 3 times.");
    const ParsedArpa arpa = parse(model.arpa);
    // A word said twice shares what follows it.
    EXPECT_NEAR(probability(arpa, "out", "what"), 0.425, 1e-3);
    EXPECT_NEAR(probability(arpa, "out", "loud"), 0.425, 1e-3);
    // The back-off weights leave nothing over and take nothing twice, after script words,
    // hesitations and the sentence's start alike.
    std::vector<std::string> words = model.vocabulary;
    words.emplace_back("</s>");
    for (const char* before : {"<s>", "we", "out", "what", "do", "three", "times", "um"}) {
        double sum = 0;
        for (const std::string& word : words) {
            sum += probability(arpa, before, word);
        }
        SCOPED_TRACE(before);
        EXPECT_NEAR(sum, 1.0, 1e-3);
    }
}

} // namespace
} // namespace tellwave
