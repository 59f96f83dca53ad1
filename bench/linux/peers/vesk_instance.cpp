/*
 * Runs the program under test as a child process in a temporary home and gathers what it logs. The
 * constructor prepares directories, environment and saved groups, starts the program with a pipe
 * for its output, and waits for its socket to appear; a failure on the way is left in error_. A
 * reader thread splits the output into lines and keeps show times, wait counts and recent text,
 * which the query methods read under the same mutex. The destructor ends the program first, then
 * the reader, and removes the directory last.
 */
#include "vesk_instance.h"

#include "linux/x_session.h"
#include "persistence/group_store.h"
#include "platform/linux/instance/display_key.h"
#include "platform/linux/instance/hand_off.h"
#include "platform/linux/instance/runtime_directory.h"
#include "platform/linux/instance/url_socket.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::bench {

namespace {

// mkdtemp writes the chosen name over the X's, hence the mutable string. An empty path reports
// failure, and both the constructor and the destructor test for it.
std::filesystem::path privateDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-peer-home-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

} // namespace

VeskInstance::VeskInstance(const std::string& executable, const std::string& display,
                           const SavedGroups& groups)
    : directory_(privateDirectory()) {
    if (directory_.empty()) {
        error_ = "no private home directory";
        return;
    }
    const std::filesystem::path home = directory_ / "home";
    const std::filesystem::path run = directory_ / "run";
    std::error_code ignored;
    std::filesystem::create_directories(home, ignored);
    std::filesystem::create_directory(run, ignored);
    ::chmod(run.c_str(), 0700);
    environment_ = {{"DISPLAY", display},
                    {"HOME", home.string()},
                    {"XDG_RUNTIME_DIR", run.string()},
                    {"XDG_CONFIG_HOME", (home / ".config").string()},
                    {"XDG_STATE_HOME", (home / ".local/state").string()},
                    {"XDG_DATA_HOME", (home / ".local/share").string()},
                    {"XDG_CACHE_HOME", (home / ".cache").string()},
                    {"QT_QPA_PLATFORM", "xcb"},
                    {"VESK_COUNT_WAITS", "1"}};
    GroupStore(GroupStore::urlInHome(home)).save(groups);

    const auto runtime = instance::runtimeDirectory(run.c_str(), ::getuid());
    if (!runtime.usable()) {
        error_ = "no runtime directory: " + runtime.problem;
        return;
    }
    socket_ = instance::instancePaths(runtime.path, instance::displayKey(display)).socket;
    int output[2];
    // Close-on-exec keeps the pipe's own descriptors from leaking into programs this process
    // starts. A stray copy of the write end would hold off the end of file the reader waits for.
    if (::pipe2(output, O_CLOEXEC) != 0) {
        error_ = "no pipe for the program's output";
        return;
    }
    program_ = spawnWith({executable}, {environment_, output[1], /*ownGroup=*/true});
    ::close(output[1]);
    // The thread owns the read end and closes it when done. It is started even if the spawn
    // failed, so the descriptor is closed in that case too; our write end is already closed, so
    // end of file can arrive.
    reader_ = std::thread([this, fd = output[0]] { read(fd); });
    if (program_.pid <= 0) {
        error_ = "'" + executable + "' did not start";
        return;
    }
    // Also stops waiting when the program has ended; otherwise a crash at start would cost the
    // full 20 seconds.
    const bool listening =
        test::waitUntil([&] { return program_.reap() || std::filesystem::exists(socket_); },
                        std::chrono::seconds(20));
    // Tested before the socket, since a program that made its socket and then ended is not up
    // either.
    if (program_.reap()) {
        error_ = "the program ended at start: " + logTail();
    } else if (!listening) {
        error_ = "the program did not listen at " + socket_ + ": " + logTail();
    }
}

VeskInstance::~VeskInstance() {
    // The negative pid addresses the whole process group, which is why the program was started in
    // a group of its own. It gets 10 seconds to end by itself before the kill.
    if (program_.pid > 0 && !program_.reap()) {
        ::kill(-program_.pid, SIGTERM);
        if (!test::waitUntil([&] { return program_.reap(); }, std::chrono::seconds(10))) {
            ::kill(-program_.pid, SIGKILL);
            program_.wait();
        }
    }
    if (program_.pid > 0) {
        ::kill(-program_.pid, SIGKILL); // whatever it left in its group
    }
    // The reader is stopped only after the program has ended: until then it keeps emptying the
    // pipe, so output written during shutdown does not block on a full one.
    stop_ = true;
    if (reader_.joinable()) {
        reader_.join();
    }
    if (!directory_.empty()) {
        std::error_code ignored;
        // Comes after the program's end, so that it no longer writes there. The error_code
        // overload reports a failed removal without throwing from the destructor.
        std::filesystem::remove_all(directory_, ignored);
    }
}

bool VeskInstance::send(const std::string& url) const {
    return error_.empty() && instance::sendUrl(socket_, url);
}

void VeskInstance::read(int fd) {
    // The engine's log line of a show: "<subsystem>[deck] info: show [windows] hide [windows]".
    constexpr std::string_view showLine = "[deck] info: show ";
    std::string partial;
    pollfd p{fd, POLLIN, 0};
    while (!stop_) {
        if (::poll(&p, 1, 20) <= 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // One time for the whole chunk, taken before the lock: lines that arrive together share a
        // stamp.
        const Clock::time_point now = Clock::now();
        if (n <= 0) {
            break;
        }
        // Holds an unfinished line until its end arrives. A show line split as "[deck] info: sh"
        // and "ow ..." is therefore matched once, when whole.
        partial.append(chunk, static_cast<std::size_t>(n));
        std::lock_guard lock(mutex_);
        for (std::size_t end; (end = partial.find('\n')) != std::string::npos;) {
            const std::string line = partial.substr(0, end);
            if (line.find(showLine) != std::string::npos) {
                shows_.push_back(now);
            }
            unsigned long long replies = 0;
            unsigned long long trips = 0;
            // Both numbers must be read, and the text must begin the line, for it to count. Each
            // later match replaces the earlier one.
            if (std::sscanf(line.c_str(), "x11 waits: %llu replies, %llu round trips", &replies,
                            &trips) == 2) {
                waits_ = Waits{replies, trips};
            }
            log_.append(partial, 0, end + 1);
            partial.erase(0, end + 1);
        }
        // What is old enough never names a reason to skip.
        if (log_.size() > 65536) {
            log_.erase(0, log_.size() - 4096);
        }
    }
    ::close(fd);
}

std::optional<VeskInstance::Waits> VeskInstance::waits() {
    std::lock_guard lock(mutex_);
    return waits_;
}

std::optional<Clock::time_point> VeskInstance::showLoggedAfter(Clock::time_point start) {
    std::optional<Clock::time_point> found;
    test::waitUntil(
        [&] {
            std::lock_guard lock(mutex_);
            // Stamps before start are dropped for good, so later calls must not ask for an earlier
            // start. The one found stays, and asking again with the same start gives it again. The
            // lock is held only during a look, so the reader can add stamps in between.
            std::erase_if(shows_, [&](Clock::time_point t) { return t < start; });
            if (!shows_.empty()) {
                found = shows_.front();
            }
            return found.has_value();
        },
        std::chrono::seconds(1));
    return found;
}

std::string VeskInstance::logTail() {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        text = log_;
    }
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    const std::size_t keep = 300;
    text = text.size() > keep ? "…" + text.substr(text.size() - keep) : text;
    // A line break or a bar would split the row when the text ends up in a Markdown table cell.
    for (char& c : text) {
        if (c == '\n' || c == '|') {
            c = ' ';
        }
    }
    return text.empty() ? "nothing on standard error" : text;
}

} // namespace vesk::bench
