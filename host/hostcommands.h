#pragma once

#include "packfolders.h"
#include "util/result.h"

#include <string>
#include <string_view>

namespace tellwave {

/// The commands the interface calls on the host by name, `save_pack` and `reveal_pack`, with
/// JSON arguments and a JSON result: the one contract that the window's bridge and
/// `tellwave --host-command` share. A failure is one text, worded for the user when the
/// operation failed and naming the argument when the call itself was malformed.
class HostCommands {
public:
    explicit HostCommands(PackFolders packs);

    /// The desktop's own: the XDG Documents folder and the session bus's file manager.
    [[nodiscard]] static HostCommands forDesktop();

    /// Runs `name` with the JSON object `arguments`; the result as JSON text.
    [[nodiscard]] Result<std::string> call(std::string_view name, std::string_view arguments) const;

private:
    PackFolders m_packs;
};

} // namespace tellwave
