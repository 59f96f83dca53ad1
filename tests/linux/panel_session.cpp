// The panel test program's X server and Qt application, made before the first test.
#include "linux/panel_session.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

XSession* session = nullptr;
QGuiApplication* application = nullptr;

class PanelEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        session = new XSession(XSession::WindowManager::VESK_PANEL_WM);
        ASSERT_TRUE(session->ready()) << session->error();
        ::setenv("DISPLAY", session->display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "linux_panel_tests";
        static char* argv[] = {name, nullptr};
        application = new QGuiApplication(argc, argv);
    }
    void TearDown() override {
        // The application goes first: it must not outlive its server's connection.
        delete application;
        application = nullptr;
        delete session;
        session = nullptr;
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new PanelEnvironment);

} // namespace

XSession& panelSession() {
    return *session;
}

} // namespace vesk::test
