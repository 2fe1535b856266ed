#pragma once

#include <functional>

class QObject;

namespace tellwave {

/// Asks the desktop to keep the display on (org.freedesktop.ScreenSaver over the session bus).
/// Once the request is settled, `settled` receives the operation that lets the display sleep
/// again. Without a session bus or a screensaver service, or when it refuses, nothing is held
/// and the release does nothing; the caller never sees a failure. `context` bounds the wait.
void keepScreenAwake(QObject* context, std::function<void(std::function<void()> release)> settled);

} // namespace tellwave
