#pragma once

#include "util/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave::packs {

/// The packs folder's name inside the user's Documents folder.
inline constexpr std::string_view kPacksFolderName = "Tellwave";

/// The pack commands' failures, in the user's words.
namespace texts {
inline constexpr std::string_view kNoDocumentsFolder = "Couldn’t find your Documents folder: ";
inline constexpr std::string_view kNotAPlace = "That isn’t a place Tellwave can save to: ";
inline constexpr std::string_view kNothingToSave = "Nothing to save.";
inline constexpr std::string_view kBadFolderName = "The pack’s folder name isn’t valid.";
inline constexpr std::string_view kNoFolderMade = "Couldn’t make a folder in Documents: ";
inline constexpr std::string_view kCouldNotSave = "Couldn’t save ";
inline constexpr std::string_view kNotAPack = "That folder isn’t one of your packs.";
inline constexpr std::string_view kMovedOrDeleted = "That folder has been moved or deleted.";
} // namespace texts

/// A path from the interface as plain names below a folder. Empty components and "." between
/// names are skipped; a path from the root, with "..", a leading "." component or a NUL byte
/// fails with kNotAPlace and the text as given; a path with no names fails with kNothingToSave.
[[nodiscard]] Result<std::vector<std::string>> checkRelativePath(std::string_view path);

/// What follows `folder` in `path`, compared name by name (so "a//b/./c" is below "a/b");
/// nothing when `path` is not `folder` or below it. Both are absolute, with "/" between names.
[[nodiscard]] std::optional<std::string> remainderBelow(std::string_view folder,
                                                        std::string_view path);

/// The Documents folder that an XDG user-dirs file (`user-dirs.dirs`) names, with "$HOME"
/// expanded; nothing when the file names none or names a relative one.
[[nodiscard]] std::optional<std::string> documentsFolderFromUserDirs(std::string_view userDirs,
                                                                     std::string_view home);

} // namespace tellwave::packs
