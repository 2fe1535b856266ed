#pragma once

#include <filesystem>
#include <string>

namespace tellwave {

/// A fresh folder of this process's own for the files an engine reads while it is created,
/// removed with everything in it when this goes, whether the engine was made or not.
class PrivateFolder {
public:
    /// Under `engineBase` (the system's temporary folder when empty), named `prefix`, this
    /// process's id and a unique ending; first removes the folders of that prefix whose process
    /// is gone. Throws with the engine's start-up message when it can't be made.
    PrivateFolder(const std::string& engineBase, const std::string& prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    PrivateFolder(PrivateFolder&&) = delete;
    PrivateFolder& operator=(PrivateFolder&&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace tellwave
