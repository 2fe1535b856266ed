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

/// P(word | first second), backing off to P(word | second) as an ARPA reader does.
double probability(const ParsedArpa& arpa, const std::string& first, const std::string& second,
                   const std::string& word)
{
    const std::string context = first + " " + second;
    if (const auto triple = arpa.logProbability.find(context + " " + word);
        triple != arpa.logProbability.end()) {
        return std::pow(10.0, triple->second);
    }
    const auto backoff = arpa.logBackoff.find(context);
    return std::pow(10.0, backoff == arpa.logBackoff.end() ? 0.0 : backoff->second) *
           probability(arpa, second, word);
}

TEST(ScriptLanguageModel, ListensForNumbersTheWaysTheyAreSaid)
{
    const ScriptLanguageModel model =
        buildScriptLanguageModel("Bake it at 220 degrees. It is 220.");
    const ParsedArpa arpa = parse(model.arpa);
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
        EXPECT_TRUE(arpa.logProbability.contains(pair));
    }
    EXPECT_TRUE(arpa.logProbability.contains("twenty </s>"));
    // All readings begin with "two", so it takes the whole of what follows "at".
    EXPECT_NEAR(arpa.logProbability.at("at two"), -0.0706, 1e-4);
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
    const ParsedArpa arpa = parse(model.arpa);
    EXPECT_NEAR(arpa.logProbability.at("costs fifteen"), -0.0706, 1e-4);
    // Half a count to "pounds", a whole one to "each" (the shorter reading's end and the next).
    EXPECT_NEAR(arpa.logProbability.at("fifteen pounds"), -0.5477, 1e-4);
    EXPECT_NEAR(arpa.logProbability.at("fifteen each"), -0.2467, 1e-4);
}

TEST(ScriptLanguageModel, ExpectsTheScriptsOrderAndHearsFillers)
{
    const ScriptLanguageModel model =
        buildScriptLanguageModel("So, um, here we go. [beat] I’ve got 3 upgrades!");
    for (const char* word :
         {"so", "um", "here", "we", "go", "i've", "got", "three", "upgrades", "uh"}) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(inVocabulary(model, word));
    }
    EXPECT_FALSE(inVocabulary(model, "beat"));
    const ParsedArpa arpa = parse(model.arpa);
    for (const char* ngram : {"here we", "go </s>", "<s> i've", "so um here", "we go </s>"}) {
        SCOPED_TRACE(ngram);
        EXPECT_TRUE(arpa.logProbability.contains(ngram));
    }
    // The pairs run on across sentence ends and directions; hesitations are words of the text.
    // Sentences' first and last words are marked as such.
    ASSERT_TRUE(model.wordPairs);
    EXPECT_EQ(*model.wordPairs,
              (ScriptWordPairs{"<s> so", "so um", "um here", "here we", "we go", "go i've",
                               "i've got", "got three", "three upgrades", "</s> so", "go </s>",
                               "</s> i've", "upgrades </s>"}));
    EXPECT_TRUE(model.arpa.starts_with("\\data\\\nngram 1="));
    EXPECT_TRUE(model.arpa.ends_with("\\end\\\n"));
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
    // The two words before tell the places of a word said twice apart.
    EXPECT_NEAR(probability(arpa, "say", "out", "loud"), 0.85, 1e-3);
    EXPECT_LT(probability(arpa, "say", "out", "what"), probability(arpa, "out", "what") / 3);
    EXPECT_NEAR(probability(arpa, "work", "out", "what"), 0.85, 1e-3);
    // And after two words, too, nothing is left over or taken twice: after pairs of the
    // script, across a sentence's end, after a number's words and after pairs it doesn't have.
    for (const auto& [first, second] :
         std::vector<std::pair<std::string, std::string>>{{"say", "out"},
                                                          {"work", "out"},
                                                          {"<s>", "we"},
                                                          {"fails", "</s>"},
                                                          {"do", "three"},
                                                          {"three", "times"},
                                                          {"um", "out"},
                                                          {"loud", "we"}}) {
        double sum = 0;
        for (const std::string& word : words) {
            sum += probability(arpa, first, second, word);
        }
        SCOPED_TRACE(first + " " + second);
        EXPECT_NEAR(sum, 1.0, 1e-3);
    }
}

} // namespace
} // namespace tellwave
