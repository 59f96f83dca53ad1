// The private bus: its configuration, the daemon and the watcher.
#include "linux/session_bus.h"

#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace vesk::test {

SessionBus::SessionBus(XSession& session)
    : session_(session) {
    char name[] = "/tmp/vesk-bus-XXXXXX";
    if (::mkdtemp(name) == nullptr) {
        error_ = "no temporary directory";
        return;
    }
    directory_ = name;
    const std::string config = directory_ + "/session.conf";
    std::ofstream(config)
        << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)"
        << directory_ << R"(</listen>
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
    address_ = daemon_->readLine();
    if (address_.empty()) {
        error_ = "dbus-daemon did not start";
    }
}

SessionBus::~SessionBus() {
    if (daemon_ != nullptr) {
        daemon_->stop();
    }
    if (!directory_.empty()) {
        const std::string command = "rm -rf '" + directory_ + "'";
        [[maybe_unused]] int ignored = std::system(command.c_str());
    }
}

Child* SessionBus::startWatcher(bool host) {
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
