// ShellFixture: the backend on the shell session's server, a recording log and the probe; event
// monitors that watch nothing.
#pragma once

#include "linux/shell_session.h"
#include "linux/shell_x_support.h"
#include "platform/event_monitors.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/tray/qt_status_bar.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk::test {

class RecordingLog final : public Log {
public:
    void log(std::string_view, std::string_view, LogLevel, std::string_view message) override {
        std::lock_guard lock(mutex);
        lines.emplace_back(message);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

/// Event monitors that watch nothing: the settings panel's outside clicks stay out of the way.
class NoMonitors final : public EventMonitors {
public:
    Subscription addGlobalMonitor(EventMask, std::function<void(const MonitorEvent&)>) override {
        return {};
    }
    Subscription addLocalMonitor(EventMask,
                                 std::function<EventVerdict(const MonitorEvent&)>) override {
        return {};
    }
};

class ShellFixture : public testing::Test {
protected:
    void SetUp() override {
        session = &shellSession();
        probe = std::make_unique<XProbe>(session->display());
        defaultsPath = "/tmp/vesk-shell-test-" + std::to_string(::getpid()) + ".json";
        backend = LinuxPlatform::open({session->display(), defaultsPath});
        ASSERT_NE(backend, nullptr);
    }
    void TearDown() override {
        backend.reset();
        ::unlink(defaultsPath.c_str());
    }
    qt::TrayContext tray() { return {backend->ui(), backend->platform().screens, log}; }

    XSession* session = nullptr;
    std::unique_ptr<XProbe> probe;
    std::string defaultsPath;
    std::unique_ptr<LinuxPlatform> backend;
    RecordingLog log;
};

} // namespace vesk::test
