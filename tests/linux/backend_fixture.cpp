// Session, probe and backend set-up for the backend tests.
#include "linux/backend_fixture.h"

#include <unistd.h>

namespace vesk::test {

void BackendTest::SetUp() {
    ensureApplication();
    session = std::make_unique<XSession>(GetParam());
    ASSERT_TRUE(session->ready());
    probe = std::make_unique<XProbe>(session->display());
    defaultsPath = "/tmp/vesk-defaults-" + std::to_string(::getpid()) + ".json";
    backend = LinuxPlatform::open({session->display(), defaultsPath});
    ASSERT_NE(backend, nullptr);
}

void BackendTest::TearDown() {
    backend.reset();
    probe.reset();
    session.reset();
    ::unlink(defaultsPath.c_str());
}

XSession::Client BackendTest::client(const std::vector<std::string>& arguments) {
    XSession::Client c = session->client(arguments);
    bool unmapped = false;
    for (const auto& a : arguments) {
        unmapped |= a == "--unmapped";
    }
    if (c.window != 0 && !unmapped) {
        EXPECT_TRUE(waitUntil([&] { return probe->isManagedAndMapped(c.window); }))
            << "client window not mapped";
    }
    return c;
}

BackendTest::App BackendTest::app(const std::vector<std::string>& command) {
    App a;
    a.process = &session->spawn(command);
    pid_t pid = a.process->pid();
    bool up = waitUntil([&] {
        auto windows = probe->windowsOf(pid);
        if (windows.empty() || !probe->isManagedAndMapped(windows.front())) {
            return false;
        }
        a.window = windows.front();
        return true;
    });
    EXPECT_TRUE(up) << command.front() << " did not map a window";
    return a;
}

std::string windowManagerName(const ::testing::TestParamInfo<XSession::WindowManager>& info) {
    return info.param == XSession::WindowManager::fluxbox ? "fluxbox" : "none";
}

} // namespace vesk::test
