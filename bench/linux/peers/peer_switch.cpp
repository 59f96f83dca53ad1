// peer_switch: how fast Vesk switches cards on X11 next to fluxbox's desktops and i3's
// workspaces, measured from the outside on private X servers in one run. Every round asks
// each system for one switch, in an order that rotates, so all see the same load.
#include "desks.h"
#include "linux/qt_loop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace vesk::bench {
namespace {

// Values a run uses for each flag left out. The two lists, perSide and wms, are replaced as a
// whole by their flags, never added to.
struct Options {
    int switches = 60;
    int load = 0;
    int others = 32;
    bool verbose = false;
    std::vector<int> perSide{4, 8};
    std::vector<test::XSession::WindowManager> wms{
        test::XSession::WindowManager::fluxbox, test::XSession::WindowManager::none,
        test::XSession::WindowManager::openbox, test::XSession::WindowManager::xfwm4,
        test::XSession::WindowManager::mutter,  test::XSession::WindowManager::muffin};
    std::string vesk;
    std::string trace;
};

/// The window managers Vesk and the floor can run under here (i3 only hosts its own rows).
std::optional<test::XSession::WindowManager> windowManagerNamed(const std::string& name) {
    using enum test::XSession::WindowManager;
    // A name not in this list, i3 included, makes parse fail, and main then prints the usage and
    // returns 2.
    for (auto wm : {none, fluxbox, openbox, icewm, xfwm4, kwin, mutter, marco, muffin}) {
        if (name == test::nameOf(wm)) {
            return wm;
        }
    }
    return std::nullopt;
}

// The defaults quoted here are plain text, so a changed default in Options has to be changed here
// too.
constexpr const char* usage =
    "usage: peer_switch [--switches N] [--load N] [--windows N[,N...]] [--others N]\n"
    "                   [--wms LIST] [--vesk PATH] [--verbose]\n"
    "  --switches N   switches per system and window count (default 60)\n"
    "  --load N       keep N busy processes running during the run (default 0)\n"
    "  --windows LIST windows on each side, one pass per number (default 4,8)\n"
    "  --wms LIST     window managers for Vesk's rows and the floor's, in order (default\n"
    "                 fluxbox,none,openbox,xfwm4,mutter,muffin; also icewm, kwin, marco)\n"
    "  --others N     a further Vesk on fluxbox knowing N more windows in cards of four that\n"
    "                 are never shown (default 32; 0 leaves the row out)\n"
    "  --vesk PATH    the vesk executable for the vesk:// rows (default: next to this program's\n"
    "                 build, build/release/src/platform/linux/vesk)\n"
    "  --verbose      keep the engine's log lines on standard error\n"
    "  --trace DIR    instead of the rounds: the built program under each of --wms reached\n"
    "                 through xtrace, --switches switches from the command's arrival;\n"
    "                 DIR/WM.xtrace holds the protocol, DIR/WM.arrivals each arrival's time\n";

// Reads the flags left to right, so the last use of a repeated flag wins. An absent result means
// bad usage; --help prints and exits from inside.
std::optional<Options> parse(int argc, char** argv) {
    Options options;
    // A relative argv[0] is resolved against the current directory, with no PATH search. The four
    // parent steps then take build/release/bench/linux/peers/peer_switch up to build/release.
    std::filesystem::path self = std::filesystem::absolute(argv[0]);
    // bench/linux/peers/peer_switch in the build tree; the program sits in src/platform/linux.
    options.vesk =
        (self.parent_path().parent_path().parent_path().parent_path() / "src/platform/linux/vesk")
            .string();
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--help") {
            std::fputs(usage, stdout);
            std::exit(0);
        }
        if (flag == "--verbose") {
            options.verbose = true;
            continue;
        }
        // Only flags that need a value get this far, so one standing last on the command line is
        // an error.
        if (i + 1 >= argc) {
            return std::nullopt;
        }
        std::string value = argv[++i];
        if (flag == "--switches") {
            // atoi gives 0 for text that is not a number, so "--switches x" means one switch.
            options.switches = std::max(1, std::atoi(value.c_str()));
        } else if (flag == "--load") {
            options.load = std::max(0, std::atoi(value.c_str()));
        } else if (flag == "--others") {
            options.others = std::max(0, std::atoi(value.c_str()));
        } else if (flag == "--trace") {
            options.trace = value;
        } else if (flag == "--vesk") {
            options.vesk = value;
        } else if (flag == "--wms") {
            options.wms.clear();
            for (std::size_t at = 0; at < value.size();) {
                // For "fluxbox,none" the first comma is at 7 and the next name starts at 8. There
                // find gives npos, the oversized count makes substr run to the end, and at becomes
                // 12, the size, which ends the loop. A trailing comma adds no empty name.
                std::size_t comma = value.find(',', at);
                auto wm = windowManagerNamed(value.substr(at, comma - at));
                if (!wm) {
                    return std::nullopt;
                }
                options.wms.push_back(*wm);
                at = comma == std::string::npos ? value.size() : comma + 1;
            }
        } else if (flag == "--windows") {
            options.perSide.clear();
            for (std::size_t at = 0; at < value.size();) {
                std::size_t comma = value.find(',', at);
                int n = std::atoi(value.substr(at, comma - at).c_str());
                // Zero, negative and non-numeric entries are dropped without an error: "4,x,8"
                // gives 4 and 8. An entirely unusable list is refused after the loop.
                if (n > 0) {
                    options.perSide.push_back(n);
                }
                at = comma == std::string::npos ? value.size() : comma + 1;
            }
        } else {
            return std::nullopt;
        }
    }
    // Later code relies on at least one count: main takes the front one for a trace. An empty wms
    // list is let through.
    if (options.perSide.empty()) {
        return std::nullopt;
    }
    return options;
}

/// The one-minute load average: what else the machine was doing.
std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string value;
    file >> value;
    return value.empty() ? "unknown" : value;
}

/// Traced switches from the command's arrival, with the times they were handed over.
void trace(const Options& options, int perSide) {
    std::filesystem::create_directories(options.trace);
    // Each desk is destroyed at the end of its turn, before the next window manager's is built.
    for (auto wm : options.wms) {
        const std::string base = options.trace + "/" + test::nameOf(wm);
        VeskCommandDesk desk(options.vesk, wm, perSide, base + ".xtrace");
        std::ofstream arrivals(base + ".arrivals");
        // The skip reason is read again before every switch, so a desk that did not come up makes
        // none, and a reason set midway ends the loop.
        for (int i = 0; i < options.switches && desk.rows[1].skipped.empty(); ++i) {
            desk.switchBy(1);
            // Seconds on the steady clock, written with six decimals, so an arrival can be set
            // against the CLOCK_MONOTONIC times in the .xtrace file.
            const double at =
                std::chrono::duration<double>(desk.lastSent().time_since_epoch()).count();
            char line[64];
            std::snprintf(line, sizeof line, "%.6f\n", at);
            arrivals << line;
        }
        std::fputs(table(std::string("traced, ") + test::nameOf(wm), desk.rows).c_str(), stdout);
    }
}

// Builds every desk before the first switch and keeps them all alive through the rounds. The rows
// are copied out because the desks go when this returns.
std::vector<SwitchRow> pass(const Options& options, int perSide, std::FILE* progress) {
    std::vector<std::unique_ptr<Desk>> desks;
    for (auto wm : options.wms) {
        desks.push_back(std::make_unique<VeskDesk>(wm, perSide));
    }
    if (options.others > 0) {
        desks.push_back(std::make_unique<VeskDesk>(test::XSession::WindowManager::fluxbox, perSide,
                                                   options.others));
    }
    for (auto wm : options.wms) {
        desks.push_back(std::make_unique<VeskCommandDesk>(options.vesk, wm, perSide));
    }
    for (auto wm : options.wms) {
        desks.push_back(std::make_unique<FloorDesk>(wm, perSide));
        if (keepsCornerMovesOnScreen(wm)) {
            desks.push_back(std::make_unique<FloorDesk>(wm, perSide, true));
        }
    }
    desks.push_back(std::make_unique<FluxboxDesk>(perSide));
    desks.push_back(std::make_unique<I3Desk>(perSide));
    desks.push_back(std::make_unique<ProcessStartDesk>());

    // Each entry borrows a desk owned by the vector above. Skipped rows get no turn here, but are
    // still among the rows returned, with their reason.
    std::vector<std::pair<Desk*, std::size_t>> ways;
    for (auto& desk : desks) {
        for (std::size_t row = 0; row < desk->rows.size(); ++row) {
            if (desk->rows[row].skipped.empty()) {
                ways.emplace_back(desk.get(), row);
            }
        }
    }
    for (int round = 0; round < options.switches; ++round) {
        for (std::size_t i = 0; i < ways.size(); ++i) {
            // With three ways, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0. With none, the inner
            // loop never starts, so there is no division by zero.
            auto [desk, row] = ways[(i + static_cast<std::size_t>(round)) % ways.size()];
            desk->switchBy(row);
        }
        std::fprintf(progress, "\r%d windows each side: round %d of %d", perSide, round + 1,
                     options.switches);
        // The line ends without a newline so the next round can overwrite it, hence the explicit
        // flush.
        std::fflush(progress);
    }
    std::fprintf(progress, "\n");
    std::vector<SwitchRow> rows;
    for (auto& desk : desks) {
        rows.insert(rows.end(), desk->rows.begin(), desk->rows.end());
    }
    return rows;
}

} // namespace
} // namespace vesk::bench

int main(int argc, char** argv) {
    using namespace vesk::bench;
    auto options = parse(argc, argv);
    if (!options) {
        std::fputs(usage, stderr);
        return 2;
    }
    // The engine logs every show on standard error; progress goes to the original one.
    std::FILE* progress = fdopen(::dup(2), "w");
    if (!options->verbose) {
        // Replacing descriptor 2 also silences child processes that inherit it. The progress
        // stream was duplicated beforehand and still reaches the original standard error.
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, 2);
        ::close(null);
    }
    vesk::test::ensureApplication();
    // Lives until main returns, so the load covers a trace as well as every pass.
    BusyLoad load(options->load);
    // A trace uses just the first window count, 4 by default, and replaces the rounds.
    if (!options->trace.empty()) {
        trace(*options, options->perSide.front());
        return 0;
    }
    for (int perSide : options->perSide) {
        // Read before the pass builds its desks; the second figure is read after they are gone.
        const std::string before = loadAverage();
        auto rows = pass(*options, perSide, progress);
        std::string title = std::to_string(perSide) + " xterms on each side, " +
                            std::to_string(options->switches) + " switches each, " +
                            (options->load > 0 ? std::to_string(options->load) + " busy processes"
                                               : std::string("no busy processes")) +
                            " (load average " + before + " before, " + loadAverage() + " after)";
        std::fputs(table(title, rows).c_str(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
