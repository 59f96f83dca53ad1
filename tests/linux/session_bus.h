// SessionBus: a private D-Bus session bus for one test program, and the tray watcher on it.
#pragma once

#include "linux/x_session.h"
#include "support/temp_directory.h"

#include <string>

namespace vesk::test {

/// dbus-daemon with a configuration of its own — no activatable services, so nothing of the
/// machine's starts on it — listening in a temporary directory. Its processes end with the
/// object (or with the session, should the test die); the directory is removed.
class SessionBus {
public:
    explicit SessionBus(XSession& session);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool ready() const { return !address_.empty(); }
    /// What went wrong; empty when nothing did.
    const std::string& error() const { return error_; }
    /// The value for DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return address_; }

    /// Starts vesk_test_sni_watcher on the bus (claiming a tray host when `host`) and waits
    /// until it owns its name; null when it did not.
    Child* startWatcher(bool host);

private:
    XSession& session_;
    TempDirectory directory_;
    std::string address_;
    std::string error_;
    Child* daemon_ = nullptr;
};

} // namespace vesk::test
