/*
 * Runs one tellwave-cli invocation: it picks the command named by the first argument, runs it with
 * the remaining arguments, and writes either its JSON answer or one error line. CommandOutput
 * carries either a JSON value or a streaming writer. readInput gives every command the same way to
 * read a file or standard input through the CliContext. runCli returns the exit status: 0 on
 * success, and 1 on any failure or unknown command.
 */
#include "command.h"
#include "system/inputfile.h"

#include <algorithm>
#include <iostream>
#include <new>

namespace tellwave::cli {

namespace {

// Prints the general text, then one usage line for each command.
void printUsage(std::ostream& out)
{
    out << "Usage: tellwave-cli COMMAND [ARGUMENTS]\n\n"
           "Each command prints JSON on standard output; a failure prints one message on\n"
           "standard error and exits with status 1. FILE or - (the default) is standard input.\n\n"
           "Commands:\n";
    for (const Command& command : commands()) {
        out << "  tellwave-cli " << command.usage << '\n';
    }
}

} // namespace

// A streamed output writes through its writer instead of dumping its value.
CommandOutput CommandOutput::streamed(Writer writer)
{
    CommandOutput output;
    output.m_writer = std::move(writer);
    return output;
}

void CommandOutput::writeTo(std::ostream& out) const
{
    if (m_writer) {
        m_writer(out);
    } else {
        // Dumps on one compact line without escaping non-ASCII; invalid UTF-8 in strings is
        // replaced rather than making dump throw.
        out << m_value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

// A null path or - reads the context's input stream, and any other path is read as a file. A
// failed read becomes a CliError carrying the read's message.
std::string readInput(const std::string* path, CliContext& context)
{
    Result<std::string> text = path != nullptr && *path != "-"
                                   ? readInputFile(*path)
                                   : readInputStream(context.in, "standard input");
    if (!text) {
        throw CliError(text.error());
    }
    return std::move(text).value();
}

int runCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err)
{
    // With no arguments, usage goes to standard error and the status is 1; an explicit help
    // request prints it to standard output and returns 0.
    if (args.empty() || args.front() == "--help" || args.front() == "-h" ||
        args.front() == "help") {
        printUsage(args.empty() ? err : out);
        return args.empty() ? 1 : 0;
    }
    const auto all = commands();
    const auto command = std::find_if(all.begin(), all.end(),
                                      [&](const Command& c) { return c.name == args.front(); });
    if (command == all.end()) {
        err << "Unknown command “" << args.front() << "”. Try tellwave-cli --help.\n";
        return 1;
    }
    // The trailing newline and status 0 follow only when both the run and the write finish without
    // throwing.
    try {
        CliContext context{in};
        const CommandOutput result =
            command->run(std::vector<std::string>(args.begin() + 1, args.end()), context);
        result.writeTo(out);
        out << '\n';
        return 0;
    } catch (const CliError& error) {
        err << error.what() << '\n';
    } catch (const std::bad_alloc&) {
        err << "tellwave-cli " << command->name << " ran out of memory.\n";
    } catch (const std::exception& error) {
        err << "tellwave-cli " << command->name << " failed: " << error.what() << '\n';
    }
    return 1;
}

} // namespace tellwave::cli
