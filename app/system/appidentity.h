#pragma once

// The desktop program's identity and window, fixed at build time.

namespace tellwave::identity {

inline constexpr char kProductName[] = "Tellwave";
/// Reverse-domain identifier; the per-user data folder is named after it.
inline constexpr char kApplicationId[] = "app.tellwave.desktop";
inline constexpr char kWindowTitle[] = "Tellwave";
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 820;
inline constexpr int kMinimumWidth = 900;
inline constexpr int kMinimumHeight = 600;
inline constexpr char kStartupFailure[] = "error while running Tellwave";
/// The key-value store's file in the data folder.
inline constexpr char kStoreFileName[] = "localstore.sqlite3";

} // namespace tellwave::identity
