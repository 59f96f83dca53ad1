// One instance per user and display: the runtime directory, the lock, the command socket and
// the hand-off of a URL to the running instance.
#include "linux/socket_peers.h"
#include "linux/x_session.h"
#include "platform/linux/instance/display_key.h"
#include "platform/linux/instance/hand_off.h"
#include "platform/linux/instance/instance_lock.h"
#include "platform/linux/instance/runtime_directory.h"
#include "platform/linux/instance/url_socket.h"
#include "support/temp_directory.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk::instance {
namespace {

using namespace std::chrono_literals;

mode_t modeOf(const std::filesystem::path& path) {
    struct stat facts {};
    EXPECT_EQ(::lstat(path.c_str(), &facts), 0) << path;
    return facts.st_mode & 07777;
}

TEST(DisplayKey, OneDisplayHasOneKeyAndDifferentDisplaysDiffer) {
    const struct {
        const char* display;
        const char* key;
    } cases[] = {
        {":0", "display-0"},
        {":0.0", "display-0"},
        {"unix:0", "display-0"},
        {":1", "display-1"},
        {":12.3", "display-12"},
        {"localhost:10.0", "display-localhost-10"},
        {"/tmp/launch-x/org.x:0", "display-_tmp_launch-x_org.x-0"},
        {"", ""},
        {"0", ""},
        {":", ""},
        {":x", ""},
        {":1x", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displayKey(c.display), c.key) << c.display;
    }
}

TEST(DisplayKey, AWaylandSocketHasAKeyApartFromEveryXDisplay) {
    EXPECT_EQ(waylandKey("wayland-0"), "wayland-wayland-0");
    EXPECT_EQ(waylandKey("/run/user/1000/wayland-1"), "wayland-_run_user_1000_wayland-1");
    EXPECT_NE(waylandKey("wayland-0"), waylandKey("wayland-1"));
    EXPECT_EQ(waylandKey(""), "");
}

class RuntimeDirectoryTest : public ::testing::Test {
protected:
    std::filesystem::path tmp() const { return scratch.path(); }
    TempDirectory scratch;
    const uid_t me = ::getuid();
};

TEST_F(RuntimeDirectoryTest, LivesUnderTheXdgRuntimeDirectoryAndIsMadeUserOnly) {
    const auto xdg = tmp() / "run";
    std::filesystem::create_directory(xdg);
    const auto found = runtimeDirectory(xdg.c_str(), me, tmp());
    ASSERT_TRUE(found.usable()) << found.problem;
    EXPECT_FALSE(found.fallback);
    EXPECT_EQ(found.path, (xdg / "vesk").string());
    EXPECT_EQ(modeOf(found.path), 0700u);
    // Found again as it is.
    EXPECT_EQ(runtimeDirectory(xdg.c_str(), me, tmp()).path, found.path);
}

TEST_F(RuntimeDirectoryTest, FallsBackToAUserOnlyDirectoryUnderTmp) {
    const std::string missing = (tmp() / "gone").string();
    for (const char* xdg :
         {static_cast<const char*>(nullptr), "", "relative/dir", missing.c_str()}) {
        const auto found = runtimeDirectory(xdg, me, tmp());
        ASSERT_TRUE(found.usable()) << (xdg ? xdg : "unset") << ": " << found.problem;
        EXPECT_TRUE(found.fallback);
        const auto base = tmp() / ("vesk-" + std::to_string(me));
        EXPECT_EQ(found.base, base.string());
        EXPECT_EQ(found.path, (base / "vesk").string());
        EXPECT_EQ(modeOf(base), 0700u);
        EXPECT_EQ(modeOf(found.path), 0700u);
    }
}

TEST_F(RuntimeDirectoryTest, RefusesADirectoryThatIsNotOursOrNotUserOnly) {
    const auto base = tmp() / ("vesk-" + std::to_string(me));
    const auto target = tmp() / "elsewhere";
    std::filesystem::create_directory(target);
    ::chmod(target.c_str(), 0700);
    const struct {
        const char* name;
        std::function<void()> plant;
        uid_t uid;
        const char* problem;
    } cases[] = {
        {"open to others",
         [&] {
             ::mkdir(base.c_str(), 0755);
             ::chmod(base.c_str(), 0755);
         },
         me, "has mode 0755, not 0700"},
        {"group-readable vesk",
         [&] {
             ::mkdir(base.c_str(), 0700);
             ::mkdir((base / "vesk").c_str(), 0750);
             ::chmod((base / "vesk").c_str(), 0750);
         },
         me, "has mode 0750, not 0700"},
        {"another user's", [&] { ::mkdir(base.c_str(), 0700); }, me + 1, "belongs to user"},
        {"a symbolic link", [&] { std::filesystem::create_directory_symlink(target, base); }, me,
         "is not a directory"},
        {"a file",
         [&] {
             std::FILE* f = std::fopen(base.c_str(), "w");
             std::fclose(f);
         },
         me, "is not a directory"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(base);
        c.plant();
        const auto found = runtimeDirectory(nullptr, c.uid, tmp());
        EXPECT_FALSE(found.usable()) << c.name;
        EXPECT_NE(found.problem.find(c.problem), std::string::npos)
            << c.name << ": " << found.problem;
    }
    EXPECT_FALSE(std::filesystem::exists(target / "vesk")) << "nothing made through the link";
}

TEST_F(RuntimeDirectoryTest, TheLockIsHeldUntilReleasedAndDiesWithItsProcess) {
    const std::string path = (tmp() / "display-0.lock").string();
    {
        auto first = InstanceLock::tryAcquire(path);
        ASSERT_TRUE(first);
        EXPECT_FALSE(InstanceLock::tryAcquire(path)) << "held";
        InstanceLock moved = std::move(*first);
        first.reset();
        EXPECT_FALSE(InstanceLock::tryAcquire(path)) << "a move keeps it";
    }
    EXPECT_TRUE(InstanceLock::tryAcquire(path)) << "released";

    // A process that takes it and is killed leaves nothing stale.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        auto held = InstanceLock::tryAcquire(path);
        const char byte = held ? 1 : 0;
        [[maybe_unused]] auto n = ::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 1);
    EXPECT_FALSE(InstanceLock::tryAcquire(path)) << "held by the child";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(InstanceLock::tryAcquire(path)) << "gone with its process";
    ::close(ready[0]);
    ::close(ready[1]);
}

/// The lines a listener delivered, waited for with a deadline.
class Received {
public:
    UrlListener::Handler handler() {
        return [this](std::string line) {
            std::lock_guard guard(lock_);
            lines_.push_back(std::move(line));
            arrivals_.push_back(std::chrono::steady_clock::now());
            changed_.notify_all();
        };
    }
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, timeout, [&] { return lines_.size() >= count; });
    }
    std::vector<std::string> lines() {
        std::lock_guard guard(lock_);
        return lines_;
    }
    /// When the last line came, if any did.
    std::optional<std::chrono::steady_clock::time_point> lastArrival() {
        std::lock_guard guard(lock_);
        if (arrivals_.empty()) {
            return std::nullopt;
        }
        return arrivals_.back();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::vector<std::chrono::steady_clock::time_point> arrivals_;
};

/// A raw client: connects and writes bytes as they are, so that tests can misbehave.
int connectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Whether the server closed fd within the timeout.
bool closedByPeer(int fd, std::chrono::milliseconds timeout = 5s) {
    pollfd p{fd, POLLIN, 0};
    char byte;
    // A close with unread data arrives as a reset.
    return ::poll(&p, 1, static_cast<int>(timeout.count())) == 1 && ::recv(fd, &byte, 1, 0) <= 0;
}

class UrlSocketTest : public RuntimeDirectoryTest {
protected:
    void SetUp() override {
        socket = (tmp() / "display-0.socket").string();
        listener = UrlListener::listen(socket, me, received.handler());
        ASSERT_NE(listener, nullptr);
    }
    std::string socket;
    Received received;
    std::unique_ptr<UrlListener> listener;
};

TEST_F(UrlSocketTest, LinesArriveInOrderAndTheSocketIsUserOnly) {
    EXPECT_EQ(modeOf(socket) & 0777, 0600u);
    for (const char* url : {"vesk://next", "vesk://merge", "vesk://settings/x?y#z"}) {
        EXPECT_TRUE(sendUrl(socket, url)) << url;
    }
    ASSERT_TRUE(received.waitFor(3));
    EXPECT_EQ(received.lines(),
              (std::vector<std::string>{"vesk://next", "vesk://merge", "vesk://settings/x?y#z"}));
}

TEST_F(UrlSocketTest, ALineIsHandedOnBeforeItsSenderIsLetGo) {
    // A slow hand-on (the main queue of a busy instance) still has the line when the sender
    // returns: the connection closes after the handler, not before it.
    listener.reset();
    auto handler = received.handler();
    const auto slow = UrlListener::listen(socket, me, [&handler](std::string line) {
        std::this_thread::sleep_for(50ms);
        handler(std::move(line));
    });
    ASSERT_NE(slow, nullptr);
    std::vector<std::string> sent;
    for (const char* url : {"vesk://next", "vesk://prev"}) {
        EXPECT_TRUE(sendUrl(socket, url)) << url;
        sent.emplace_back(url);
        EXPECT_EQ(received.lines(), sent);
    }
}

TEST_F(UrlSocketTest, LongLinesLineBreaksSilentAndStalledClientsAreDropped) {
    // Never sent: longer than a line, or more than one line.
    EXPECT_FALSE(sendUrl(socket, std::string(maxUrlLine, 'a')));
    EXPECT_FALSE(sendUrl(socket, "vesk://next\nvesk://prev"));
    EXPECT_FALSE(sendUrl(socket, ""));

    // A raw client that sends more than a line without a break is cut off, unread beyond.
    const int flood = connectTo(socket);
    ASSERT_GE(flood, 0);
    const std::string big(maxUrlLine + 100, 'b');
    ASSERT_EQ(::send(flood, big.data(), big.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(big.size()));
    EXPECT_TRUE(closedByPeer(flood));
    ::close(flood);

    // The longest line that fits is taken; a client that closes without a break is too; a
    // client that holds its connection open and silent is closed after the line timeout,
    // without keeping others waiting.
    const int silent = connectTo(socket);
    ASSERT_GE(silent, 0);
    const std::string longest = "vesk://" + std::string(maxUrlLine - 8, 'c');
    EXPECT_TRUE(sendUrl(socket, longest));
    const int unterminated = connectTo(socket);
    ASSERT_EQ(::send(unterminated, "vesk://prev", 11, MSG_NOSIGNAL), 11);
    ::shutdown(unterminated, SHUT_WR);
    EXPECT_TRUE(closedByPeer(unterminated));
    ::close(unterminated);
    ASSERT_TRUE(received.waitFor(2));
    EXPECT_EQ(received.lines(), (std::vector<std::string>{longest, "vesk://prev"}));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(closedByPeer(silent, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::duration<double>(UrlListener::lineTimeout + 1));
    ::close(silent);
    EXPECT_EQ(received.lines().size(), 2u);
}

TEST_F(UrlSocketTest, NoIdleSlowOrReopeningPeerHoldsUpALine) {
    listener.reset();
    for (const test::PeerCase& c : test::peerCases(UrlListener::maxConnections)) {
        SCOPED_TRACE(c.peers);
        Received got;
        const auto fresh = UrlListener::listen(socket, me, got.handler());
        ASSERT_NE(fresh, nullptr);
        const test::Crowd crowd(socket, c);
        EXPECT_EQ(crowd.refused(), 0u);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(sendUrl(socket, "vesk://next"));
        ASSERT_TRUE(got.waitFor(1));
        const auto delay = *got.lastArrival() - start;
        EXPECT_LT(delay, 100ms);
        EXPECT_EQ(got.lines(), std::vector<std::string>{"vesk://next"});
        std::cout << c.peers << ": the line came after "
                  << std::chrono::duration<double, std::milli>(delay).count() << " ms\n";
    }
}

TEST_F(UrlSocketTest, AtMostATableOfConnectionsStaysOpenTheOldestGoesFirst) {
    const test::IdlePeers first(socket, UrlListener::maxConnections - 1);
    ASSERT_EQ(first.refused(), 0u);
    // Taken after every connection before it was accepted.
    EXPECT_TRUE(sendUrl(socket, "vesk://next"));
    ASSERT_TRUE(received.waitFor(1));
    // The first fills the table; each one after it closes the oldest.
    const test::IdlePeers more(socket, 3);
    const auto& held = first.connections();
    EXPECT_TRUE(test::waitUntil([&] {
        return test::IdlePeers::closedByListener(held[0]) &&
               test::IdlePeers::closedByListener(held[1]);
    }));
    for (std::size_t i = 2; i < held.size(); ++i) {
        EXPECT_FALSE(test::IdlePeers::closedByListener(held[i])) << i;
    }
    for (int fd : more.connections()) {
        EXPECT_FALSE(test::IdlePeers::closedByListener(fd));
    }
}

TEST_F(UrlSocketTest, ABurstOfAThousandSendersIsTakenWhole) {
    constexpr std::size_t senders = 1000;
    const std::size_t refused = test::burst(socket, senders, "vesk://next");
    std::cout << refused << " of " << senders << " refused\n";
    EXPECT_EQ(refused, 0u);
    EXPECT_TRUE(received.waitFor(senders - refused, 20s));
    EXPECT_EQ(received.lines().size(), senders - refused);
}

TEST_F(UrlSocketTest, AnotherUsersConnectionIsClosedUnread) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    // The directory and socket are opened to everyone for this test only, so that the peer
    // check is what stands between the other user and the instance. The child reaches the socket
    // from inside its directory: the directories above it need not let the other user pass (a
    // chroot's root made by mktemp is root's only).
    ::chmod(tmp().c_str(), 0755);
    ::chmod(socket.c_str(), 0777);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(tmp().c_str()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(3);
        }
        const int fd = connectTo(std::filesystem::path(socket).filename());
        if (fd < 0) {
            ::_exit(4);
        }
        [[maybe_unused]] auto sent = ::send(fd, "vesk://pause\n", 13, MSG_NOSIGNAL);
        ::_exit(closedByPeer(fd) ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no chdir or setuid, 4: no connection, 5: not closed";
    // Our own line still goes through, and is the only one.
    EXPECT_TRUE(sendUrl(socket, "vesk://resume"));
    ASSERT_TRUE(received.waitFor(1));
    EXPECT_EQ(received.lines(), (std::vector<std::string>{"vesk://resume"}));
}

TEST_F(UrlSocketTest, AStaleSocketIsReplacedAndRemovedWithItsListener) {
    listener.reset();
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_FALSE(sendUrl(socket, "vesk://next")) << "nobody listens";
    // A socket file left by a killed instance: connections are refused until it is replaced.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, socket.c_str(), sizeof a.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::close(fd);
    }
    EXPECT_FALSE(sendUrl(socket, "vesk://next"));
    listener = UrlListener::listen(socket, me, received.handler());
    ASSERT_NE(listener, nullptr);
    EXPECT_TRUE(sendUrl(socket, "vesk://next"));
    EXPECT_TRUE(received.waitFor(1));
}

TEST_F(RuntimeDirectoryTest, AUrlGoesToTheInstanceOrMakesThisProcessTheInstance) {
    const auto files = instancePaths(tmp().string(), "display-0");
    EXPECT_EQ(files.lock, (tmp() / "display-0.lock").string());
    EXPECT_EQ(files.socket, (tmp() / "display-0.socket").string());
    int pauses = 0;
    const auto count = [&] { ++pauses; };

    // Nobody runs: this process takes the lock at once.
    {
        auto result = handOff(files, "vesk://next", 16, count);
        EXPECT_FALSE(result.handedOver);
        ASSERT_TRUE(result.lock);
        EXPECT_EQ(pauses, 0);

        // While it holds the lock without listening, another hand-off waits and gives up.
        auto waiting = handOff(files, "vesk://next", 16, count);
        EXPECT_FALSE(waiting.handedOver);
        EXPECT_FALSE(waiting.lock);
        EXPECT_EQ(pauses, 15);

        // It starts listening during the wait: the URL is handed over.
        Received received;
        std::unique_ptr<UrlListener> listener;
        pauses = 0;
        auto late = handOff(files, "vesk://prev", 16, [&] {
            if (++pauses == 3) {
                listener = UrlListener::listen(files.socket, me, received.handler());
            }
        });
        EXPECT_TRUE(late.handedOver);
        EXPECT_EQ(pauses, 3);
        ASSERT_TRUE(received.waitFor(1));
        EXPECT_EQ(received.lines(), (std::vector<std::string>{"vesk://prev"}));
    }
    // The instance is gone (its socket removed, its lock released): the next takes over.
    EXPECT_TRUE(handOff(files, "vesk://next", 16, count).lock);
}

} // namespace
} // namespace vesk::instance
