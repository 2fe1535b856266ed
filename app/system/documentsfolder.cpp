/*
 * Finds the Documents folder from HOME, the XDG config folder and its user-dirs file, falling back
 * to ~/Documents.
 */
#include "system/documentsfolder.h"

#include "packs/packpaths.h"

#include <fstream>

namespace tellwave {

namespace {

// A user-dirs file is a few lines; anything larger is not one.
constexpr std::streamsize kLargestUserDirs = std::streamsize{64} * 1024;

std::string environment(const char* name)
{
    const char* value = std::getenv(name); // NOLINT(concurrency-mt-unsafe): read at command time
    // An unset variable and an empty one both come back as empty text, so callers treat them
    // alike.
    return value != nullptr ? std::string(value) : std::string();
}

std::string readSmallFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(kLargestUserDirs), '\0');
    in.read(text.data(), kLargestUserDirs);
    // A missing or unreadable file leaves gcount at zero and gives empty text; a file over 64 KiB
    // is cut at that size.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

} // namespace

Result<std::string> documentsFolder()
{
    const std::string home = environment("HOME");
    if (home.empty() || !home.starts_with('/')) {
        return Result<std::string>::failure("the home folder is unknown (HOME is not set)");
    }
    std::string config = environment("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored like an unset one.
    if (config.empty() || !config.starts_with('/')) {
        config = home + "/.config";
    }
    if (auto named =
            packs::documentsFolderFromUserDirs(readSmallFile(config + "/user-dirs.dirs"), home)) {
        return *std::move(named);
    }
    return home + "/Documents";
}

} // namespace tellwave
