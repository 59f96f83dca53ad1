// The message frame: "i3-ipc", payload length and type (native byte order), then the payload.
#include "i3_ipc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace vesk::bench {

namespace {

constexpr char magic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t runCommand = 0;

// The property is read from the root window of the display's first screen. A failed connection, an
// atom the server does not know and an empty property all end as an absent path, and the
// connection is released on each of these ways out.
std::optional<std::string> socketPath(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    std::optional<std::string> path;
    if (xcb_connection_has_error(c) == 0) {
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char name[] = "I3_SOCKET_PATH";
        // The 1 asks only for an existing atom, so a server where the name was never interned
        // answers XCB_ATOM_NONE. Replies are malloc'ed by xcb and belong to the caller, hence the
        // std::free deleter.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr),
            &std::free);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            // The 1024 counts 32-bit units, so up to 4096 bytes of the path are fetched.
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> value(
                xcb_get_property_reply(
                    c, xcb_get_property(c, 0, root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                    nullptr),
                &std::free);
            if (value && xcb_get_property_value_length(value.get()) > 0) {
                // Property data need not end in a zero byte, so the length is passed along.
                path.emplace(static_cast<const char*>(xcb_get_property_value(value.get())),
                             static_cast<std::size_t>(xcb_get_property_value_length(value.get())));
            }
        }
    }
    xcb_disconnect(c);
    return path;
}

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A stream socket may hand over a reply in pieces, so this reads on until size bytes are in. End
// of file counts as failure, just as an error does.
bool readAll(int fd, char* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, into + done, size - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

I3Ipc::I3Ipc(const std::string& display) {
    auto path = socketPath(display);
    sockaddr_un address{};
    // Refusing a path that fills sun_path keeps at least one zero from the initialised address
    // behind it as the terminator.
    if (!path || path->size() >= sizeof address.sun_path) {
        return;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path->data(), path->size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return;
    }
    // Set only once connected, so ready() is false after every earlier return.
    fd_ = fd;
}

I3Ipc::~I3Ipc() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::optional<std::string> I3Ipc::run(const std::string& command) {
    if (fd_ < 0) {
        return std::nullopt;
    }
    // For "workspace 1" the frame is 6 bytes of magic, length 11, type 0 and the 11 bytes of text:
    // 25 bytes in all.
    std::string message(magic, sizeof magic);
    const auto length = static_cast<std::uint32_t>(command.size());
    message.append(reinterpret_cast<const char*>(&length), sizeof length);
    message.append(reinterpret_cast<const char*>(&runCommand), sizeof runCommand);
    message += command;
    if (!writeAll(fd_, message)) {
        return std::nullopt;
    }
    char header[sizeof magic + 2 * sizeof(std::uint32_t)];
    if (!readAll(fd_, header, sizeof header) || std::memcmp(header, magic, sizeof magic) != 0) {
        return std::nullopt;
    }
    std::uint32_t size = 0;
    // The length sits at offset 6, which is not aligned for a 32-bit read, so it is copied out.
    std::memcpy(&size, header + sizeof magic, sizeof size);
    std::string reply(size, '\0');
    if (!readAll(fd_, reply.data(), reply.size())) {
        return std::nullopt;
    }
    return reply;
}

} // namespace vesk::bench
