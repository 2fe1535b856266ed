#include "speech/hypothesisdelivery.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

// "now it stays level for weeks", as a decoder would guess it over time.
std::shared_ptr<const ScriptWordPairs> pairs()
{
    return std::make_shared<ScriptWordPairs>(
        ScriptWordPairs{"<s> now", "now it", "it stays", "stays level", "level for", "for weeks"});
}

std::vector<std::string> words(const HypothesisDelivery& delivery)
{
    std::vector<std::string> out;
    for (const GuessedWord& word : delivery.delivered()) {
        out.push_back(word.word);
    }
    return out;
}

using Words = std::vector<std::string>;

TEST(HypothesisDelivery, ScriptOrderWordsGoOnceTwoGuessesAgree)
{
    HypothesisDelivery delivery(pairs());
    delivery.finish({{"now", 0.0, 0.3}});
    delivery.startUtterance();

    delivery.update({{"it", 0.0, 0.2}}, 0.2);
    EXPECT_EQ(words(delivery), Words{});
    delivery.update({{"it", 0.0, 0.2}, {"stays", 0.2, 0.5}}, 0.5);
    EXPECT_EQ(words(delivery), Words{"it"}) << "\"now\" stays the context across utterances";
    delivery.update({{"it", 0.0, 0.2}, {"stays", 0.2, 0.6}}, 0.6);
    EXPECT_EQ(words(delivery), (Words{"it", "stays"}));
}

TEST(HypothesisDelivery, AWordOutOfScriptOrderWaitsAndHoldsBackTheWordsAfterIt)
{
    HypothesisDelivery delivery(pairs());
    const std::vector<GuessedWord> guess = {{"now", 0.0, 0.3}, {"weeks", 0.3, 0.7}};
    delivery.update(guess, 0.7);
    delivery.update(guess, 0.8);
    EXPECT_EQ(words(delivery), Words{"now"});

    // Still guessed, and the guess has run on past its end by the hold.
    std::vector<GuessedWord> later = guess;
    later.push_back({"it", 0.7, 0.9});
    delivery.update(later, 0.9);
    EXPECT_EQ(words(delivery), Words{"now"}) << "it must not overtake weeks";
    delivery.update(later, 0.7 + HypothesisDelivery::holdSeconds);
    EXPECT_EQ(words(delivery), (Words{"now", "weeks", "it"}))
        << "it follows now, the word before weeks";
}

TEST(HypothesisDelivery, AfterAWordOutOfOrderTheNextMayFollowTheWordBeforeIt)
{
    HypothesisDelivery delivery(pairs());
    // A filler heard as "and" between "now" and "it".
    const std::vector<GuessedWord> guess = {{"now", 0.0, 0.3}, {"and", 0.3, 0.5}, {"it", 0.5, 0.7}};
    delivery.update(guess, 0.7);
    delivery.update(guess, 0.8);
    EXPECT_EQ(words(delivery), Words{"now"});
    delivery.update(guess, 0.5 + HypothesisDelivery::holdSeconds);
    EXPECT_EQ(words(delivery), (Words{"now", "and", "it"})) << "it follows now, not and";

    // Only after a word out of order: a second "it" after "now it" still waits.
    HypothesisDelivery inOrder(pairs());
    const std::vector<GuessedWord> repeated = {
        {"now", 0.0, 0.3}, {"it", 0.3, 0.5}, {"it", 0.5, 0.7}};
    inOrder.update(repeated, 0.7);
    inOrder.update(repeated, 0.8);
    EXPECT_EQ(words(inOrder), (Words{"now", "it"}));
}

TEST(HypothesisDelivery, ARevisedGuessAddsOnlyWhatComesAfterTheDeliveredWords)
{
    HypothesisDelivery delivery(pairs());
    const std::vector<GuessedWord> first = {{"now", 0.0, 0.3}, {"it", 0.3, 0.5}};
    delivery.update(first, 0.5);
    delivery.update(first, 0.6);
    ASSERT_EQ(words(delivery), (Words{"now", "it"}));

    // The decoder changes its mind about "it" (now two words) and goes on.
    const std::vector<GuessedWord> revised = {
        {"now", 0.0, 0.3}, {"in", 0.3, 0.4}, {"a", 0.4, 0.5}, {"stays", 0.5, 0.8}};
    delivery.update(revised, 0.8);
    delivery.update(revised, 0.9);
    EXPECT_EQ(words(delivery), (Words{"now", "it", "stays"}));

    // The final guess of the utterance supplies the rest, aligned the same way.
    delivery.finish({{"now", 0.0, 0.3},
                     {"it", 0.3, 0.5},
                     {"stays", 0.5, 0.8},
                     {"level", 0.8, 1.1},
                     {"for", 1.1, 1.2}});
    EXPECT_EQ(words(delivery), (Words{"now", "it", "stays", "level", "for"}));
}

TEST(HypothesisDelivery, ARevisionThatMovesTheLastDeliveredWordsEndKeepsTheWordAfterIt)
{
    HypothesisDelivery delivery(pairs());
    const std::vector<GuessedWord> first = {{"now", 0.0, 0.3},
                                            {"it", 0.3, 0.5},
                                            {"stays", 0.5, 0.7},
                                            {"level", 0.7, 0.8},
                                            {"for", 0.8, 1.16}};
    delivery.update(first, 1.2);
    delivery.update(first, 1.3);
    ASSERT_EQ(words(delivery), (Words{"now", "it", "stays", "level", "for"}));

    // An earlier word is revised, and "for" now ends 40 ms sooner, where "weeks" begins.
    const std::vector<GuessedWord> revised = {{"now", 0.0, 0.3},   {"in", 0.3, 0.5},
                                              {"stays", 0.5, 0.7}, {"level", 0.7, 0.8},
                                              {"for", 0.8, 1.12},  {"weeks", 1.12, 1.4}};
    delivery.update(revised, 1.4);
    delivery.update(revised, 1.5);
    EXPECT_EQ(words(delivery), (Words{"now", "it", "stays", "level", "for", "weeks"}));
}

TEST(HypothesisDelivery, AShortWordSaidTwiceAfterARevisionGoesTwice)
{
    HypothesisDelivery delivery(pairs());
    const std::vector<GuessedWord> first = {{"now", 0.0, 0.3}, {"it", 0.3, 0.33}};
    delivery.update(first, 0.4);
    delivery.update(first, 0.5);
    ASSERT_EQ(words(delivery), (Words{"now", "it"}));
    // The second "it" starts within the same-word tolerance of the first.
    const std::vector<GuessedWord> revised = {
        {"no", 0.0, 0.3}, {"it", 0.3, 0.33}, {"it", 0.33, 0.36}};
    delivery.update(revised, 0.6);
    delivery.update(revised, 0.36 + HypothesisDelivery::holdSeconds);
    EXPECT_EQ(words(delivery), (Words{"now", "it", "it"}));
}

TEST(HypothesisDelivery, AWordAsShortAsTheSlackGoesOnce)
{
    HypothesisDelivery delivery(pairs());
    // "it" lasts two frames; guesses that revise the word before it keep it where it was.
    const std::vector<GuessedWord> first = {{"now", 0.0, 0.3}, {"it", 0.3, 0.32}};
    delivery.update(first, 0.4);
    delivery.update(first, 0.5);
    ASSERT_EQ(words(delivery), (Words{"now", "it"}));
    const std::vector<GuessedWord> revised = {{"no", 0.0, 0.3}, {"it", 0.3, 0.32}};
    for (const double now : {0.6, 0.7, 0.8, 0.9}) {
        delivery.update(revised, now);
    }
    EXPECT_EQ(words(delivery), (Words{"now", "it"}));
    const std::vector<GuessedWord> goesOn = {
        {"no", 0.0, 0.3}, {"it", 0.3, 0.32}, {"stays", 0.32, 0.9}};
    delivery.update(goesOn, 1.0);
    delivery.update(goesOn, 1.1);
    EXPECT_EQ(words(delivery), (Words{"now", "it", "stays"}));
}

TEST(HypothesisDelivery, HesitationsDoNotBreakTheScriptOrder)
{
    HypothesisDelivery delivery(pairs());
    const std::vector<GuessedWord> guess = {{"now", 0.0, 0.3}, {"um", 0.3, 0.6}, {"it", 0.6, 0.8}};
    delivery.update({guess[0]}, 0.3);
    delivery.update({guess[0]}, 0.4);
    delivery.update(guess, 0.8);
    delivery.update(guess, 0.6 + HypothesisDelivery::holdSeconds);
    // "um" is out of order and waits out its hold; "it" then follows "now" and goes with it.
    EXPECT_EQ(words(delivery), (Words{"now", "um", "it"}));
}

TEST(HypothesisDelivery, AWordOutOfOrderThatSoundsLikeTheScriptsWordGoesAtOnceAsThatWord)
{
    const auto alikes = std::make_shared<const SoundAlikeWords>(
        SoundAlikeWords{{"know", {"now"}}, {"now", {"know"}}, {"its", {"it"}}, {"it", {"its"}}});
    HypothesisDelivery delivery(pairs(), alikes);
    const std::vector<GuessedWord> first = {{"know", 0.0, 0.3}};
    delivery.update(first, 0.3);
    delivery.update(first, 0.4);
    EXPECT_EQ(words(delivery), Words{"now"}) << "the script starts with now";

    // Later guesses still spell it as heard: it goes once, and the word after it follows "now",
    // though the revision moved its end 40 ms sooner, to where "it" starts.
    const std::vector<GuessedWord> next = {{"know", 0.0, 0.26}, {"it", 0.26, 0.5}};
    delivery.update(next, 0.5);
    delivery.update(next, 0.6);
    EXPECT_EQ(words(delivery), (Words{"now", "it"}));

    // A sound-alike the script doesn't lead to is no help: "its" waits, heard as it was.
    const std::vector<GuessedWord> after = {
        {"know", 0.0, 0.26}, {"it", 0.26, 0.5}, {"its", 0.5, 0.7}};
    delivery.update(after, 0.7);
    delivery.update(after, 0.8);
    EXPECT_EQ(words(delivery), (Words{"now", "it"}));
    delivery.finish(after);
    EXPECT_EQ(words(delivery), (Words{"now", "it", "its"}));
}

TEST(HypothesisDelivery, ASentenceStartAfterASentenceEndGoesAtOnceWhenTheScriptGoesOnWithIt)
{
    // "It stays level. Keep it dry. Now it works."
    const auto script = std::make_shared<const ScriptWordPairs>(ScriptWordPairs{
        "<s> it", "it stays", "stays level", "level keep", "keep it", "it dry", "dry now", "now it",
        "it works", "</s> it", "level </s>", "</s> keep", "dry </s>", "</s> now", "works </s>"});
    struct Case {
        const char* what;
        std::vector<std::string> heard; ///< after "it stays", a word apart
        Words delivered;                ///< once two guesses agree, before any hold runs out
    };
    const Case cases[] = {
        {"a sentence left out", {"level", "now", "it"}, {"level", "now", "it"}},
        {"the next word not yet heard", {"level", "now"}, {"level"}},
        {"not a sentence's first word", {"level", "dry", "now"}, {"level"}},
        {"not after a sentence's end", {"stays", "now", "it"}, {"stays"}},
        {"the script doesn't go on with it", {"level", "now", "dry"}, {"level"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HypothesisDelivery delivery(script);
        std::vector<GuessedWord> guess = {{"it", 0.0, 0.2}, {"stays", 0.2, 0.5}};
        double at = 0.5;
        for (const std::string& word : c.heard) {
            guess.push_back({word, at, at + 0.3});
            at += 0.3;
        }
        delivery.update(guess, at);
        delivery.update(guess, at + 0.1);
        Words expected = {"it", "stays"};
        expected.insert(expected.end(), c.delivered.begin(), c.delivered.end());
        EXPECT_EQ(words(delivery), expected);
    }
}

TEST(HypothesisDelivery, TheWordAfterASoundAlikeMayFollowItAsHeard)
{
    // "layer. They replace the springs", read with "They replace" lost and "the" heard, which
    // the script leads to as "they".
    const auto script = std::make_shared<const ScriptWordPairs>(
        ScriptWordPairs{"<s> layer", "layer they", "they replace", "replace the", "the springs"});
    const auto alikes = std::make_shared<const SoundAlikeWords>(
        SoundAlikeWords{{"the", {"they"}}, {"they", {"the"}}});
    HypothesisDelivery delivery(script, alikes);
    const std::vector<GuessedWord> guess = {
        {"layer", 0.0, 0.4}, {"the", 0.9, 1.0}, {"springs", 1.0, 1.4}};
    delivery.update(guess, 1.4);
    delivery.update(guess, 1.5);
    EXPECT_EQ(words(delivery), (Words{"layer", "they", "springs"}));
}

} // namespace
} // namespace tellwave
