// The shell test programs that run without a session bus.
#include "linux/shell_session.h"

namespace vesk::test {

std::string startSessionBus(XSession&) {
    return {};
}

void stopSessionBus() {}

} // namespace vesk::test
