#include "import/fileimport.h"

#include "import/docxreader.h"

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

} // namespace tellwave
