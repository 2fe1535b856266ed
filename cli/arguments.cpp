#include "arguments.h"

#include <charconv>
#include <cmath>

namespace tellwave::cli {

Arguments::Arguments(const std::vector<std::string>& args,
                     const std::set<std::string>& allowedOptions,
                     const std::set<std::string>& flags)
{
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (arg.size() > 2 && arg.starts_with("--")) {
            const std::string name = arg.substr(2);
            if (flags.contains(name)) {
                m_options[name] = "";
                continue;
            }
            if (!allowedOptions.contains(name)) {
                throw CliError("Unknown option " + arg + ".");
            }
            if (k + 1 >= args.size()) {
                throw CliError("Option " + arg + " needs a value.");
            }
            m_options[name] = args[++k];
            m_repeated.emplace(name, args[k]);
        } else {
            m_positional.push_back(arg);
        }
    }
}

std::optional<std::string> Arguments::option(const std::string& name) const
{
    const auto found = m_options.find(name);
    if (found == m_options.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<std::string> Arguments::all(const std::string& name) const
{
    std::vector<std::string> values;
    const auto [first, last] = m_repeated.equal_range(name);
    for (auto it = first; it != last; ++it) {
        values.push_back(it->second);
    }
    return values;
}

std::optional<std::int64_t> Arguments::integer(const std::string& name, std::int64_t min,
                                               std::int64_t max) const
{
    const auto text = option(name);
    if (!text) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const char* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, value);
    if (ec != std::errc() || ptr != end || value < min || value > max) {
        throw CliError("--" + name + " needs a whole number from " + std::to_string(min) + " to " +
                       std::to_string(max) + ", not “" + *text + "”.");
    }
    return value;
}

std::optional<double> Arguments::number(const std::string& name) const
{
    const auto text = option(name);
    if (!text) {
        return std::nullopt;
    }
    double value = 0;
    const char* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
        throw CliError("--" + name + " needs a number, not “" + *text + "”.");
    }
    return value;
}

void Arguments::expectAtMostPositional(std::size_t count) const
{
    if (m_positional.size() > count) {
        throw CliError("Unexpected argument “" + m_positional[count] + "”.");
    }
}

} // namespace tellwave::cli
