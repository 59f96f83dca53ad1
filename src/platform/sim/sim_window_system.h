// SimWindowSystem: the window system of the simulated desktop, with its window manager's
// behaviour and a record of every transaction.
#pragma once

#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_dispatch.h"
#include "platform/window_system.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesk::sim {

/// One transaction as the window system received and answered it.
struct SimTransaction {
    /// Virtual time it started, on the clock of its context.
    double time = 0;
    /// "main" or the label of the serial queue it was made from.
    std::string context{};
    Transaction asked{};
    TransactionResult answered{};
};

/// One write of a recorded transaction.
struct SimWrite {
    enum class Kind : std::uint8_t { place, focus, park };
    Kind kind = Kind::place;
    WindowNumber window = 0;
    /// A placement: the frame asked for and what of it is written; a park: the corner asked
    /// for as the origin of an empty rectangle.
    Rect frame{};
    bool move = false;
    bool resize = false;
    WriteResult result{};
    double time = 0;
    std::string context{};
};

/// The window system over a SimDesktop, carrying out transactions the way the X11 backend is
/// built to.
///
/// Its numbers map to the desktop's server ids as a backend's do: an entry is made when a
/// window appears and dropped when it closes, so a write to a closed window whose server id a
/// new window got is answered gone. A placement first takes the park mark away and undoes an
/// iconify (a map request, then an activation where the window manager keeps iconified windows
/// mapped; nothing where it keeps placed windows minimized), maximized, full-screen and shaded;
/// its resize honours minimum sizes and increments, its move the window manager's confinement. A
/// park moves the window to the corner asked for; where the window manager kept it on screen it is
/// answered refused or the window is iconified instead (`SimWindowManager::iconifiesKeptParks`). A
/// focus activates the window, or only raises it where the window takes no focus (refused). Every
/// confirmation comes at once but for a window returning from iconified (after the window manager's
/// return delay) and a hung application's resizes and focus (never): `apply` waits for the latest
/// on the calling context's clock, and answers no answer for what the timeout passed. A stalled
/// server answers nothing to anything after the timeout. Events reach subscribers on the main
/// queue.
class SimWindowSystem : public WindowSystem {
public:
    /// The timeout before `setTimeout`.
    static constexpr double defaultTimeout = 6.0;

    SimWindowSystem(SimDesktop& desktop, SimDispatch& dispatch);
    ~SimWindowSystem() override;

    bool isTrusted(bool prompt) override;
    void setTimeout(double seconds) override;
    std::optional<std::vector<WindowInfo>> windows() override;
    std::optional<WindowInfo> window(WindowNumber id) override;
    std::optional<WindowNumber> activeWindow() override;
    Subscription onEvent(std::function<void(const WindowEvent&)> handler) override;
    TransactionResult apply(const Transaction& transaction) override;
    void flush() override;

    /// Takes in a desktop event: the id mapping follows it at once, subscribers get it on the
    /// main queue.
    void deliver(const SimEvent& event);

    // Test side.

    /// Every transaction, in the order applied.
    std::vector<SimTransaction> transactions() const;
    /// The writes of every transaction, each transaction's placements, focus, parks in turn.
    std::vector<SimWrite> writes() const;
    /// Forgets the transactions and flushes recorded so far.
    void clearRecord();
    /// How many times `flush` was called, and from where.
    std::vector<std::string> flushes() const;
    double timeout() const;
    /// Live event subscriptions.
    std::size_t subscriberCount() const;

private:
    struct Registry;
    struct Answer;

    std::optional<std::uint32_t> serverOf(WindowNumber id) const;
    WindowInfo info(const SimDesktopState& state, const SimWindow& window) const;
    using WindowWrite = std::function<Answer(SimDesktopState&, SimWindow&, std::vector<SimEvent>&)>;
    /// Runs write on the live window id names; a window that is gone is answered so.
    Answer onWindow(WindowNumber id, const WindowWrite& write);
    Answer place(const Placement& placement);
    Answer focus(WindowNumber id);
    Answer park(const Park& park);
    std::string noAnswer() const;

    SimDesktop& desktop_;
    SimDispatch& dispatch_;
    std::shared_ptr<Registry> registry_;
    mutable std::mutex mutex_;
    double timeout_ = defaultTimeout;
    /// The numbers of the live windows by server id, and back.
    std::unordered_map<std::uint32_t, WindowNumber> numbers_;
    std::unordered_map<WindowNumber, std::uint32_t> servers_;
    std::vector<SimTransaction> transactions_;
    std::vector<std::string> flushes_;
};

} // namespace vesk::sim
