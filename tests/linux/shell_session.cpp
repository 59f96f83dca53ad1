// The shell test program's X server and QApplication, made before the first test.
#include "linux/shell_session.h"

#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

// Gives the whole test program one X server, session bus and QApplication through a gtest global
// environment. SetUp works in dependency order: the server, the variables naming it, the bus, then
// the application, which reads them when constructed; TearDown goes backwards. The reference from
// shellSession() therefore holds only between the two.
XSession* session = nullptr;
QApplication* application = nullptr;

class ShellEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        session = new XSession(VESK_SHELL_WM_FLUXBOX ? XSession::WindowManager::fluxbox
                                                     : XSession::WindowManager::none);
        ASSERT_TRUE(session->ready()) << session->error();
        ::setenv("DISPLAY", session->display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        const std::string busError = startSessionBus(*session);
        ASSERT_TRUE(busError.empty()) << busError;
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // rather than locals of SetUp.
        static int argc = 1;
        static char name[] = "linux_shell_tests";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override {
        // Also runs after a failed SetUp, when application may still be null; deleting null does
        // nothing.
        delete application;
        application = nullptr;
        stopSessionBus();
        delete session;
        session = nullptr;
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

} // namespace

XSession& shellSession() {
    return *session;
}

} // namespace vesk::test
