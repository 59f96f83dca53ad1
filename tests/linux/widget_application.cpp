// The widget test program's Qt application: a QApplication on the offscreen platform.
#include <QApplication>

#include <gtest/gtest.h>

// Fontconfig keeps its caches until the process ends, which the leak checker would report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace vesk::test {
namespace {

class WidgetEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "linux_widget_tests";
        static char* argv[] = {name, nullptr};
        // Kept to the end of the process, as Qt's globals are.
        new QApplication(argc, argv);
        QApplication::setApplicationVersion(QStringLiteral("2.3"));
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new WidgetEnvironment);

} // namespace
} // namespace vesk::test
