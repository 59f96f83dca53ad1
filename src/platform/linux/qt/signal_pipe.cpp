// The self-pipe behind SignalPipe.
#include "platform/linux/qt/signal_pipe.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace vesk::qt {

namespace {

/// The write end the handler uses; -1 while no pipe is installed.
std::atomic<int> signalWriteEnd{-1};

// Runs in signal context, where little more than an atomic load and write() is allowed, so it only
// passes the number on. errno is put back because the interrupted code may be about to read it.
void onSignal(int number) {
    const int saved = errno;
    const int fd = signalWriteEnd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        // A full pipe drops the signal: hundreds are already waiting to be handled.
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

std::unique_ptr<SignalPipe> SignalPipe::install(const std::vector<int>& signals, Handler handler) {
    int ends[2];
    // Non-blocking matters at both ends: the handler must not hang on a full pipe, and the read
    // loop in drain() ends once the pipe is empty.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return nullptr;
    }
    return std::unique_ptr<SignalPipe>(
        new SignalPipe(ends[0], ends[1], signals, std::move(handler)));
}

SignalPipe::SignalPipe(int readEnd, int writeEnd, std::vector<int> signals, Handler handler)
    : readEnd_(readEnd)
    , writeEnd_(writeEnd)
    , signals_(std::move(signals))
    , handler_(std::move(handler))
    , notifier_(std::make_unique<QSocketNotifier>(readEnd, QSocketNotifier::Read)) {
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
    // Published before the handlers are installed, so the first signal already finds a pipe.
    signalWriteEnd.store(writeEnd_);
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int number : signals_) {
        ::sigaction(number, &action, nullptr);
    }
}

SignalPipe::~SignalPipe() {
    // Handlers go first, so that later signals do not write to a closed descriptor.
    for (int number : signals_) {
        ::signal(number, SIG_DFL);
    }
    int expected = writeEnd_;
    // Clears the shared descriptor only if it is still this pipe's own.
    signalWriteEnd.compare_exchange_strong(expected, -1);
    // The notifier watches the read end, so it goes before that is closed.
    notifier_.reset();
    ::close(readEnd_);
    ::close(writeEnd_);
}

void SignalPipe::drain() {
    std::vector<unsigned char> numbers;
    unsigned char buffer[64];
    ssize_t n;
    while ((n = ::read(readEnd_, buffer, sizeof buffer)) > 0) {
        numbers.insert(numbers.end(), buffer, buffer + n);
    }
    // A handler may destroy this pipe; nothing of it is touched afterwards.
    const std::weak_ptr<bool> alive = alive_;
    for (unsigned char number : numbers) {
        if (alive.expired()) {
            return;
        }
        // Called through a copy, because destroying the pipe inside the call would destroy
        // handler_ while it runs.
        auto handler = handler_;
        handler(number);
    }
}

} // namespace vesk::qt
