// An instance that parks every window of an app id, says "parked" and waits to be killed: what
// a crashed instance leaves behind for the KWin tests.
#include "platform/kwin/kwin_window_system.h"
#include "platform/sim/sim_dispatch.h"

#include <QCoreApplication>
#include <iostream>
#include <thread>

// Polls the window list until the app id shows up, parks its windows in one transaction, and then
// stays alive until it is killed. It returns 2 for missing arguments and 1 for a failure.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: kwin_park_tool SCRIPT-FILE MARKS-FILE APP-ID\n";
        return 2;
    }
    QCoreApplication app(argc, argv);
    vesk::sim::SimDispatch dispatch;
    vesk::kwin::KWinWindowSystem windows(dispatch,
                                         {argv[1], argv[2], vesk::kwin::ParkStyle::offScreen});
    windows.setTimeout(2);
    std::string error;
    if (!windows.start(error)) {
        std::cerr << error << "\n";
        return 1;
    }
    // 500 rounds with 10 ms between them give the window at least five seconds to appear.
    for (int attempt = 0; attempt < 500; ++attempt) {
        vesk::Transaction t;
        for (const vesk::WindowInfo& w :
             windows.windows().value_or(std::vector<vesk::WindowInfo>{})) {
            if (w.appId == argv[3]) {
                // The last pixel of a 1440 by 900 output, the size the session gives its KWin.
                t.parks.push_back({w.id, vesk::Point{1439, 899}});
            }
        }
        if (!t.parks.empty()) {
            for (const vesk::WriteResult& r : windows.apply(t).parks) {
                if (r.outcome != vesk::WriteOutcome::done) {
                    std::cerr << "park failed: " << r.reason << "\n";
                    return 1;
                }
            }
            // std::endl flushes, so the line can be read while the process lives on.
            std::cout << "parked " << t.parks.size() << std::endl;
            // Without a return, no destructor runs that could undo the parking.
            for (;;) {
                std::this_thread::sleep_for(std::chrono::seconds(60));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::cerr << "no window of " << argv[3] << "\n";
    return 1;
}
