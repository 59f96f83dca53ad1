// The user unit through systemctl: status, enable, disable, start, stop, is-active, and the
// unit's own process.
#include "platform/linux/shell/systemd_service_manager.h"

#include "platform/linux/instance/display_key.h"
#include "platform/linux/shell/posix_child_processes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

namespace vesk {

namespace {

// Turns each request about a labelled unit into a systemctl child process and reads the answer
// from its exit status and output. Status, enable and the unit calls first pass through refusal,
// which compares the manager's display with this instance's, so a refused call runs no command on
// the unit. Enabling writes the environment file before it enables the unit, and status later
// reads that file back to tell whose display an enabled unit serves. startedByManager runs no
// child and looks only at environment variables and its own pid.
std::string unitOf(std::string_view label) {
    return std::string(label) + ".service";
}

// Without a line break find gives npos, so the whole text comes back; an empty text gives an empty
// string, which callers test for.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

/// The value of NAME=value among lines; none when absent.
std::optional<std::string> lineValue(const std::string& lines, const std::string& name) {
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        // Searching back from position 0 can match only at the start of the line: for DISPLAY,
        // "WAYLAND_DISPLAY=wayland-0" is passed over and "DISPLAY=:0" gives ":0". The first match
        // wins.
        if (line.rfind(name + "=", 0) == 0) {
            return line.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

} // namespace

SystemdServiceManager::SystemdServiceManager(Options options)
    : options_(std::move(options)) {}

std::string SystemdServiceManager::standardEnvironmentFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An unset, empty or relative XDG_CONFIG_HOME falls back to HOME; without HOME either, the
    // path starts at "/.config".
    const std::string base = config != nullptr && config[0] == '/'
                                 ? std::string(config)
                                 : std::string(home != nullptr ? home : "") + "/.config";
    return base + "/vesk/agent.env";
}

std::optional<std::string> SystemdServiceManager::refusal() {
    const auto shown = runChild(options_.systemctl, {"--user", "show-environment"});
    if (!shown) {
        return options_.systemctl + " cannot be run";
    }
    if (shown->status != 0) {
        const std::string why = firstLine(shown->err);
        return why.empty() ? "no user service manager answers" : why;
    }
    const auto managed = lineValue(shown->out, "DISPLAY");
    const std::string ours = instance::displayKey(options_.display);
    // An empty key of our own refuses as well, since two displays that both gave an empty key
    // would otherwise compare equal.
    if (!managed || instance::displayKey(*managed) != ours || ours.empty()) {
        return "the user service manager runs the session of display " +
               (managed ? *managed : std::string("(none)")) + ", not " + options_.display;
    }
    return std::nullopt;
}

std::optional<std::string> SystemdServiceManager::environmentFileDisplay() const {
    std::ifstream in(options_.environmentFile);
    // A file that cannot be opened leaves the text empty, so it reads the same as one without a
    // DISPLAY line.
    std::stringstream text;
    text << in.rdbuf();
    return lineValue(text.str(), "DISPLAY");
}

bool SystemdServiceManager::writeEnvironmentFile() const {
    const std::filesystem::path path(options_.environmentFile);
    std::error_code ignored;
    // The error is not looked at here: if the directory is still missing, opening the temporary
    // file fails and the flush below reports it.
    std::filesystem::create_directories(path.parent_path(), ignored);
    // The temporary file sits in the target's directory, so the rename stays on one file system
    // and replaces the old file in one step; a reader finds the old text or the new, not half of
    // it.
    const std::string temporary = options_.environmentFile + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "# The X display the Vesk user unit manages; written when the agent is registered.\n"
            << "DISPLAY=" << options_.display << "\n";
        // Flushing brings out write errors while they can still be returned, and also fails if the
        // open did. The enclosing block closes the stream before the rename.
        if (!out.flush()) {
            return false;
        }
    }
    return std::rename(temporary.c_str(), options_.environmentFile.c_str()) == 0;
}

AgentStatus SystemdServiceManager::status(std::string_view label) {
    if (refusal()) {
        return AgentStatus::notFound;
    }
    // The exit status is left aside because is-enabled also exits nonzero for a disabled unit; the
    // printed word decides.
    const auto state = runChild(options_.systemctl, {"--user", "is-enabled", unitOf(label)});
    if (!state) {
        return AgentStatus::notFound;
    }
    const std::string word = firstLine(state->out);
    if (word == "enabled") {
        // Enabled for another display is not this instance's agent.
        const auto display = environmentFileDisplay();
        return display && instance::displayKey(*display) == instance::displayKey(options_.display)
                   ? AgentStatus::enabled
                   : AgentStatus::notRegistered;
    }
    if (word.empty() || word == "not-found" ||
        state->err.find("No such file") != std::string::npos) {
        return AgentStatus::notFound;
    }
    return AgentStatus::notRegistered;
}

std::optional<std::string> SystemdServiceManager::enable(std::string_view label) {
    if (auto why = refusal()) {
        return why;
    }
    if (!writeEnvironmentFile()) {
        return "cannot write " + options_.environmentFile;
    }
    const auto enabled = runChild(options_.systemctl, {"--user", "enable", unitOf(label)});
    if (!enabled) {
        return options_.systemctl + " cannot be run";
    }
    if (enabled->status != 0) {
        const std::string why = firstLine(enabled->err);
        return why.empty()
                   ? "systemctl --user enable exited with status " + std::to_string(enabled->status)
                   : why;
    }
    return std::nullopt;
}

bool SystemdServiceManager::unitCall(const char* verb, std::string_view label) {
    if (refusal()) {
        return false;
    }
    const auto ran = runChild(options_.systemctl, {"--user", verb, unitOf(label)});
    // For is-active an exit status of 0 means active, which is how isRunning gets its answer.
    // False can also mean a refusal or a systemctl that did not start.
    return ran && ran->status == 0;
}

bool SystemdServiceManager::disable(std::string_view label) {
    return unitCall("disable", label);
}

bool SystemdServiceManager::start(std::string_view label) {
    return unitCall("start", label);
}

bool SystemdServiceManager::stop(std::string_view label) {
    return unitCall("stop", label);
}

bool SystemdServiceManager::isRunning(std::string_view label) {
    return unitCall("is-active", label);
}

bool SystemdServiceManager::startedByManager(std::string_view label) {
    const char* unit = std::getenv("VESK_UNIT");
    if (unit == nullptr || unit != unitOf(label)) {
        return false;
    }
    const char* started = std::getenv("SYSTEMD_EXEC_PID");
    return started == nullptr || std::string_view(started) == std::to_string(::getpid());
}

} // namespace vesk
