// ScriptChannel: the session-bus service the script inside KWin talks to, on a thread of its
// own so that the main thread and the writer queue may wait for KWin without stalling it.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vesk::kwin {

class ChannelThread;

/// The service's bus name, object path and interface, shared with the script.
inline constexpr const char* bridgeService = "com.halvorin.vesk.KWinBridge";
inline constexpr const char* bridgePath = "/Bridge";
inline constexpr const char* bridgeInterface = "com.halvorin.vesk.KWinBridge";
/// The name the script is loaded under in KWin.
inline constexpr const char* scriptName = "vesk-bridge";

/// The bus name the service takes and the name the script is loaded under; a second channel
/// beside the program's (a benchmark's) takes others, with a script that calls its name.
struct ChannelNames {
    std::string service = bridgeService;
    std::string script = scriptName;
};

/// Owns the service and the script's long poll. Messages arrive on the channel's thread.
class ScriptChannel {
public:
    /// `onMessage` gets every JSON message of the script, in order, on the channel's thread.
    explicit ScriptChannel(std::function<void(const std::string&)> onMessage,
                           ChannelNames names = {});
    ~ScriptChannel();
    ScriptChannel(const ScriptChannel&) = delete;
    ScriptChannel& operator=(const ScriptChannel&) = delete;

    /// Takes the bus name and loads the script from `scriptFile` into KWin (a script of an
    /// earlier instance, whose poll died with it, is unloaded first). False, with `error` set,
    /// when there is no session bus, the name is taken or KWin does not take the script.
    bool open(const std::string& scriptFile, std::string& error);

    /// Hands a JSON array of batches to the script: at once when its poll waits, else with
    /// its next poll. Any thread.
    void send(std::string batches);

private:
    std::unique_ptr<ChannelThread> thread_;
};

} // namespace vesk::kwin
