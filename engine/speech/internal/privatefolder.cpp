#include "speech/internal/privatefolder.h"

#include "speech/speechtypes.h"

#include <cstdlib>
#include <stdexcept>

namespace tellwave {

namespace fs = std::filesystem;

PrivateFolder::PrivateFolder(const std::string& engineBase, const std::string& prefix)
{
    const fs::path base = engineBase.empty() ? fs::temp_directory_path() : fs::path(engineBase);
    std::error_code ec;
    fs::create_directories(base, ec);
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error(speechmessages::engineFailedToStart);
    }
    m_path = pattern;
}

PrivateFolder::~PrivateFolder()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

} // namespace tellwave
