/*
 * checkRelativePath splits a typed relative path into folder names, or fails with kNothingToSave
 * for an empty path and with kNotAPlace followed by the path itself for any other refusal.
 * remainderBelow compares two absolute paths name by name and returns what lies below the first.
 * documentsFolderFromUserDirs reads the documents folder out of an xdg user-dirs file. A table of
 * cases and a seeded random search test the first function, and fixed cases test the other two.
 */
#include "packs/packpaths.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tellwave::packs {
namespace {

const std::string kNotAPlace(texts::kNotAPlace);
const std::string kNothing(texts::kNothingToSave);

struct PathCase {
    std::string path;
    std::vector<std::string> names; // empty: fails with `failure`
    std::string failure;
};

TEST(PackPaths, RelativePathsBecomePlainNamesOrFailInTheUsersWords)
{
    // By these cases, empty and "." names after the first are dropped and a trailing slash is
    // ignored. Backslashes, colons and dots inside a name are ordinary characters. A leading
    // slash, any ".." name, a leading "." and an embedded NUL are refused.
    const std::vector<PathCase> cases = {
        {"pack", {"pack"}, ""},
        {"pack/", {"pack"}, ""},
        {"scenes/01-intro.html", {"scenes", "01-intro.html"}, ""},
        {"a//b", {"a", "b"}, ""},
        {"a/./b/.", {"a", "b"}, ""},
        {".hidden", {".hidden"}, ""},
        {"..name", {"..name"}, ""},
        {"name..", {"name.."}, ""},
        {"C:\\pack", {"C:\\pack"}, ""}, // an ordinary name on this system
        {"2026-12-13 Pack ✓", {"2026-12-13 Pack ✓"}, ""},
        {"", {}, kNothing},
        {"/", {}, kNotAPlace + "/"},
        {"//", {}, kNotAPlace + "//"},
        {"///", {}, kNotAPlace + "///"},
        {"/etc/passwd", {}, kNotAPlace + "/etc/passwd"},
        {"..", {}, kNotAPlace + ".."},
        {"../x", {}, kNotAPlace + "../x"},
        {"a/../b", {}, kNotAPlace + "a/../b"},
        {"a/..", {}, kNotAPlace + "a/.."},
        {".", {}, kNotAPlace + "."},
        {"./a", {}, kNotAPlace + "./a"},
        {std::string("a\0b", 3), {}, kNotAPlace + std::string("a\0b", 3)},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE("path: " + c.path);
        const auto checked = checkRelativePath(c.path);
        if (c.names.empty()) {
            ASSERT_FALSE(checked.ok());
            EXPECT_EQ(checked.error(), c.failure);
        } else {
            ASSERT_TRUE(checked.ok()) << checked.error();
            EXPECT_EQ(checked.value(), c.names);
        }
    }
}

TEST(PackPaths, EveryAcceptedNameStaysBelowTheFolder)
{
    // Random paths over the characters that matter to path splitting: whatever is accepted is
    // made of names that cannot climb or jump out of the folder they are joined to.
    std::mt19937 random(19);
    // The length argument keeps the NUL as the fifth character; built from the bare literal, the
    // string would stop after the backslash.
    const std::string alphabet("./a\\\0~:", 7);
    // The fixed seed makes every run try the same 20,000 paths of 0 to 11 characters.
    for (int round = 0; round < 20000; ++round) {
        std::string path;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            path += alphabet[random() % alphabet.size()];
        }
        const auto checked = checkRelativePath(path);
        if (!checked.ok()) {
            // A refusal may carry only one of the two texts, with the path quoted unchanged.
            EXPECT_TRUE(checked.error() == kNothing || checked.error() == kNotAPlace + path);
            continue;
        }
        for (const std::string& name : checked.value()) {
            SCOPED_TRACE("path: " + path);
            EXPECT_FALSE(name.empty());
            EXPECT_NE(name, ".");
            EXPECT_NE(name, "..");
            EXPECT_EQ(name.find('/'), std::string::npos);
            EXPECT_EQ(name.find('\0'), std::string::npos);
        }
    }
}

TEST(PackPaths, RemainderIsComparedNameByName)
{
    const std::string packs = "/home/ana/Documents/Tellwave";
    EXPECT_EQ(remainderBelow(packs, packs + "/Pack 1"), "Pack 1");
    EXPECT_EQ(remainderBelow(packs, "/home//ana/./Documents/Tellwave/Pack/"), "Pack");
    EXPECT_EQ(remainderBelow(packs + "/", packs + "/a/b"), "a/b");
    EXPECT_EQ(remainderBelow(packs, packs), "");
    // ".." names are not resolved, so this remainder still climbs out of the folder.
    EXPECT_EQ(remainderBelow(packs, packs + "/../../x"), "../../x");
    // Matching is by whole names, so TellwaveX is not below Tellwave; a folder above, a relative
    // path and an unrelated one all give nullopt.
    EXPECT_EQ(remainderBelow(packs, "/home/ana/Documents/TellwaveX/Pack"), std::nullopt);
    EXPECT_EQ(remainderBelow(packs, "/home/ana/Documents"), std::nullopt);
    EXPECT_EQ(remainderBelow(packs, "home/ana/Documents/Tellwave/Pack"), std::nullopt);
    EXPECT_EQ(remainderBelow(packs, "/etc"), std::nullopt);
}

TEST(PackPaths, DocumentsFolderComesFromTheUserDirsFile)
{
    const std::string home = "/home/ana";
    const std::string file = "# written by xdg-user-dirs-update\n"
                             "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                             "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    // $HOME in the value is replaced by the home passed in.
    EXPECT_EQ(documentsFolderFromUserDirs(file, home), "/home/ana/Dokumente");
    // Inside the quotes, a backslash escapes the next character.
    EXPECT_EQ(documentsFolderFromUserDirs("XDG_DOCUMENTS_DIR=\"/data/My \\\"Docs\\\"\"", home),
              "/data/My \"Docs\"");
    EXPECT_EQ(documentsFolderFromUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home), "/home/ana/");
    // The last assignment wins, as when the shell reads the file.
    EXPECT_EQ(documentsFolderFromUserDirs(file + "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", home),
              "/srv/docs");
    // A relative value is refused, and a line starting with # is a comment.
    EXPECT_EQ(documentsFolderFromUserDirs("XDG_DOCUMENTS_DIR=\"Documents\"\n", home), std::nullopt);
    EXPECT_EQ(documentsFolderFromUserDirs("#XDG_DOCUMENTS_DIR=\"/x\"\n", home), std::nullopt);
    EXPECT_EQ(documentsFolderFromUserDirs("", home), std::nullopt);
}

} // namespace
} // namespace tellwave::packs
