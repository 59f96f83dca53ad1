// SignalPipe: POSIX signals handled on Qt's main loop instead of inside the handler.
#pragma once

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace vesk::qt {

/// The self-pipe: the signal handler only writes the signal's number to a pipe, and a
/// QSocketNotifier on its other end calls the handler on the main thread at the next turn of
/// the loop, where any work is safe. Signals that arrive together are handled in order, each
/// once per delivery. One pipe serves the whole process; a second one made while the first
/// lives takes the signals over. Main thread only.
class SignalPipe {
public:
    using Handler = std::function<void(int signal)>;

    /// Catches signals (SA_RESTART) until destroyed; null when the pipe cannot be made.
    static std::unique_ptr<SignalPipe> install(const std::vector<int>& signals, Handler handler);
    /// Gives the signals back their default disposition.
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

private:
    SignalPipe(int readEnd, int writeEnd, std::vector<int> signals, Handler handler);
    void drain();

    int readEnd_;
    int writeEnd_;
    std::vector<int> signals_;
    Handler handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vesk::qt
