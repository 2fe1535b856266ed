#include "import/docxreader.h"

#include <zip.h>

#include <memory>
#include <pugixml.hpp>
#include <string_view>

namespace tellwave {

namespace {

constexpr std::string_view kDamagedMessage =
    "This .docx file couldn’t be opened. It may be damaged, or not a word-processor document.";
constexpr std::string_view kTooLargeMessage =
    "This .docx file is too large to import: its text would unpack to an unreasonable size.";
constexpr std::size_t kMaxRelationshipBytes = 1U << 20;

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

// Inflates one entry, trusting neither the size the archive declares nor the data to stop.
Result<std::string> readEntry(zip_t* archive, const std::string& name, std::size_t maxBytes)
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
    std::string data(static_cast<std::size_t>(stat.size), '\0');
    std::size_t filled = 0;
    while (filled < data.size()) {
        const zip_int64_t got = zip_fread(file.get(), data.data() + filled, data.size() - filled);
        if (got <= 0) {
            return fail(kDamagedMessage);
        }
        filled += static_cast<std::size_t>(got);
    }
    char extra = 0;
    if (zip_fread(file.get(), &extra, 1) != 0) {
        return fail(kDamagedMessage); // more data than declared, or a checksum failure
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

bool isParagraph(const pugi::xml_node node)
{
    return node.type() == pugi::node_element && localName(node.name()) == "p";
}

// Walks the tree in document order without recursion, so deep nesting cannot exhaust the stack.
std::string rawText(const pugi::xml_node root)
{
    std::string text;
    pugi::xml_node node = root.first_child();
    while (node) {
        bool descend = false;
        if (node.type() == pugi::node_element) {
            const std::string_view name = localName(node.name());
            const bool inRun = localName(node.parent().name()) == "r";
            if (name == "t") {
                for (const pugi::xml_node part : node.children()) {
                    if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) {
                        text.append(part.value());
                    }
                }
            } else if (name == "tab" && inRun) { // not the tab stops in paragraph settings
                text.push_back('\t');
            } else if ((name == "br" || name == "cr") && inRun) {
                text.push_back('\n');
            } else if (name != "pPr" && name != "rPr" && name != "sectPr" && name != "Fallback") {
                // A Fallback repeats its Choice's content for older readers.
                descend = true;
            }
        }
        if (descend && node.first_child()) {
            node = node.first_child();
            continue;
        }
        // Step to the next node in document order, closing paragraphs on the way up.
        while (node != root) {
            if (isParagraph(node)) {
                text.append("\n\n");
            }
            if (node.next_sibling()) {
                node = node.next_sibling();
                break;
            }
            node = node.parent();
        }
        if (node == root) {
            break;
        }
    }
    return text;
}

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
    Result<std::string> xml =
        readEntry(archive.get(), mainDocumentPath(archive.get()), maxPartBytes);
    if (!xml) {
        return xml;
    }
    std::string data = std::move(xml).value();
    pugi::xml_document doc;
    // Keep runs that hold only spaces; entities are expanded, nothing is fetched or expanded
    // from a document type declaration.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata;
    if (!doc.load_buffer_inplace(data.data(), data.size(), options, pugi::encoding_auto) ||
        localName(doc.document_element().name()) != "document") {
        return fail(kDamagedMessage);
    }
    return rawText(doc.document_element());
}

} // namespace tellwave
