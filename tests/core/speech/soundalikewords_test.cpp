/*
 * Checks the map built from pronunciations, from each word to the words it can be heard as: ones
 * whose phones match, or differ by one swapped, added or dropped phone, in any variant. Words
 * missing from the map count as having no alikes.
 */
#include "speech/soundalikewords.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

using Words = std::vector<std::string>;

TEST(SoundAlikeWords, WordsOnePhoneApartOrTheSameAreAlikeBothWays)
{
    const SoundAlikeWords alikes = soundAlikeWords({
        {"hey", {"HH EY"}},
        {"they", {"DH EY"}},
        {"the", {"DH AH", "DH IY"}},
        {"a", {"AH", "EY"}},
        {"for", {"F AO R", "F ER"}},
        {"four", {"F AO R"}},
        {"act", {"AE K T"}},
        {"cat", {"K AE T"}},
        {"i", {"AY"}},
        {"uh", {"AH"}},
        {"huh", {"HH AH"}},
    });
    struct Case {
        const char* word;
        Words alike;
        const char* why;
    };
    // Each expected list is in alphabetical order, and the why text is printed with a mismatch.
    const Case cases[] = {
        {"hey",
         {"a", "huh", "they"},
         "a phone swapped (huh, they); one dropped, a's second variant"},
        {"they", {"a", "hey", "the"}, "DH EY against EY, HH EY and DH AH"},
        {"the", {"a", "huh", "they"}, "any variant counts: DH AH less DH is a"},
        {"a", {"hey", "huh", "the", "they"}, "the shorter side of a phone dropped"},
        {"for", {"four"}, "the same phones"},
        {"cat", {}, "two phones differ from act"},
        {"i", {}, "one phone swapped in a word of one phone is too little to go on"},
    };
    for (const Case& c : cases) {
        const auto found = alikes.find(c.word);
        const Words got = found == alikes.end() ? Words{} : found->second;
        EXPECT_EQ(got, c.alike) << c.word << ": " << c.why;
    }
    // uh shares AH with a, yet it is neither a key nor in any list above.
    EXPECT_FALSE(alikes.contains("uh")) << "a hesitation heard stays a hesitation";
}

TEST(SoundAlikeWords, WordsWithoutPhonesAreLeftOut)
{
    // An empty phone string and an empty variant list both leave the map empty.
    EXPECT_TRUE(soundAlikeWords({{"x", {""}}, {"y", {}}}).empty());
}

} // namespace
} // namespace tellwave
