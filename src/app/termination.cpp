// The orderly end: on SIGTERM and SIGINT, and on the application's termination.
#include "app/app_delegate.h"

#include <csignal>

namespace vesk {

void AppDelegate::restoreOnSignals() {
    for (const int signal : {SIGTERM, SIGINT}) {
        shell_.signals.ignore(signal);
        signalSources.push_back(shell_.signals.source(
            signal, [&controller = controller, &application = shell_.application] {
                controller.save();
                controller.restoreAll();
                controller.windows().flush();
                application.exit(0);
            }));
    }
}

void AppDelegate::applicationWillTerminate() {
    controller.save();
    controller.restoreAll();
    controller.windows().flush();
}

} // namespace vesk
