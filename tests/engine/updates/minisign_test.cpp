// Signatures made at test time by Debian's minisign, checked by ours.
#include "updates/minisignverifier.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tellwave::updates {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary, and a file that cannot be opened gives an empty string.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Standard padded base64, used to build the encoded forms of keys and signatures that the parsers
// must also accept. Each whole group of three bytes becomes four characters. For "hi" the loop
// never runs, because 0 + 2 < 2 is false, and the tail emits three characters and one '=', giving
// "aGk=".
std::string base64(const std::string& bytes)
{
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) {
            out += alphabet[(v >> s) & 63];
        }
    }
    // One leftover byte ends in two characters and "==", and two leftover bytes end in three
    // characters and "=".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

/// Two key pairs of minisign's own making and a release archive stand-in.
class Minisign : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Key pairs and signatures come from the minisign command-line tool, so without it every
        // test of this fixture is skipped.
        if (std::system("command -v minisign >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "minisign is not installed (Debian's minisign)";
        }
        // mkdtemp replaces the Xs in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/tellwave-minisign-XXXXXX";
        dir = fs::path(::mkdtemp(pattern));
        // -G makes a key pair without a password (-W), -f overwrites existing files, and -p and -s
        // name the public and secret key files.
        for (const char* name : {"release", "other"}) {
            ASSERT_EQ(
                minisign("-G -f -W -p " + quoted(name, ".pub") + " -s " + quoted(name, ".key")), 0);
        }
        archive = dir / "tellwave-1.1.0.tar.gz";
        std::string content;
        // 100000 bytes from a fixed formula, each between 0 and 250, so the archive's content is
        // the same on every run.
        for (int i = 0; i < 100000; ++i) {
            content += static_cast<char>((i * 7919) % 251);
        }
        writeText(archive, content);
    }
    void TearDown() override
    {
        // dir stays empty when SetUp skipped before creating it, and then nothing is removed.
        if (!dir.empty()) {
            fs::remove_all(dir);
        }
    }

    std::string quoted(const std::string& name, const std::string& extension = "") const
    {
        // The single quotes keep a path one shell word.
        return "'" + (dir / (name + extension)).string() + "'";
    }
    int minisign(const std::string& arguments) const
    {
        // Output is discarded and standard input is /dev/null, so minisign cannot stop to wait for
        // input. The result is the shell's exit status.
        return std::system(("minisign " + arguments + " >/dev/null 2>&1 </dev/null").c_str());
    }
    // The archive's signature by `key`, legacy or pre-hashed.
    std::string sign(const std::string& key, bool legacy, const std::string& comment = "v1.1.0")
    {
        // Every call writes the same signature file, so its text is read before a later call
        // replaces it.
        const fs::path signature = dir / "archive.minisig";
        EXPECT_EQ(minisign(std::string("-S ") + (legacy ? "-l " : "") + "-s " +
                           quoted(key, ".key") + " -m '" + archive.string() + "' -x '" +
                           signature.string() + "' -t '" + comment + "'"),
                  0);
        return readText(signature);
    }
    MinisignVerifier verifier() const
    {
        const auto key = parseMinisignPublicKey(readText(dir / "release.pub"));
        EXPECT_TRUE(key);
        // value_or lets the test go on with a default key after a failed parse, which the EXPECT
        // above has already recorded.
        return MinisignVerifier(key.value_or(MinisignPublicKey{}));
    }

    fs::path dir;
    fs::path archive;
};

TEST_F(Minisign, ReadsTheKeyInEveryFormItIsWrittenIn)
{
    const std::string file = readText(dir / "release.pub");
    const auto key = parseMinisignPublicKey(file);
    ASSERT_TRUE(key);
    // Everything after the first newline, which is the key line without the comment line above it.
    const std::string line = file.substr(file.find('\n') + 1);
    EXPECT_EQ(parseMinisignPublicKey(line), key);
    // The build setting: the whole file as base64, 152 characters.
    EXPECT_EQ(base64(file).size(), 152U);
    EXPECT_EQ(parseMinisignPublicKey(base64(file)), key);
    // A different key parses to an unequal value, so the comparisons above really compare keys.
    EXPECT_NE(parseMinisignPublicKey(readText(dir / "other.pub")), key);
}

TEST_F(Minisign, AcceptsBothSignatureFormsOfTheTrustedKey)
{
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "pre-hashed");
        const std::string text = sign("release", legacy);
        const auto signature = parseMinisignSignature(text);
        ASSERT_TRUE(signature);
        // A signature made without -l must come out in the pre-hashed form.
        EXPECT_EQ(signature->prehashed, !legacy);
        EXPECT_EQ(signature->trustedComment, "v1.1.0");
        const auto checked = verifier().verifyFile(*signature, archive);
        EXPECT_TRUE(checked.ok()) << checked.error();
        // As update services send it: the signature file as base64.
        EXPECT_EQ(parseMinisignSignature(base64(text)), signature);
        const std::string content = readText(archive);
        // The same check on bytes held in memory rather than on a file path.
        EXPECT_TRUE(
            verifier()
                .verify(*signature, std::span(reinterpret_cast<const std::uint8_t*>(content.data()),
                                              content.size()))
                .ok());
    }
}

TEST_F(Minisign, RefusesWhatTheTrustedKeyDidNotSign)
{
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "pre-hashed");
        const auto byOther = parseMinisignSignature(sign("other", legacy));
        ASSERT_TRUE(byOther);
        EXPECT_EQ(verifier().verifyFile(*byOther, archive).error(),
                  "the signature was made with another key");

        const std::string genuine = sign("release", legacy);
        // Another key claiming the trusted key's id changes nothing.
        auto forged = *byOther;
        // Copies the trusted key's id into the other key's signature, so the id check passes and
        // only the signature itself can fail.
        forged.keyId = parseMinisignSignature(genuine)->keyId;
        EXPECT_EQ(verifier().verifyFile(forged, archive).error(),
                  "the signature does not match the file");

        std::string changed = readText(archive);
        // Flips the lowest bit of the middle byte, a one-bit change to the file.
        changed[changed.size() / 2] ^= 1;
        writeText(dir / "changed", changed);
        EXPECT_EQ(verifier().verifyFile(*parseMinisignSignature(genuine), dir / "changed").error(),
                  "the signature does not match the file");

        auto comment = *parseMinisignSignature(genuine);
        comment.trustedComment = "v9.9.9";
        EXPECT_EQ(verifier().verifyFile(comment, archive).error(),
                  "the signature's trusted comment was changed");

        // A name that does not exist under dir.
        EXPECT_EQ(verifier().verifyFile(*parseMinisignSignature(genuine), dir / "missing").error(),
                  "the file cannot be read");
    }
}

TEST(MinisignFormat, MalformedKeysAndSignaturesAreRefused)
{
    const std::string keyLine = "RWQy+MWSfvO+LeBCxijzSrL5djIMwKe3Fppdq6BeUoM1q00d+NYWLlXU";
    ASSERT_TRUE(parseMinisignPublicKey(keyLine));
    const std::string signature =
        "untrusted comment: signature from minisign secret key\n"
        "RUQy+MWSfvO+LejZyh1njRurO2ERU0QLKuO3IJa9rLUKePpujED6pxUlTAksvCKS/Oh5buMazKkNnDWMwLCV3Rrc"
        "F/E1o8eCOw4=\n"
        "trusted comment: t\n"
        "HqmUdQsJPjWHDgjAeIOceS9PjxP1xrpB3INPsYrFZkVEyYitpVp9qlVigBnmacH3K4cX8Bq6ysSx/"
        "EguOltZBg==\n";
    ASSERT_TRUE(parseMinisignSignature(signature));
    // Each of these must be refused. The list holds empty text, the key line without its first
    // character, text of the right length ending in two characters outside the alphabet, a comment
    // with no key, a key followed by an extra line, another algorithm's tag and an over-long
    // input.
    const std::string notKeys[] = {
        "",
        keyLine.substr(1),
        "RW" + keyLine.substr(2, 52) + "!!",
        "untrusted comment: k\n",
        "untrusted comment: k\n" + keyLine + "\nextra\n",
        // Another algorithm's tag.
        "RXQy+MWSfvO+LeBCxijzSrL5djIMwKe3Fppdq6BeUoM1q00d+NYWLlXU",
        std::string(20000, 'A'),
    };
    for (const std::string& text : notKeys) {
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_FALSE(parseMinisignPublicKey(text));
    }
    std::string otherAlgorithm = signature;
    // Changes the character after the R of the signature line's tag, which gives another
    // algorithm's tag.
    otherAlgorithm[otherAlgorithm.find("RUQ") + 1] = 'X';
    // Also refused are the signature without its last line and a trusted comment line with a
    // broken label. Replacing the nine characters "trusted c" with "trusted:" leaves
    // "trusted:omment: t".
    const std::string notSignatures[] = {
        "",
        signature.substr(0, signature.rfind("Hqm")),
        "untrusted comment: x\nnot base64\ntrusted comment: t\nLL4=\n",
        otherAlgorithm,
        std::string(signature).replace(signature.find("trusted comment: t"), 9, "trusted:"),
        "garbage that is not base64 either",
    };
    for (const std::string& text : notSignatures) {
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_FALSE(parseMinisignSignature(text));
    }
}

TEST(MinisignFormat, Base64IsStrict)
{
    // Only padded base64 with no stray bits after the last byte is accepted, and each refusal
    // below breaks one of these rules.
    EXPECT_EQ(decodeBase64("aGk="), (std::vector<std::uint8_t>{'h', 'i'}));
    EXPECT_EQ(decodeBase64("aGlt"), (std::vector<std::uint8_t>{'h', 'i', 'm'}));
    EXPECT_EQ(decodeBase64("aA=="), (std::vector<std::uint8_t>{'h'}));
    EXPECT_FALSE(decodeBase64("aGk"));   // unpadded
    EXPECT_FALSE(decodeBase64("aGl="));  // bits beyond the last byte
    EXPECT_FALSE(decodeBase64("a==="));  // too much padding
    EXPECT_FALSE(decodeBase64("aG k=")); // not the alphabet
    EXPECT_FALSE(decodeBase64("===="));
}

} // namespace
} // namespace tellwave::updates
