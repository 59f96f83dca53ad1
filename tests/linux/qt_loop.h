// The Qt event loop for backend tests: one application object, and running the loop until a
// condition holds.
#pragma once

#include <chrono>
#include <functional>

namespace vesk::test {

/// Makes the process's Qt application on first use: a QGuiApplication on the offscreen
/// platform, unless one exists already.
void ensureApplication();

/// Runs Qt's event loop (X events, timers, queued calls) until condition holds or timeout
/// passes; true when it held.
bool spinUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

/// Runs the loop until nothing is left to do right now.
void spinPending();

} // namespace vesk::test
