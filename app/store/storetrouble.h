#pragma once

#include <string_view>

namespace tellwave {

/// What went wrong with the saved data: nothing; data that could not be read (a damaged file,
/// left as it was with a copy beside it); or changes that could not be saved (a read-only
/// folder, a full disk). Reading comes first: it is the worse of the two.
enum class StoreTrouble { None, CannotWrite, CannotRead };

/// The words the user is told, once, about `trouble`; empty for none.
[[nodiscard]] constexpr std::string_view storeTroubleMessage(StoreTrouble trouble)
{
    switch (trouble) {
    case StoreTrouble::CannotRead:
        return "Some of your saved data couldn’t be read. Tellwave has left it as it was and "
               "kept a copy beside it.";
    case StoreTrouble::CannotWrite:
        return "Tellwave couldn’t save your changes: the folder it keeps them in can’t be "
               "written to. What you had saved is still shown.";
    case StoreTrouble::None:
        break;
    }
    return {};
}

} // namespace tellwave
