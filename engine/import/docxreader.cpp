#include "import/docxreader.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

namespace tellwave {

namespace {

constexpr std::string_view kDamagedMessage =
    "This .docx file couldn’t be opened. It may be damaged, or not a word-processor document.";
constexpr std::string_view kTooLargeMessage =
    "This .docx file is too large to import: its text would unpack to an unreasonable size.";
constexpr std::string_view kTooDeepMessage =
    "This .docx file is nested too deeply to import: no word-processor document is built so.";
constexpr std::size_t kMaxRelationshipBytes = 1U << 20;
// Word nests tables in tables a few levels at most; the XML reader keeps every open element.
constexpr std::size_t kMaxElementDepth = 10000;

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

Result<std::string> fail(std::string_view message)
{
    return Result<std::string>::failure(std::string(message));
}

// Inflates one entry block by block into `sink`, trusting neither the size the archive declares
// nor the data to stop. `sink` returns false to stop reading.
Result<std::string> streamEntry(zip_t* archive, const std::string& name, std::size_t maxBytes,
                                const std::function<bool(const char*, std::size_t)>& sink)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, name.c_str(), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        return fail(kDamagedMessage);
    }
    if (stat.size > maxBytes) {
        return fail(kTooLargeMessage);
    }
    const std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen(archive, name.c_str(), 0));
    if (!file) {
        return fail(kDamagedMessage);
    }
    std::array<char, 1 << 16> block{};
    zip_uint64_t left = stat.size;
    while (left > 0) {
        const auto want = static_cast<zip_uint64_t>(std::min<zip_uint64_t>(left, block.size()));
        const zip_int64_t got = zip_fread(file.get(), block.data(), want);
        if (got <= 0) {
            return fail(kDamagedMessage);
        }
        left -= static_cast<zip_uint64_t>(got);
        if (!sink(block.data(), static_cast<std::size_t>(got))) {
            return std::string();
        }
    }
    char extra = 0;
    if (zip_fread(file.get(), &extra, 1) != 0) {
        return fail(kDamagedMessage); // more data than declared, or a checksum failure
    }
    return std::string();
}

Result<std::string> readEntry(zip_t* archive, const std::string& name, std::size_t maxBytes)
{
    std::string data;
    Result<std::string> read =
        streamEntry(archive, name, maxBytes, [&](const char* bytes, std::size_t size) {
            data.append(bytes, size);
            return true;
        });
    if (!read) {
        return read;
    }
    return data;
}

std::string_view localName(const char* qualified)
{
    const std::string_view name(qualified);
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Where the main document lives: the package's officeDocument relationship, or the usual place.
std::string mainDocumentPath(zip_t* archive)
{
    const std::string fallback = "word/document.xml";
    const Result<std::string> rels = readEntry(archive, "_rels/.rels", kMaxRelationshipBytes);
    if (!rels) {
        return fallback;
    }
    pugi::xml_document doc;
    if (!doc.load_buffer(rels.value().data(), rels.value().size())) {
        return fallback;
    }
    for (const pugi::xml_node rel : doc.document_element().children()) {
        const std::string_view type = rel.attribute("Type").value();
        std::string_view target = rel.attribute("Target").value();
        if (type.ends_with("/officeDocument") && !target.empty()) {
            while (target.starts_with('/')) {
                target.remove_prefix(1);
            }
            return std::string(target);
        }
    }
    return fallback;
}

// The text of the main document as it streams through the XML reader, so that memory follows
// the text kept rather than the number of elements.
class DocumentText {
public:
    DocumentText()
        : m_parser(XML_ParserCreate(nullptr))
    {
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(
            m_parser,
            [](void* self, const XML_Char* name, const XML_Char**) {
                static_cast<DocumentText*>(self)->start(name);
            },
            [](void* self, const XML_Char*) { static_cast<DocumentText*>(self)->end(); });
        XML_SetCharacterDataHandler(m_parser, [](void* self, const XML_Char* data, int size) {
            static_cast<DocumentText*>(self)->characters(data, size);
        });
        // A document type could declare entities that expand without end; a document has none.
        XML_SetStartDoctypeDeclHandler(
            m_parser, [](void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
                static_cast<DocumentText*>(self)->stop(kDamagedMessage);
            });
    }
    ~DocumentText() { XML_ParserFree(m_parser); }
    DocumentText(const DocumentText&) = delete;
    DocumentText& operator=(const DocumentText&) = delete;

    bool feed(const char* data, std::size_t size, bool last)
    {
        if (XML_Parse(m_parser, data, static_cast<int>(size), last ? 1 : 0) != XML_STATUS_OK &&
            m_failure.empty()) {
            m_failure = kDamagedMessage;
        }
        return m_failure.empty();
    }

    Result<std::string> result()
    {
        if (m_failure.empty() && !m_sawRoot) {
            m_failure = kDamagedMessage;
        }
        return m_failure.empty() ? Result<std::string>(std::move(m_text)) : fail(m_failure);
    }

private:
    enum class Kind : std::uint8_t { Other, Paragraph, Run, Text };

    void stop(std::string_view message)
    {
        if (m_failure.empty()) {
            m_failure = message;
        }
        XML_StopParser(m_parser, XML_FALSE);
    }

    void start(const XML_Char* qualified)
    {
        if (++m_depth > kMaxElementDepth) {
            stop(kTooDeepMessage);
            return;
        }
        if (m_skipped > 0) {
            ++m_skipped;
            return;
        }
        const std::string_view name = localName(qualified);
        if (m_open.empty()) {
            if (m_sawRoot || name != "document") {
                stop(kDamagedMessage);
                return;
            }
            m_sawRoot = true;
            m_open.push_back(Kind::Other);
            return;
        }
        const Kind parent = m_open.back();
        const bool inRun = parent == Kind::Run;
        if (parent == Kind::Text) {
            m_skipped = 1; // only a text element's own characters count
        } else if (name == "t") {
            m_open.push_back(Kind::Text);
        } else if (name == "tab" && inRun) { // not the tab stops in paragraph settings
            m_text.push_back('\t');
            m_skipped = 1;
        } else if ((name == "br" || name == "cr") && inRun) {
            m_text.push_back('\n');
            m_skipped = 1;
        } else if (name == "pPr" || name == "rPr" || name == "sectPr" || name == "Fallback") {
            m_skipped = 1; // a Fallback repeats its Choice's content for older readers
        } else {
            m_open.push_back(name == "p" ? Kind::Paragraph : name == "r" ? Kind::Run : Kind::Other);
        }
    }

    void end()
    {
        --m_depth;
        if (m_skipped > 0) {
            --m_skipped;
            return;
        }
        if (m_open.empty()) {
            return;
        }
        if (m_open.back() == Kind::Paragraph) {
            m_text.append("\n\n");
        }
        m_open.pop_back();
    }

    void characters(const XML_Char* data, int size)
    {
        if (m_skipped == 0 && !m_open.empty() && m_open.back() == Kind::Text) {
            m_text.append(data, static_cast<std::size_t>(size));
        }
    }

    XML_Parser m_parser;
    std::string m_text;
    std::vector<Kind> m_open;  // the elements open above, outside skipped ones
    std::size_t m_skipped = 0; // depth inside an element whose content is ignored
    std::size_t m_depth = 0;
    bool m_sawRoot = false;
    std::string m_failure;
};

} // namespace

Result<std::string> readDocxText(std::span<const std::byte> bytes, std::size_t maxPartBytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return fail(kDamagedMessage);
    }
    const Archive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return fail(kDamagedMessage);
    }
    DocumentText document;
    const Result<std::string> read = streamEntry(
        archive.get(), mainDocumentPath(archive.get()), maxPartBytes,
        [&](const char* data, std::size_t size) { return document.feed(data, size, false); });
    if (!read) {
        return read;
    }
    document.feed(nullptr, 0, true);
    return document.result();
}

} // namespace tellwave
