#include "import/fileimport.h"

#include "import/docxreader.h"
#include "system/inputfile.h"

#include <string>

namespace tellwave {

Result<ImportResult> importFile(std::string_view fileName, std::string_view mediaType,
                                std::span<const std::byte> content)
{
    const std::string fallbackTitle = titleFromFileName(fileName);
    switch (importKindOf(fileName, mediaType)) {
    case ImportKind::Document: {
        const Result<std::string> text = readDocxText(content);
        if (!text) {
            return Result<ImportResult>::failure(text.error());
        }
        return splitTitle(normaliseText(text.value()), fallbackTitle);
    }
    case ImportKind::Text: {
        const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
        return splitTitle(normaliseText(text), fallbackTitle);
    }
    case ImportKind::Unsupported:
        break;
    }
    return Result<ImportResult>::failure(std::string(kUnsupportedFileMessage));
}

Result<ImportResult> importFileAt(const std::filesystem::path& path, std::string_view mediaType)
{
    const std::string name = path.filename().string();
    if (importKindOf(name, mediaType) == ImportKind::Unsupported) {
        return Result<ImportResult>::failure(std::string(kUnsupportedFileMessage));
    }
    const Result<std::string> content = readInputFile(path);
    if (!content) {
        return Result<ImportResult>::failure(content.error());
    }
    const std::string& bytes = content.value();
    return importFile(name, mediaType, std::as_bytes(std::span(bytes.data(), bytes.size())));
}

} // namespace tellwave
