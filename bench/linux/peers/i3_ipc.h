// I3Ipc: i3's command socket spoken directly, as a client in the same process would.
#pragma once

#include <optional>
#include <string>

namespace vesk::bench {

class I3Ipc {
public:
    /// Connects to the socket named by the root window's I3_SOCKET_PATH on display.
    explicit I3Ipc(const std::string& display);
    ~I3Ipc();
    I3Ipc(const I3Ipc&) = delete;
    I3Ipc& operator=(const I3Ipc&) = delete;

    bool ready() const { return fd_ >= 0; }
    /// Sends a RUN_COMMAND message and waits for its reply; the reply's JSON, absent when the
    /// socket fails.
    std::optional<std::string> run(const std::string& command);

private:
    int fd_ = -1;
};

} // namespace vesk::bench
