#include "vesk_instance.h"

#include "linux/x_session.h"
#include "persistence/group_store.h"
#include "platform/linux/instance/display_key.h"
#include "platform/linux/instance/hand_off.h"
#include "platform/linux/instance/runtime_directory.h"
#include "platform/linux/instance/url_socket.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk::bench {

namespace {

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
                    {"QT_QPA_PLATFORM", "xcb"}};
    GroupStore(GroupStore::urlInHome(home)).save(groups);

    const auto runtime = instance::runtimeDirectory(run.c_str(), ::getuid());
    if (!runtime.usable()) {
        error_ = "no runtime directory: " + runtime.problem;
        return;
    }
    socket_ = instance::instancePaths(runtime.path, instance::displayKey(display)).socket;
    program_ = spawnWith({executable},
                         {environment_, (directory_ / "vesk.log").string(), /*ownGroup=*/true});
    if (program_.pid <= 0) {
        error_ = "'" + executable + "' did not start";
        return;
    }
    const bool listening =
        test::waitUntil([&] { return program_.reap() || std::filesystem::exists(socket_); },
                        std::chrono::seconds(20));
    if (program_.reap()) {
        error_ = "the program ended at start: " + logTail();
    } else if (!listening) {
        error_ = "the program did not listen at " + socket_ + ": " + logTail();
    }
}

VeskInstance::~VeskInstance() {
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
    if (!directory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

bool VeskInstance::send(const std::string& url) const {
    return error_.empty() && instance::sendUrl(socket_, url);
}

std::string VeskInstance::logTail() const {
    std::ifstream file(directory_ / "vesk.log");
    std::string text{std::istreambuf_iterator<char>(file), {}};
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    const std::size_t keep = 300;
    text = text.size() > keep ? "…" + text.substr(text.size() - keep) : text;
    for (char& c : text) {
        if (c == '\n' || c == '|') {
            c = ' ';
        }
    }
    return text.empty() ? "nothing on standard error" : text;
}

} // namespace vesk::bench
