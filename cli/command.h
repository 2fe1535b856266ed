#pragma once

#include "arguments.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tellwave::cli {

// Keys keep the order they are written in, so output reads in the documented order.
using Json = nlohmann::ordered_json;

/// What a command may touch besides its arguments; streams are injected so tests run in-process.
struct CliContext {
    std::istream& in;
};

/// What a command answers: a JSON value, or JSON text that a writer streams out, for answers
/// whose value would take many times the memory of their text.
class CommandOutput {
public:
    using Writer = std::function<void(std::ostream& out)>;

    CommandOutput(Json value) // NOLINT(google-explicit-constructor): most commands answer so
        : m_value(std::move(value))
    {}
    [[nodiscard]] static CommandOutput streamed(Writer writer);

    /// The JSON text, on one line; text that is not UTF-8 is replaced.
    void writeTo(std::ostream& out) const;

private:
    CommandOutput() = default;

    Json m_value;
    Writer m_writer;
};

/// One subcommand: its name, a usage line and the work, whose JSON result goes to standard output.
struct Command {
    std::string_view name;
    std::string_view usage;
    std::function<CommandOutput(const std::vector<std::string>& args, CliContext& context)> run;
};

/// Every subcommand, in the order the help lists them.
[[nodiscard]] std::span<const Command> commands();

/// The text of the input named by `path`: standard input for "-" or no path. Bytes come back as
/// they are; the text model reads ill-formed UTF-8 with replacement characters. Only a regular
/// file or the stream, of at most kMaxInputBytes; anything else fails with its message.
[[nodiscard]] std::string readInput(const std::string* path, CliContext& context);

/// Runs the command line `args` (without the program name); returns the exit status.
int runCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err);

} // namespace tellwave::cli
