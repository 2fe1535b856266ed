#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tellwave::cli {

/// A failure to report to the user: one message on standard error and exit status 1.
class CliError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A subcommand's arguments: positional values and "--name value" options. Only the options a
/// command declares are accepted, so a typo is an error rather than silently ignored. `flags`
/// are options that take no value ("--all").
class Arguments {
public:
    Arguments(const std::vector<std::string>& args, const std::set<std::string>& allowedOptions,
              const std::set<std::string>& flags = {});

    [[nodiscard]] const std::vector<std::string>& positional() const { return m_positional; }
    [[nodiscard]] bool has(const std::string& name) const { return m_options.contains(name); }
    /// The last value given for the option.
    [[nodiscard]] std::optional<std::string> option(const std::string& name) const;
    /// Every value given for an option that may be repeated, in order.
    [[nodiscard]] std::vector<std::string> all(const std::string& name) const;

    /// The option as a whole number in [min, max], or nullopt when absent.
    [[nodiscard]] std::optional<std::int64_t> integer(const std::string& name, std::int64_t min,
                                                      std::int64_t max) const;
    /// The option as a finite number, or nullopt when absent.
    [[nodiscard]] std::optional<double> number(const std::string& name) const;

    /// Fails unless there are at most `count` positional values.
    void expectAtMostPositional(std::size_t count) const;

private:
    std::vector<std::string> m_positional;
    std::map<std::string, std::string> m_options;
    std::multimap<std::string, std::string> m_repeated;
};

} // namespace tellwave::cli
