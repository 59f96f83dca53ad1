// The self-pipe behind QtSignals.
#include "platform/linux/shell/qt_signals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace vesk {

namespace {

/// The write end the C handler uses; -1 while no QtSignals lives.
std::atomic<int> signalWriteEnd{-1};

void onSignal(int number) {
    const int saved = errno;
    const int fd = signalWriteEnd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(number);
        // A full pipe drops the signal: hundreds are already waiting to be handled.
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = saved;
}

void dispose(int number, void (*disposition)(int)) {
    struct sigaction action {};
    action.sa_handler = disposition;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
}

} // namespace

QtSignals::QtSignals() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
    signalWriteEnd.store(writeEnd_);
}

QtSignals::~QtSignals() {
    for (int number : touched_) {
        dispose(number, SIG_DFL);
    }
    int expected = writeEnd_;
    signalWriteEnd.compare_exchange_strong(expected, -1);
    notifier_.reset();
    if (readEnd_ >= 0) {
        ::close(readEnd_);
        ::close(writeEnd_);
    }
}

void QtSignals::ignore(int signal) {
    ignored_.insert(signal);
    settle(signal);
}

Subscription QtSignals::source(int signal, std::function<void()> handler) {
    const std::uint64_t id = ++nextId_;
    sources_[signal].emplace_back(id, std::make_shared<std::function<void()>>(std::move(handler)));
    settle(signal);
    std::weak_ptr<bool> alive = alive_;
    return Subscription([this, alive, signal, id] {
        if (alive.expired()) {
            return;
        }
        std::erase_if(sources_[signal], [id](const auto& entry) { return entry.first == id; });
        settle(signal);
    });
}

void QtSignals::settle(int signal) {
    touched_.insert(signal);
    const auto it = sources_.find(signal);
    if (it != sources_.end() && !it->second.empty() && writeEnd_ >= 0) {
        dispose(signal, onSignal);
        // A signal held back until it had a handler (the program blocks the ending ones at
        // start) arrives now; one that is only ignored stays held for a source to come.
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    } else {
        // Ignoring a held signal would discard it: it stays held (under the default action,
        // which a held signal never takes) for a source to come.
        sigset_t held;
        ::pthread_sigmask(SIG_SETMASK, nullptr, &held);
        const bool ignore = ignored_.contains(signal) && sigismember(&held, signal) != 1;
        dispose(signal, ignore ? SIG_IGN : SIG_DFL);
    }
}

void QtSignals::drain() {
    std::vector<unsigned char> numbers;
    unsigned char buffer[64];
    ssize_t n;
    while ((n = ::read(readEnd_, buffer, sizeof buffer)) > 0) {
        numbers.insert(numbers.end(), buffer, buffer + n);
    }
    // A handler may end sources, or this object; copies keep the rest safe.
    const std::weak_ptr<bool> alive = alive_;
    for (unsigned char number : numbers) {
        if (alive.expired()) {
            return;
        }
        const auto it = sources_.find(number);
        if (it == sources_.end()) {
            continue;
        }
        const auto handlers = it->second;
        for (const auto& [id, handler] : handlers) {
            if (alive.expired()) {
                return;
            }
            (*handler)();
        }
    }
}

} // namespace vesk
