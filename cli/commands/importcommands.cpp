#include "commands/importcommands.h"

#include "import/fileimport.h"
#include "import/markupconverter.h"

#include <filesystem>

namespace tellwave::cli {

Command importCommand()
{
    return {"import", "import FILE", [](const auto& args, CliContext& context) {
                const Arguments arguments(args, {});
                arguments.expectAtMostPositional(1);
                if (arguments.positional().empty()) {
                    throw CliError("import needs a FILE.");
                }
                const std::string& path = arguments.positional().front();
                const std::string name = std::filesystem::path(path).filename().string();
                // The name says whether the file can be imported at all: no need to read it first.
                if (importKindOf(name, "") == ImportKind::Unsupported) {
                    throw CliError(std::string(kUnsupportedFileMessage));
                }
                const std::string content = readInput(&path, context);
                const Result<ImportResult> result =
                    importFile(name, "", std::as_bytes(std::span(content.data(), content.size())));
                if (!result) {
                    throw CliError(result.error());
                }
                return Json{{"title", result.value().title}, {"body", result.value().body}};
            }};
}

Command pasteHtmlCommand()
{
    return {"paste-html", "paste-html [FILE|-]", [](const auto& args, CliContext& context) {
                const Arguments arguments(args, {});
                arguments.expectAtMostPositional(1);
                const std::string* path =
                    arguments.positional().empty() ? nullptr : arguments.positional().data();
                return Json{{"text", convertPastedMarkup(readInput(path, context))}};
            }};
}

} // namespace tellwave::cli
