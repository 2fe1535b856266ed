#include "commands/importcommands.h"

#include "import/fileimport.h"
#include "import/markupconverter.h"

namespace tellwave::cli {

Command importCommand()
{
    return {"import", "import FILE", [](const auto& args, CliContext&) {
                const Arguments arguments(args, {});
                arguments.expectAtMostPositional(1);
                if (arguments.positional().empty()) {
                    throw CliError("import needs a FILE.");
                }
                const Result<ImportResult> result = importFileAt(arguments.positional().front());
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
