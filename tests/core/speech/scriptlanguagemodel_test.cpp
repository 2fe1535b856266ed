#include "speech/scriptlanguagemodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tellwave {
namespace {

bool inVocabulary(const ScriptLanguageModel& model, const std::string& word)
{
    return std::find(model.vocabulary.begin(), model.vocabulary.end(), word) !=
           model.vocabulary.end();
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

} // namespace
} // namespace tellwave
