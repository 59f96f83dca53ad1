// The private bus: its configuration, the daemon and the watcher.
#include "linux/session_bus.h"

#include <fstream>

namespace vesk::test {

SessionBus::SessionBus(XSession& session)
    : session_(session) {
    if (directory_.path().empty()) {
        error_ = "no temporary directory";
        return;
    }
    const std::string config = (directory_.path() / "session.conf").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before dbus-daemon is started to read it.
    std::ofstream(config)
        << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)"
        << directory_.path().string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    daemon_ = &session_.spawn(
        {"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"});
    // With --print-address=1 the daemon writes its address to standard output, so this line
    // doubles as the sign that it is up. An empty one leaves ready() false.
    address_ = daemon_->readLine();
    if (address_.empty()) {
        error_ = "dbus-daemon did not start";
    }
}

SessionBus::~SessionBus() {
    // Null when the constructor gave up before spawning anything.
    if (daemon_ != nullptr) {
        daemon_->stop();
    }
}

Child* SessionBus::startWatcher(bool host) {
    // env sets the address for the watcher alone; this process's own environment stays as it was.
    Child& watcher = session_.spawn({"env", "DBUS_SESSION_BUS_ADDRESS=" + address_,
                                     VESK_TEST_SNI_WATCHER, host ? "--host" : "--no-host"});
    if (watcher.readLine() != "ready") {
        error_ = "the watcher did not start";
        watcher.stop();
        return nullptr;
    }
    return &watcher;
}

} // namespace vesk::test
