/*
 * Times switches between two sets of windows on private X displays: for Vesk inside this process
 * and as a running program, for fluxbox and i3, and for a bare client as the floor. The
 * constructors add their result rows first, so that a setup that fails can mark them skipped, then
 * start the xterms and leave side_ at the side taken as shown. A switch notes the start, triggers
 * the other side, flips side_ and passes the observer's timing from settle() to record(). The Vesk
 * desks then also count misplaced windows, outside the measured time.
 */
#include "desks.h"

#include "engine/controller.h"
#include "linux/qt_loop.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/x11/session.h"
#include "support/controller_probe.h"
#include "windowsystem/placement_geometry.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <unistd.h>

namespace vesk::bench {

namespace {

using test::XSession;

// The pause between two looks of a waiting loop, which would otherwise keep a core busy beside the
// server and window manager being timed.
void nap() {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// The peers our goals name.
const std::string fluxboxMessage = "fluxbox desktop switch, _NET_CURRENT_DESKTOP from a client";
// Used both as the name of a row and in the goals that refer to it, so the two places must keep
// sharing one constant.
const std::string i3Command = "i3 workspace switch, IPC RUN_COMMAND from the process";
const std::string i3Spawned = "i3, i3-msg workspace N spawned";

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

/// "on fluxbox", "without a window manager".
std::string where(XSession::WindowManager wm) {
    return wm == XSession::WindowManager::none ? "without a window manager"
                                               : std::string("on ") + nameOf(wm);
}

std::string floorName(XSession::WindowManager wm) {
    // FloorDesk names its row with this text and overFloor() refers to the row by it, so both must
    // get it from here.
    return "floor: a bare client's moves and focus in one flush, " + where(wm);
}

/// Vesk over the floor: at most 1.2× on fluxbox and without a window manager, 2× under mutter
/// and muffin; elsewhere reported only.
SwitchRow::OverFloor overFloor(XSession::WindowManager wm) {
    using enum XSession::WindowManager;
    std::optional<double> most;
    if (wm == fluxbox || wm == none) {
        most = 1.2;
    } else if (wm == mutter || wm == muffin) {
        most = 2.0;
    }
    return {floorName(wm), most};
}

} // namespace

// Rows must exist before this call, because a failure is reported only by marking them skipped.
// After false the observer may be missing or unconnected, so the constructors return at once.
bool Desk::open(XSession::WindowManager wm) {
    session_ = std::make_unique<XSession>(wm);
    if (!session_->ready()) {
        skipAll(session_->error());
        return false;
    }
    probe_ = std::make_unique<test::XProbe>(session_->display());
    observer_ = std::make_unique<SwitchObserver>(session_->display());
    if (!observer_->ready()) {
        skipAll("the observer cannot connect");
        return false;
    }
    return true;
}

// Starts the xterms one after another, each only when the one before is managed and mapped, so the
// result is in start order. It is all or nothing: if one does not come up the list is empty, which
// callers take as failure.
std::vector<xcb_window_t> Desk::startXterms(int count, const std::string& group) {
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < count; ++i) {
        char geometry[32];
        // The positions step down and right and start over after eight: window 3 gets
        // 80x24+130+115, window 8 is back at 80x24+40+40.
        std::snprintf(geometry, sizeof geometry, "80x24+%d+%d", 40 + 30 * (i % 8),
                      40 + 25 * (i % 8));
        std::vector<std::string> command{"xterm", "-geometry", geometry};
        if (!group.empty()) {
            // Titles count from 1, as in VeskPeerA-1. VeskCommandDesk writes the same class and
            // titles into its groups file, so the two must change together.
            command.insert(command.end(),
                           {"-class", group, "-title", group + "-" + std::to_string(i + 1)});
        }
        // This has to come last, because xterm takes everything after -e as the command to run.
        // cat waits for input, which keeps the window open and its content still.
        command.insert(command.end(), {"-e", "cat"});
        test::Child& child = session_->spawn(command);
        xcb_window_t found = 0;
        test::waitUntil([&] {
            // The window is looked up by the process that owns it, so xterms from earlier calls
            // cannot be mistaken for this one.
            auto mine = probe_->windowsOf(child.pid());
            if (!mine.empty() && probe_->isManagedAndMapped(mine.front())) {
                found = mine.front();
            }
            return found != 0;
        });
        if (found == 0) {
            return {};
        }
        windows.push_back(found);
    }
    observer_->watchClients(windows);
    return windows;
}

void Desk::settleCalmly(const std::function<void()>& pump) {
    settle(Clock::now(), pump);
    // The engine's own quiet period after a show: the focus echo and the window-list check it
    // waits for are over before the frames are taken as the card's homes.
    const Clock::time_point calm =
        Clock::now() +
        std::chrono::milliseconds(static_cast<int>(Controller::quietPeriod * 1000) + 100);
    // The pump keeps running through the wait: for VeskDesk the engine lives in this process and
    // gets its events only while the pump processes them.
    while (Clock::now() < calm) {
        pump();
    }
}

SwitchTiming Desk::settle(Clock::time_point start, const std::function<void()>& pump,
                          const std::function<void()>& quieted) {
    const bool fluxbox = session_ && session_->windowManager() == XSession::WindowManager::fluxbox;
    return observer_->settle(
        start, quietGap, fluxbox ? std::chrono::milliseconds(500) : std::chrono::milliseconds(0),
        pump, quieted);
}

void Desk::record(SwitchRow& row, const SwitchTiming& timing) {
    // A switch without a last change is counted apart and not stored as zero, which would pull the
    // row's times down.
    if (timing.lastMs) {
        row.times.push_back(*timing.lastMs);
    } else {
        ++row.unchanged;
    }
    if (timing.lateMs) {
        row.late.push_back(*timing.lateMs);
    }
    // Only rows that were given waits in their constructor collect these. The replies and round
    // trips of the same switch come from the callback that switchBy() hands to settle().
    if (row.waits) {
        row.waits->barriers.push_back(timing.barriers);
        row.waits->timeStamps.push_back(timing.timeStamps);
    }
}

void Desk::countMisplaced(SwitchRow& row, const CardHomes& homes,
                          const std::function<void()>& pump) {
    // side_ must already name the new side. The row's outOfPlace must hold a value, as it is
    // dereferenced here without a check; the constructors that use this set it to 0.
    const int wrong = homes.misplaced(*probe_, side_);
    *row.outOfPlace += wrong;
    if (wrong == 0) {
        return;
    }
    // A second count after one more second tells windows that were merely late from those that
    // stay wrong. If 3 are out of place at first and 1 still is later, the row gains 3 and 1.
    const Clock::time_point later = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < later) {
        pump();
    }
    row.leftOutOfPlace += homes.misplaced(*probe_, side_);
}

void Desk::skipAll(const std::string& why) {
    for (SwitchRow& row : rows) {
        row.skipped = why;
    }
}

// ---- Vesk in this process ----

VeskDesk::VeskDesk(XSession::WindowManager wm, int perSide, int others) {
    std::string name = "Vesk " + where(wm) + ", from step() in the process";
    // Two cards take part in the switch and the others fill cards of four, rounded up: 5 others
    // give 2 + 8 / 4 = 4 cards.
    const int cards = 2 + (others + 3) / 4;
    if (others > 0) {
        name += ", " + std::to_string(2 * perSide + others) + " windows in " +
                std::to_string(cards) + " cards";
    }
    rows.emplace_back(name, SwitchRow::Kind::ours);
    rows.back().outOfPlace = 0;
    rows.back().waits.emplace();
    // The floor moves just the windows of two sides, so a desk with further cards is not compared
    // with it.
    if (others == 0) {
        rows.back().overFloor = overFloor(wm);
    }
    if (!open(wm)) {
        return;
    }
    std::vector<xcb_window_t> xterms = startXterms(2 * perSide + others);
    if (xterms.empty()) {
        skipAll("an xterm did not come up");
        return;
    }
    // The application comes before the backend and the controller, because pump() drives them
    // through its event loop.
    test::ensureApplication();
    // The process id and the address of this object keep the files of two desks apart, even when
    // both live at once in one process. The destructor removes them by the same names.
    files_ = "/tmp/vesk-peer-" + std::to_string(::getpid()) + "-" +
             std::to_string(reinterpret_cast<std::uintptr_t>(this));
    backend_ = LinuxPlatform::open({session_->display(), files_ + "-defaults.json"});
    if (!backend_) {
        skipAll("no backend");
        return;
    }
    controller_ =
        std::make_unique<Controller>(backend_->platform(), GroupStore(files_ + "-groups.json"));
    controller_->start();
    WindowServer& server = controller_->windows();
    std::vector<WindowNumber> listed;
    // The list may lag behind the server, so it is read until it holds as many windows as there
    // are xterms. A failed read counts as an empty list and is tried again.
    test::spinUntil([&] {
        listed = server.list().value_or(std::vector<WindowNumber>{});
        return listed.size() == xterms.size();
    });
    if (listed.size() != xterms.size()) {
        skipAll("the window server lists " + std::to_string(listed.size()) + " of " +
                std::to_string(xterms.size()) + " xterms");
        return;
    }
    // Two cards of perSide windows each: every switch places one side and parks the other.
    const auto half = listed.begin() + perSide;
    const SpaceId space = server.activeSpace();
    Deck deck;
    const auto end = half + perSide;
    deck.cards = {Card(std::vector<WindowNumber>(listed.begin(), half)),
                  Card(std::vector<WindowNumber>(half, end))};
    // The others in cards of four that are never shown: known, parked, never moved.
    for (auto from = end; from != listed.end();) {
        // Takes four while more than four are left, then the rest: 10 others become cards of 4, 4
        // and 2.
        auto to = listed.end() - from > 4 ? from + 4 : listed.end();
        deck.cards.emplace_back(std::vector<WindowNumber>(from, to));
        from = to;
    }
    // Puts the deck straight into the controller's state for this space, replacing one that
    // start() may have made there.
    ControllerProbe(*controller_).decks.insert_or_assign(space, deck);
    // Where each window stands with its card shown, in the test's own view of the server.
    for (int side : {0, 1}) {
        // The first card is brought up by a plain show, the second by the same step() that the
        // measured switches use.
        if (side == 0) {
            controller_->show(space);
        } else {
            controller_->step(1);
        }
        settleCalmly([this] { pump(); });
        // All xterms are offered for both sides, because the cards follow the order of the window
        // server's list and not the start order. What is on screen decides which side a window
        // belongs to.
        homes_.take(*probe_, side, xterms);
    }
    homes_.parkTheRest(xterms);
    // A card shown in part, or both cards at once, gives a count other than perSide, and homes
    // taken from such a state would make every later count meaningless.
    if (homes_.homesOf(0) != static_cast<std::size_t>(perSide) ||
        homes_.homesOf(1) != static_cast<std::size_t>(perSide)) {
        skipAll("the first shows left " + std::to_string(homes_.homesOf(0)) + " and " +
                std::to_string(homes_.homesOf(1)) + " windows on screen");
        return;
    }
    // The loop above ended on the second card, so the first measured switch steps back to the
    // first.
    side_ = 1;
}

VeskDesk::~VeskDesk() {
    // The controller was built on the backend's platform and so goes before it. The files go last,
    // when neither object given their names remains.
    controller_.reset();
    backend_.reset();
    // The name is empty if the constructor stopped before the backend, and then there is nothing
    // to remove.
    if (!files_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(files_ + "-defaults.json", ignored);
        std::filesystem::remove(files_ + "-groups.json", ignored);
    }
}

void VeskDesk::pump() {
    // Waiting has to process events here, unlike in the desks that time another process: the code
    // being measured runs on this thread.
    QCoreApplication::processEvents();
    nap();
}

void VeskDesk::switchBy(std::size_t row) {
    const x11::Connection& connection = backend_->session().connection();
    // The counters run on from the setup and earlier switches, so their values from before the
    // step are kept and subtracted later. Reading them before the start keeps that out of the
    // time.
    const std::uint64_t replies = connection.replies();
    const std::uint64_t roundTrips = connection.serverWaits();
    const Clock::time_point start = Clock::now();
    // Steps forth and back between the first two cards. Always stepping forward would reach the
    // cards of the other windows, where there are any.
    controller_->step(side_ == 0 ? 1 : -1);
    side_ = 1 - side_;
    record(rows[row], settle(
                          start, [this] { pump(); },
                          [&] {
                              rows[row].waits->replies.push_back(
                                  static_cast<double>(connection.replies() - replies));
                              rows[row].waits->roundTrips.push_back(
                                  static_cast<double>(connection.serverWaits() - roundTrips));
                          }));
    // Runs after record(), so neither the probe's queries nor the extra second after a misplaced
    // window enters the timing.
    countMisplaced(rows[row], homes_, [this] { pump(); });
}

// ---- fluxbox ----

FluxboxDesk::FluxboxDesk(int perSide) {
    rows.emplace_back(fluxboxMessage);
    rows.emplace_back("fluxbox, wmctrl -s N spawned");
    if (!open(XSession::WindowManager::fluxbox)) {
        return;
    }
    // The first xterms come up on the desktop that is current at the start, which the switches
    // take to be number 0.
    bool up = !startXterms(perSide).empty();
    sendDesktop(1);
    // New windows open on the current desktop, so the second batch has to wait until fluxbox has
    // published the change on the root window; otherwise it could land beside the first.
    up = up && test::waitUntil(
                   [&] { return probe_->cardinal(probe_->root(), "_NET_CURRENT_DESKTOP") == 1u; });
    up = up && !startXterms(perSide).empty();
    if (!up) {
        skipAll("the xterms did not come up on two desktops");
        return;
    }
    side_ = 1;
}

// Asks for the desktop as EWMH has clients do it: a message to the root window, sent with the
// substructure masks that the window manager listens for. Writing the property directly would not
// switch anything.
void FluxboxDesk::sendDesktop(int desktop) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = probe_->root();
    message.type = probe_->atom("_NET_CURRENT_DESKTOP");
    message.data.data32[0] = static_cast<std::uint32_t>(desktop);
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(probe_->raw(), 0, probe_->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb only buffers the event, so without the flush it could stay in this process while
    // settle() waits for a change.
    xcb_flush(probe_->raw());
}

void FluxboxDesk::switchBy(std::size_t row) {
    const int target = 1 - side_;
    // Taken before the branch, so the row for wmctrl includes starting that process while the
    // message row has only the request.
    const Clock::time_point start = Clock::now();
    Spawned tool;
    if (row == 0) {
        sendDesktop(target);
    } else {
        tool = spawnOn(session_->display(), {"wmctrl", "-s", std::to_string(target)});
    }
    side_ = target;
    record(rows[row], settle(start, [&] {
               tool.reap();
               nap();
           }));
    // Waits for the tool after the timing is recorded, so its exit does not add to the figure and
    // it is gone before the next switch.
    tool.wait();
}

// ---- i3 ----

I3Desk::I3Desk(int perSide) {
    rows.emplace_back(i3Command);
    rows.emplace_back(i3Spawned);
    if (!open(XSession::WindowManager::i3)) {
        return;
    }
    // i3 names its socket on the root window once it listens.
    test::waitUntil([&] {
        // Each look replaces the connection object with a new one. After a timeout the last one
        // stays, and its ready() decides below.
        ipc_ = std::make_unique<I3Ipc>(session_->display());
        return ipc_->ready();
    });
    if (!ipc_->ready()) {
        skipAll("i3's socket did not come up");
        return;
    }
    // The order of this chain is the setup: xterms open on the focused workspace, so each batch
    // follows its workspace command, and a failure stops the rest. It ends on workspace 2, hence
    // side 1.
    bool up = ipc_->run("workspace 1") && !startXterms(perSide).empty() &&
              ipc_->run("workspace 2") && !startXterms(perSide).empty();
    if (!up) {
        skipAll("the xterms did not come up on two workspaces");
        return;
    }
    side_ = 1;
}

void I3Desk::switchBy(std::size_t row) {
    const int target = 1 - side_;
    // Sides count from 0 and the workspaces from 1, so side 0 is workspace 1.
    const std::string workspace = std::to_string(target + 1);
    const Clock::time_point start = Clock::now();
    Spawned tool;
    if (row == 0) {
        // Goes over the connection opened in the constructor, so this row has no process start in
        // it, while the other pays for starting i3-msg.
        ipc_->run("workspace " + workspace);
    } else {
        tool = spawnOn(session_->display(), {"i3-msg", "-q", "workspace", workspace});
    }
    side_ = target;
    record(rows[row], settle(start, [&] {
               tool.reap();
               nap();
           }));
    tool.wait();
}

// ---- the floor ----

FloorDesk::FloorDesk(XSession::WindowManager wm, int perSide)
    : managed_(wm != XSession::WindowManager::none) {
    rows.emplace_back(floorName(wm), SwitchRow::Kind::floor);
    if (!open(wm)) {
        return;
    }
    for (auto& side : sides_) {
        side = startXterms(perSide);
        if (side.empty()) {
            skipAll("an xterm did not come up");
            return;
        }
    }
    // Nothing is parked yet at this point: both sides are still on screen, and the first switch
    // raises side 0 and parks side 1.
    side_ = 1;
}

void FloorDesk::switchBy(std::size_t row) {
    const int target = 1 - side_;
    xcb_connection_t* c = probe_->raw();
    const auto& shown = sides_[static_cast<std::size_t>(target)];
    const auto& parked = sides_[static_cast<std::size_t>(side_)];
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(shown.size()))));
    const int lines = (static_cast<int>(shown.size()) + columns - 1) / columns;
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int line = static_cast<int>(i) / columns;
        // X reads the values in the order of the mask's bits, so x, y and the stack mode must stay
        // in this order. No size is sent: the windows keep theirs.
        const std::uint32_t values[] = {static_cast<std::uint32_t>(column * 1440 / columns),
                                        static_cast<std::uint32_t>(line * 900 / lines),
                                        XCB_STACK_MODE_ABOVE};
        xcb_configure_window(
            c, shown[i], XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_STACK_MODE,
            values);
    }
    // With a window manager the focus is asked for through the root window. Without one nobody
    // would act on that message, so the focus is set directly.
    if (managed_) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = shown.front();
        message.type = probe_->atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2; // a pager's request
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, probe_->root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, shown.front(), XCB_CURRENT_TIME);
    }
    for (xcb_window_t window : parked) {
        // The last pixel of a 1440 × 900 screen: a window moved there has at most that one pixel
        // left to show.
        const std::uint32_t corner[] = {1439, 899};
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, corner);
    }
    // Sends what is still buffered of the moves, the focus and the parks; without it settle()
    // could wait for requests that never left this process.
    xcb_flush(c);
    side_ = target;
    record(rows[row], settle(start, nap));
}

// ---- a process start ----

ProcessStartDesk::ProcessStartDesk() {
    rows.emplace_back("true spawned alone (start and exit)", SwitchRow::Kind::baseline);
}

void ProcessStartDesk::switchBy(std::size_t row) {
    Spawned tool = spawnOn("", {"true"});
    // The exit time read below is there only once the process has ended, so the wait has to come
    // first. This desk has no session, and its time comes from the process alone rather than from
    // the observer.
    tool.wait();
    rows[row].times.push_back(msBetween(tool.start, *tool.exited));
}

// ---- the program, running ----

namespace {

/// A display number nobody serves, for xtrace's proxy.
std::string freeDisplay() {
    // Looks for the socket file that a local X server keeps for its number, and takes the first of
    // 150 to 249 that has none.
    for (int n = 150; n < 250; ++n) {
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
            return ":" + std::to_string(n);
        }
    }
    return {};
}

} // namespace

VeskCommandDesk::VeskCommandDesk(const std::string& executable, XSession::WindowManager wm,
                                 int perSide, const std::string& traceFile)
    : executable_(executable) {
    using enum XSession::WindowManager;
    const std::string on = ", " + where(wm);
    // switchBy() addresses the rows by position, 0 for the spawned command, 1 for the arrival and
    // 2 for the log line, so their order must not change.
    rows.emplace_back("vesk vesk://next / prev spawned" + on, SwitchRow::Kind::ours);
    if (wm == fluxbox || wm == none) {
        rows.back().goal = SwitchRow::Goal{{i3Spawned}, 0.8};
    }
    rows.emplace_back("Vesk from the command's arrival (the URL on its socket)" + on,
                      SwitchRow::Kind::ours);
    if (wm == fluxbox || wm == none) {
        // The peers match the way the command comes in: this row, without a process start, is held
        // against fluxbox's message and i3's IPC, the spawned row against the spawned i3-msg.
        rows.back().goal = SwitchRow::Goal{{fluxboxMessage, i3Command}, wm == fluxbox ? 0.8 : 0.5};
    }
    rows.back().overFloor = overFloor(wm);
    rows.emplace_back("(of that) from the arrival to the program's log line of the show" + on,
                      SwitchRow::Kind::baseline);
    rows[0].outOfPlace = 0;
    rows[1].outOfPlace = 0;
    rows[0].waits.emplace();
    rows[1].waits.emplace();
    // Checked before open(), so no display is started when there is no program to run on it.
    if (executable.empty() || ::access(executable.c_str(), X_OK) != 0) {
        skipAll("no vesk executable at '" + executable + "'");
        return;
    }
    if (!open(wm)) {
        return;
    }
    // The groups file names each card's windows by class and title, so the program makes the
    // two cards itself at start, from the windows already there.
    SavedGroups groups;
    std::vector<xcb_window_t> all;
    for (int side : {0, 1}) {
        const std::string group = side == 0 ? "VeskPeerA" : "VeskPeerB";
        sides_[static_cast<std::size_t>(side)] = startXterms(perSide, group);
        if (sides_[static_cast<std::size_t>(side)].empty()) {
            skipAll("an xterm did not come up");
            return;
        }
        all.insert(all.end(), sides_[static_cast<std::size_t>(side)].begin(),
                   sides_[static_cast<std::size_t>(side)].end());
        SavedCard card;
        card.layout = Layout::defaultLayout(perSide);
        for (int i = 1; i <= perSide; ++i) {
            // These are the class and title that startXterms() gave the windows, with the same
            // count from 1.
            card.windows.push_back({group, group + "-" + std::to_string(i)});
        }
        // The first screen's first desktop (the only one without a window manager).
        groups["0"].push_back(card);
    }
    std::string display = session_->display();
    if (!traceFile.empty()) {
        display = freeDisplay();
        // The proxy serves the new display and passes everything on to the real one. Only the
        // program is sent through it, while the probe and the observer stay on the session's
        // display, so a traced run includes that detour in the program's times.
        session_->spawn({"xtrace", "-n", "-k", "--monotonic-timestamps", "-o", traceFile, "-D",
                         display, "-d", session_->display()});
        const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
        if (display.empty() || !test::waitUntil([&] { return std::filesystem::exists(socket); })) {
            skipAll("xtrace did not come up");
            return;
        }
    }
    vesk_ = std::make_unique<VeskInstance>(executable_, display, groups);
    if (!vesk_->error().empty()) {
        skipAll(vesk_->error());
        return;
    }
    auto pump = [] { nap(); };
    // The first show at start, then the other card: each must be one whole card.
    std::optional<int> first;
    // Which card the program shows first is not assumed but read from the screen, and the start
    // may take up to 20 seconds.
    test::waitUntil([&] { return (first = shownSide()).has_value(); }, std::chrono::seconds(20));
    if (!first) {
        skipAll("after start no card of " + std::to_string(perSide) +
                " windows was on screen alone: " + vesk_->logTail());
        return;
    }
    side_ = *first;
    settleCalmly(pump);
    // shownSide() has found this card whole and alone on screen, so its own windows are enough
    // here.
    homes_.take(*probe_, side_, sides_[static_cast<std::size_t>(side_)]);
    vesk_->send(urlToOther());
    settleCalmly(pump);
    if (shownSide() != 1 - side_) {
        skipAll(urlToOther() + " did not show the other card whole");
        return;
    }
    // Flips only once the other card has been seen whole, and before its frames are taken, so that
    // they are filed under the right side.
    side_ = 1 - side_;
    homes_.take(*probe_, side_, sides_[static_cast<std::size_t>(side_)]);
    homes_.parkTheRest(all);
}

VeskCommandDesk::~VeskCommandDesk() {
    // The program brings its windows back while the server still runs.
    vesk_.reset();
}

// Gives a side only when all its windows show and none of the other's do. With two per side, 2 and
// 0 on screen is side 0, while 2 and 1, as in the middle of a switch, is none.
std::optional<int> VeskCommandDesk::shownSide() {
    std::array<std::size_t, 2> onScreen{};
    for (std::size_t side = 0; side < sides_.size(); ++side) {
        for (xcb_window_t window : sides_[side]) {
            auto now = standing(*probe_, window);
            onScreen[side] += now && now->shows;
        }
    }
    // Both sides were started with the same count, so the size of the first serves for either.
    const std::size_t whole = sides_[0].size();
    if (onScreen[0] == whole && onScreen[1] == 0) {
        return 0;
    }
    if (onScreen[1] == whole && onScreen[0] == 0) {
        return 1;
    }
    return std::nullopt;
}

void VeskCommandDesk::switchBy(std::size_t row) {
    if (row == 2) {
        return; // the arrival's switch gives this row its figure
    }
    const std::string url = urlToOther();
    Clock::time_point start;
    Spawned client;
    if (row == 0) {
        client = spawnWith({executable_, url}, {vesk_->environment(), -1, false});
        // The spawned row counts from the start of the client process, the arrival row from just
        // before the URL is sent, so their difference includes what it costs to start the client.
        start = client.start;
    } else {
        start = Clock::now();
        vesk_->send(url);
    }
    lastSent_ = start;
    side_ = 1 - side_;
    const auto before = vesk_->waits();
    record(rows[row], settle(
                          start,
                          [&] {
                              client.reap();
                              nap();
                          },
                          [&] {
                              // As the program's last transaction counted them.
                              const auto after = vesk_->waits();
                              // Either reading may be missing, and then the switch adds no figures
                              // for replies and round trips, though its time is still recorded.
                              if (before && after && rows[row].waits) {
                                  rows[row].waits->replies.push_back(
                                      static_cast<double>(after->replies - before->replies));
                                  rows[row].waits->roundTrips.push_back(
                                      static_cast<double>(after->roundTrips - before->roundTrips));
                              }
                          }));
    client.wait();
    countMisplaced(rows[row], homes_, [] { nap(); });
    if (row == 1) {
        // The same switch gives row 2 its figure, measured from the same start to the logged show.
        // If no such line is found, the switch counts as unchanged there.
        if (auto shown = vesk_->showLoggedAfter(start)) {
            rows[2].times.push_back(msBetween(start, *shown));
        } else {
            ++rows[2].unchanged;
        }
    }
}

} // namespace vesk::bench
