#include "../../support/docxbuilder.h"
#include "import/docxreader.h"
#include "import/fileimport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <string_view>

namespace tellwave {
namespace {

using testing::docxWithBody;
using testing::paragraphXml;

std::span<const std::byte> bytesOf(const std::string& text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

TEST(DocxReader, ReadsRunsTabsBreaksAndParagraphs)
{
    const std::string body =
        paragraphXml({"Heading"}) + paragraphXml({"Run one, ", "run two"}) +
        "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t></w:r></w:p>"
        "<w:p/>" // an empty paragraph still ends with its blank line
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell &amp; more</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
        "<w:p><w:r><w:t xml:space=\"preserve\">  </w:t></w:r><w:r><w:instrText>PAGE</w:instrText>"
        "<w:delText>gone</w:delText></w:r></w:p>"
        "<w:sectPr><w:pgSz w:w=\"11906\"/></w:sectPr>";
    const Result<std::string> text = readDocxText(docxWithBody(body));
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(text.value(), "Heading\n\nRun one, run two\n\na\tb\nc\n\n\n\ncell & more\n\n  \n\n");
}

TEST(DocxReader, FollowsTheMainDocumentRelationship)
{
    const std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://x/relationships/officeDocument\" "
        "Target=\"/word/document2.xml\"/></Relationships>";
    const std::string document = std::string("<w:document xmlns:w=\"") + testing::kWordNamespace +
                                 "\"><w:body>" + paragraphXml({"Moved"}) + "</w:body></w:document>";
    const auto docx =
        testing::zipArchive({{"_rels/.rels", rels}, {"word/document2.xml", document}});
    const Result<std::string> text = readDocxText(docx);
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(text.value(), "Moved\n\n");
}

TEST(DocxReader, FailsWithAMessageOnDamagedInput)
{
    const std::string damaged =
        "This .docx file couldn’t be opened. It may be damaged, or not a word-processor document.";
    const auto good = docxWithBody(paragraphXml({"Hello"}));
    std::vector<std::byte> truncated(good.begin(),
                                     good.begin() + static_cast<long>(good.size() / 2));
    // The document part is the last entry; flip bytes in its compressed data.
    std::string many;
    for (int k = 0; k < 200; ++k) {
        many += paragraphXml({"Paragraph " + std::to_string(k)});
    }
    std::vector<std::byte> corrupted = docxWithBody(many);
    for (std::size_t k = corrupted.size() - 400; k < corrupted.size() - 300; ++k) {
        corrupted[k] = std::byte{0x5A};
    }
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"plain text", {std::byte{'h'}, std::byte{'i'}}},
        {"truncated zip", truncated},
        {"corrupted data", corrupted},
        {"zip without a document", testing::zipArchive({{"hello.txt", "hi"}})},
        {"document that is not XML",
         testing::zipArchive({{"word/document.xml", "<w:document><oops"}})},
        {"XML that is not a document", testing::zipArchive({{"word/document.xml", "<html/>"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::string> text = readDocxText(c.bytes);
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error(), damaged);
    }
}

TEST(DocxReader, RefusesADocumentThatUnpacksTooLarge)
{
    // Two megabytes of one letter compress to a few kilobytes.
    const auto bomb = docxWithBody(paragraphXml({std::string(2U << 20, 'a')}));
    ASSERT_LT(bomb.size(), 64U << 10);
    const Result<std::string> text = readDocxText(bomb, 1U << 20);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(
        text.error(),
        "This .docx file is too large to import: its text would unpack to an unreasonable size.");
    EXPECT_TRUE(readDocxText(bomb, 4U << 20).ok());
}

// Runs `work` in a child process whose address space may grow by at most `headroom` bytes:
// true when it returned true there.
bool succeedsWithin(std::size_t headroom, const std::function<bool()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        const auto limit = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + headroom);
        const rlimit space{limit, limit};
        setrlimit(RLIMIT_AS, &space);
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string repeated(std::string_view piece, std::size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t k = 0; k < times; ++k) {
        out.append(piece);
    }
    return out;
}

// Memory follows the text kept, not the elements: 16 million empty elements (64 MB unpacked,
// a few hundred kilobytes packed) read in a few megabytes. Before, the whole tree was built.
TEST(DocxReader, ReadsManyElementsInMemoryOfTheTextKept)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    const auto docx = docxWithBody(paragraphXml({"Hello"}) + repeated("<a/>", 16'000'000) +
                                   paragraphXml({"End"}));
    ASSERT_LT(docx.size(), 1U << 20);
    EXPECT_TRUE(succeedsWithin(64U << 20, [&] {
        const Result<std::string> text = readDocxText(docx);
        return text.ok() && text.value() == "Hello\n\nEnd\n\n";
    }));
}

TEST(DocxReader, RefusesWhatNoWordProcessorWrites)
{
    struct Case {
        const char* name;
        std::string document;
        std::string message;
    };
    const std::string tooDeep =
        "This .docx file is nested too deeply to import: no word-processor document is built so.";
    const std::string damaged =
        "This .docx file couldn’t be opened. It may be damaged, or not a word-processor document.";
    const std::string open =
        std::string("<w:document xmlns:w=\"") + testing::kWordNamespace + "\"><w:body>";
    const Case cases[] = {
        {"elements nested 100,000 deep",
         open + repeated("<w:tbl>", 100'000) + repeated("</w:tbl>", 100'000) +
             "</w:body></w:document>",
         tooDeep},
        {"entities that expand without end",
         "<!DOCTYPE w:document [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>" +
             open + "<w:p><w:r><w:t>&b;</w:t></w:r></w:p></w:body></w:document>",
         damaged},
        {"an external entity",
         "<!DOCTYPE w:document [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + open +
             "<w:p><w:r><w:t>&x;</w:t></w:r></w:p></w:body></w:document>",
         damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::string> text =
            readDocxText(testing::zipArchive({{"word/document.xml", c.document}}));
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error(), c.message);
    }
}

TEST(FileImport, ReadsDocumentsAndTextFiles)
{
    const auto docx =
        docxWithBody(paragraphXml({"Why I switched"}) + paragraphXml({"First  point. "}) +
                     paragraphXml({"Second [beat] point."}));
    const Result<ImportResult> fromDocx = importFile("Episode 4.docx", "", docx);
    ASSERT_TRUE(fromDocx.ok()) << fromDocx.error();
    EXPECT_EQ(fromDocx.value(),
              (ImportResult{"Why I switched", "First  point.\n\nSecond [beat] point."}));

    const Result<ImportResult> fromText =
        importFile("notes.v2.txt", "text/plain", bytesOf("Word\r\n"));
    ASSERT_TRUE(fromText.ok());
    EXPECT_EQ(fromText.value(), (ImportResult{"notes.v2", "Word"}));

    const Result<ImportResult> empty = importFile("blank.md", "", bytesOf(" \n\n "));
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value(), (ImportResult{"blank", ""}));

    const Result<ImportResult> invalid = importFile("odd.txt", "", bytesOf("caf\xE9"));
    ASSERT_TRUE(invalid.ok());
    EXPECT_EQ(invalid.value().body, "caf\uFFFD");
}

TEST(FileImport, RefusesOtherFiles)
{
    for (const char* name : {"old.doc", "slides.pptx", "picture.png", "noextension"}) {
        SCOPED_TRACE(name);
        const Result<ImportResult> result =
            importFile(name, "application/octet-stream", bytesOf("x"));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "Tellwave can import .txt and .docx files.");
    }
    // A .docx name is read as a document whatever its media type says.
    const Result<ImportResult> notReally = importFile("fake.docx", "text/plain", bytesOf("text"));
    ASSERT_FALSE(notReally.ok());
    EXPECT_NE(notReally.error().find(".docx file couldn’t be opened"), std::string::npos);
}

} // namespace
} // namespace tellwave
