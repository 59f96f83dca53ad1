// The process entry: one instance per user, then the application with its delegate.
#pragma once

#include "persistence/group_store.h"
#include "platform/input_services.h"
#include "platform/shell_platform.h"

namespace vesk {

/// Seconds of one wait for an earlier instance, and the limit of their sum.
inline constexpr double instanceWaitStep = 0.2;
inline constexpr double instanceWaitLimit = 3.0;

/// Waits (at most about 3 s) while another instance of the program runs and exits with
/// status 0 if one still does; otherwise makes the delegate, makes the program an accessory
/// application and runs its event loop. Returns 0 if the loop ever returns. `store` is the
/// groups file (the user's own unless told otherwise).
int runProcess(const ShellPlatform& shell, const InputServices& input,
               GroupStore store = GroupStore());

} // namespace vesk
