/*
 * Checks the script library. It compares the demo and sample scripts with their measured stats and
 * reads and writes stored JSON records leniently. It covers the folder, tag and title rules and
 * LibraryIndex, which is rebuilt from a list of scripts and then filtered by section, tag and
 * search text. Time comes from a fixed clock, kNow, in milliseconds, and script ages are
 * subtracted from it. LibraryIndexTest reads filter results back as titles, so each expected list
 * is in the index's newest-first order.
 */
#include "library/demolibrary.h"
#include "library/libraryindex.h"
#include "library/libraryrules.h"
#include "library/script.h"
#include "text/scripttext.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tellwave {
namespace {

// kDay is 24 × 3600 × 1000 milliseconds.
constexpr std::int64_t kNow = 1'750'000'000'000;
constexpr std::int64_t kDay = 86'400'000;

std::vector<Script> demo()
{
    int next = 0;
    // The counter gives ids "id0", "id1" and so on in call order, so the distinct-id check below
    // fails if the library reuses one.
    return demoLibrary(kNow, [&next] { return "id" + std::to_string(next++); });
}

TEST(DemoLibrary, MatchesTheTableMeasuredWithScriptStats)
{
    struct Row {
        const char* title;
        const char* folder;
        std::vector<std::string> tags;
        std::int64_t age;
        ScriptStats stats; // words, directions, paragraphs
    };
    // One row per demo script, in library order. The age is subtracted from kNow to give
    // updatedAt, so 7'200'000 is two hours.
    const Row rows[] = {
        {"Three cheap upgrades that fixed my 3D printer",
         "3D Printing",
         {"short"},
         7'200'000,
         {122, 6, 5}},
        {"Ender 3 vs Bambu A1: an honest six-month review",
         "3D Printing",
         {"review"},
         97'200'000,
         {74, 3, 4}},
        {"Course intro: Module 4, pricing your work", "Course", {}, 345'600'000, {53, 1, 3}},
        {"Weekly shop update #38", "Shop", {"short"}, 432'000'000, {28, 1, 2}},
        {"Sponsor read: filament subscription", "Sponsors", {"sponsor"}, 1'641'600'000, {31, 1, 2}},
        {"Channel trailer 2026", "Channel", {"short"}, 2'419'200'000, {37, 1, 3}},
    };
    const std::vector<Script> scripts = demo();
    // ASSERT stops here on a count mismatch, because the rows are matched to scripts by position.
    ASSERT_EQ(scripts.size(), std::size(rows));
    std::set<std::string> ids;
    for (std::size_t k = 0; k < scripts.size(); ++k) {
        SCOPED_TRACE(rows[k].title);
        const Script& s = scripts[k];
        ids.insert(s.id);
        EXPECT_EQ(s.title, rows[k].title);
        EXPECT_EQ(s.folder, rows[k].folder);
        EXPECT_EQ(s.tags, rows[k].tags);
        EXPECT_EQ(s.updatedAt, kNow - rows[k].age);
        // The first script was created at its update time; every other one was created a day
        // before its update.
        EXPECT_EQ(s.createdAt, k == 0 ? s.updatedAt : s.updatedAt - kDay);
        EXPECT_EQ(scriptStats(s.body), rows[k].stats);
        EXPECT_FALSE(s.version.has_value());
        // One blank line between paragraphs, nothing around them.
        EXPECT_EQ(s.body.find("\n\n\n"), std::string::npos);
        // The paragraph split must agree with the paragraph count that scriptStats reported for
        // the same body.
        EXPECT_EQ(splitParagraphs(s.body).size(), rows[k].stats.paragraphs);
    }
    EXPECT_EQ(ids.size(), scripts.size());
}

TEST(DemoLibrary, SampleOpensAsDescribed)
{
    const Script sample = sampleScript("s1", kNow);
    const std::vector<std::string> paragraphs = splitParagraphs(sample.body);
    ASSERT_EQ(paragraphs.size(), 5U);
    // rfind(prefix, 0) == 0 is a starts-with test, while find != npos looks anywhere in the
    // paragraph.
    EXPECT_EQ(paragraphs[0].rfind("Hey, I'm ", 0), 0U);
    EXPECT_NE(paragraphs[0].find("[smile, look to camera]"), std::string::npos);
    EXPECT_EQ(
        paragraphs[2].rfind(
            "Upgrade one: a glass bed. [hold up the part] This sheet cost me eight pounds.", 0),
        0U);
    EXPECT_EQ(paragraphs[3].rfind("Upgrade two: silicone bed spacers.", 0), 0U);
    EXPECT_EQ(paragraphs[4].rfind("Upgrade three is the one nobody talks about.", 0), 0U);
    EXPECT_NE(paragraphs[4].find("[pause] Let's start with the glass."), std::string::npos);
    std::vector<std::string> directions;
    // Directions are collected in body order, so one that repeats appears once per occurrence.
    for (const ScriptToken& token : tokenizeScript(sample.body).tokens) {
        if (token.isDir) {
            directions.push_back(token.text);
        }
    }
    EXPECT_EQ(directions,
              (std::vector<std::string>{"[smile, look to camera]", "[pause]", "[hold up the part]",
                                        "[hold up the part]", "[lean in]", "[pause]"}));
    EXPECT_EQ(sample.folder, "3D Printing");
    EXPECT_TRUE(sample.tags.empty());
    EXPECT_EQ(sample.createdAt, kNow);
    EXPECT_EQ(sample.updatedAt, kNow);
}

TEST(ScriptRecord, ReadsOddStoredRecordsLenientlyAndKeepsUnknownFields)
{
    // The stored record has a number for a title, a non-text tag, a floating-point time, a text
    // time and an extra deviceHint field.
    const auto stored = nlohmann::json::parse(R"({"id":"a","title":7,"tags":["x",3,"y"],
        "body":"Hi","createdAt":1.5e12,"updatedAt":"soon","version":4,"deviceHint":"keep"})");
    const Script script = scriptFromJson(stored);
    EXPECT_EQ(script.id, "a");
    // A title that is not text falls back to "Untitled script", and tags keep only their text
    // entries. 1.5e12 is read as an integer, and an unreadable updatedAt takes createdAt.
    EXPECT_EQ(script.title, "Untitled script");
    EXPECT_EQ(script.tags, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(script.createdAt, 1'500'000'000'000);
    EXPECT_EQ(script.updatedAt, script.createdAt);
    EXPECT_EQ(script.version, 4);

    // Writing over the stored object keeps fields the reader does not use, such as deviceHint, and
    // the result reads back as an equal script.
    const nlohmann::json written = scriptToJson(script, stored);
    EXPECT_EQ(written["deviceHint"], "keep");
    EXPECT_EQ(written["title"], "Untitled script");
    EXPECT_EQ(scriptFromJson(written), script);

    // From an array only the object entries are read, here one of four. A top-level object gives
    // no scripts at all, even when it is a record.
    EXPECT_EQ(scriptsFromJson(nlohmann::json::parse(R"([1,{"id":"b"},"x",null])")).size(), 1U);
    EXPECT_TRUE(scriptsFromJson(nlohmann::json::parse(R"({"id":"b"})")).empty());
}

TEST(LibraryRules, CountsFoldersIncludingEmptyOnes)
{
    std::vector<Script> scripts(3);
    scripts[0].folder = "Course";
    scripts[1].folder = "";
    scripts[2].folder = "Elsewhere";
    // Counts come only for the folders passed in, in that order, with zero for an empty folder.
    // Scripts in no folder or in an unlisted folder are not counted.
    EXPECT_EQ(folderCounts(scripts, {"Course", "Shop"}),
              (std::vector<FolderCount>{{"Course", 1}, {"Shop", 0}}));
}

TEST(LibraryRules, ListsTagsInCharacterOrder)
{
    std::vector<Script> scripts(2);
    scripts[0].tags = {"short", "Zed"};
    scripts[1].tags = {"review", "short"};
    // Duplicates merge and the order is by character code, so the capital in "Zed" sorts it before
    // the lower-case tags.
    EXPECT_EQ(allTags(scripts), (std::vector<std::string>{"Zed", "review", "short"}));
}

TEST(LibraryRules, ParsesTheTagEditorsText)
{
    struct Case {
        const char* text;
        std::vector<std::string> tags;
    };
    // Tags split on commas, are trimmed and lower-cased, lose one leading '#', and are dropped
    // when empty. So "##two" keeps one '#', " # " vanishes, and "ÉTÉ" shows that lower-casing
    // reaches beyond ASCII.
    const Case cases[] = {
        {"short, #Review ,, ", {"short", "review"}},
        {"##two", {"#two"}},
        {"", {}},
        {" # ", {}},
        {"ÉTÉ", {"été"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseTagText(c.text), c.tags);
    }
    EXPECT_EQ(joinTags({"short", "review"}), "short, review");
}

TEST(LibraryRules, TitlesAPrompterScript)
{
    const std::string sixtyOne = std::string(61, 'a');
    struct Case {
        const char* name;
        std::string title;
        std::string body;
        std::string expected;
    };
    // A given title wins once trimmed. Otherwise the first line of the body is used, with its
    // directions and edge spaces removed. A line over 60 characters is cut to 57 plus "…", while
    // 60 stays whole. A lone direction or a blank body gives "Untitled script", and an unclosed
    // '[' is kept as text.
    const Case cases[] = {
        {"given title trimmed", "  Mine ", "Body", "Mine"},
        {"first line without its direction", "", "  [smile] Hello there\n\nMore", "Hello there"},
        {"61 characters cut to 57 and an ellipsis", "", sixtyOne + "\nrest",
         std::string(57, 'a') + "…"},
        {"60 characters kept", "", std::string(60, 'b'), std::string(60, 'b')},
        {"a direction alone", "", "[pause]", "Untitled script"},
        {"blank body", " ", "  \n ", "Untitled script"},
        {"unclosed bracket stays", "", "[oops and more", "[oops and more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prompterScriptTitle(c.title, c.body), c.expected);
    }
    // The cut counts characters, not bytes.
    std::string accented;
    for (int k = 0; k < 61; ++k) {
        accented += "é";
    }
    std::string expected;
    for (int k = 0; k < 57; ++k) {
        expected += "é";
    }
    EXPECT_EQ(prompterScriptTitle("", accented), expected + "…");
}

class LibraryIndexTest : public ::testing::Test {
protected:
    // Builds a script dated age milliseconds before kNow; the other fields keep their defaults.
    static Script make(std::string id, std::string title, std::string body, std::int64_t age,
                       std::string folder = "", std::vector<std::string> tags = {})
    {
        Script s;
        s.id = std::move(id);
        s.title = std::move(title);
        s.body = std::move(body);
        s.updatedAt = kNow - age;
        s.folder = std::move(folder);
        s.tags = std::move(tags);
        return s;
    }

    // filter returns indexes into entries(), and they are turned into titles in the order filter
    // gives them.
    std::vector<std::string> titles(const LibraryQuery& query) const
    {
        std::vector<std::string> out;
        for (const std::size_t i : m_index.filter(query)) {
            out.push_back(m_index.entries()[i].script.title);
        }
        return out;
    }

    LibraryIndex m_index;
};

TEST_F(LibraryIndexTest, SortsNewestFirstAndFiltersBySectionTagAndSearch)
{
    // The ages set the newest-first order: Sample (2 h), Glassy (1 day), Just inside, Just
    // outside, then Old (8 days).
    m_index.rebuild({
        make("1", "Old", "Nothing here", 8 * kDay, "Course", {"short"}),
        make("2", "Glassy", "Body", kDay, "Shop"),
        make("3", "Sample", "Upgrade one: a GLASS bed.", 2 * 3'600'000, "Course", {"short"}),
        make("4", "Just inside", "", 7 * kDay - 1),
        make("5", "Just outside", "", 7 * kDay),
    });
    struct Case {
        const char* name;
        LibraryQuery query;
        std::vector<std::string> expected;
    };
    using Kind = LibrarySection::Kind;
    // A query holds the section, tag, search text and current time. Recent means updated less than
    // seven days before now, so 7 days minus 1 ms is in and exactly 7 days is out. Search is
    // trimmed and case-folded and matches titles or bodies: "Glass" finds Glassy by its title and
    // Sample by its body. Spaces alone filter nothing.
    const Case cases[] = {
        {"all, newest first",
         {{}, "", "", kNow},
         {"Sample", "Glassy", "Just inside", "Just outside", "Old"}},
        {"recently edited is under seven days",
         {{Kind::Recent, ""}, "", "", kNow},
         {"Sample", "Glassy", "Just inside"}},
        {"folder", {{Kind::Folder, "Course"}, "", "", kNow}, {"Sample", "Old"}},
        {"tag", {{}, "short", "", kNow}, {"Sample", "Old"}},
        {"search by body, any case", {{}, "", "  Glass ", kNow}, {"Sample", "Glassy"}},
        {"spaces only show everything",
         {{}, "", "   ", kNow},
         {"Sample", "Glassy", "Just inside", "Just outside", "Old"}},
        {"everything combined", {{Kind::Folder, "Course"}, "short", "glass", kNow}, {"Sample"}},
        {"nothing matches", {{}, "", "zebra", kNow}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(titles(c.query), c.expected);
    }
}

TEST_F(LibraryIndexTest, RebuildRecountsOnlyChangedBodies)
{
    m_index.rebuild({make("1", "A", "one two", 0), make("2", "B", "three [x]", kDay)});
    // The second rebuild changes A's body but only B's title. A is recounted to 4 words, B keeps
    // its counts and preview, and search finds the new title.
    m_index.rebuild({make("1", "A", "one two three four", 0), make("2", "B2", "three [x]", kDay)});
    ASSERT_EQ(m_index.entries().size(), 2U);
    EXPECT_EQ(m_index.entries()[0].stats.words, 4U);
    // "three [x]" is one word, one direction and one paragraph, and the preview leaves the
    // direction out.
    EXPECT_EQ(m_index.entries()[1].stats, (ScriptStats{1, 1, 1}));
    EXPECT_EQ(m_index.entries()[1].preview, "three");
    EXPECT_EQ(titles({{}, "", "b2", kNow}), std::vector<std::string>{"B2"});
    // Two records with one id (a store written elsewhere) each keep their own counts.
    m_index.rebuild({make("1", "A", "one two three four", 0), make("1", "A'", "x", 1)});
    // Ages of 0 and 1 ms keep the two records in input order.
    EXPECT_EQ(m_index.entries()[0].stats.words, 4U);
    EXPECT_EQ(m_index.entries()[1].stats.words, 1U);
    EXPECT_EQ(m_index.entries()[1].lowerBody, "x");
}

// A card shows three lines: a long script keeps only the start, cut between characters.
TEST_F(LibraryIndexTest, PreviewKeepsTheStartOfALongScript)
{
    // 800 bytes of é follow "[hold] a", more than a preview can hold.
    std::string accented;
    for (int i = 0; i < 400; ++i) {
        accented += "\xC3\xA9"; // é, two bytes
    }
    m_index.rebuild({make("1", "Long", "[hold] a" + accented + "\n\nmore", 0),
                     make("2", "Short", "Two [x] paragraphs\n\nhere", 1)});
    const std::string& cut = m_index.entries()[0].preview;
    // The direction and its following space are dropped, so the preview opens with "a" and then
    // the first byte of é.
    EXPECT_EQ(cut.substr(0, 2), "a\xC3");
    // At most 600 bytes of text plus the three-byte "…". Ending on a whole é shows the cut never
    // splits a character.
    EXPECT_LE(cut.size(), 600U + 3U);
    EXPECT_TRUE(cut.ends_with("\xC3\xA9\u2026")) << cut.substr(cut.size() - 8);
    // The direction goes with one of its spaces, and the blank line between the paragraphs becomes
    // a single space.
    EXPECT_EQ(m_index.entries()[1].preview, "Two paragraphs here");
}

TEST(LibraryRules, LowerCasesUnicodeForSearch)
{
    // Non-ASCII capitals are lowered and ß is left as it is. Trimming removes U+00A0 and U+3000 as
    // well as ASCII spaces.
    EXPECT_EQ(lowerCased("ÉCOLE Straße"), "école straße");
    EXPECT_EQ(trimmed("\u00A0 a b \u3000"), "a b");
}

} // namespace
} // namespace tellwave
