// vesk_test_client: an X client that makes one window with whatever properties a test asks for,
// including hostile ones, prints its window id once the window is mapped and then follows
// commands on standard input until it closes.
//
//   vesk_test_client [--geometry WxH+X+Y] [--class INSTANCE,CLASS] [--title TEXT]
//                    [--title-hex HEX] [--title-size BYTES] [--no-wm-name] [--type TYPE]
//                    [--transient] [--modal] [--opacity N] [--extents L,R,T,B]
//                    [--extents-short] [--icon W,H,PIXELS] [--pid N] [--no-pid] [--unmapped]
//                    [--min W,H] [--fullscreen] [--no-input]
//
// --no-input sets WM_HINTS with a false input hint on its windows, as clients that never take
// the focus do (xclock).
// --min W,H asks for a minimum size and keeps it: a resize below it is undone at once, as
// applications with a minimum size do.
// --icon W,H,PIXELS sets one _NET_WM_ICON entry that claims W × H but holds PIXELS pixels.
// Commands: "resize W H", "move X Y", "title TEXT", "unmap", "map", "destroy", "grab" (the
// whole server: no other client is answered until "ungrab"), "ungrab", "hint-icon RRGGBB"
// (WM_HINTS names a new 16 × 16 icon pixmap of that colour), "open [INSTANCE,CLASS]" (a
// second normal window, of the window's class or the one given; the answer is its id), "dialog" (a
// transient dialog of the window; the answer is its id), "quit". Every other answer is "ok".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Turns the command line into X properties on one window, then runs a loop that serves X events
// and text commands side by side. The helpers and main share this one connection, which main must
// open before any helper is called. Requests are sent unchecked, and roundTrip is what makes sure
// the server has handled them before an id or an answer is printed. The properties a window
// manager reads when a window appears are written before the map request; the frame extents come
// after it. The loop ends on quit, on end of input or when the connection breaks.
xcb_connection_t* c = nullptr;

// Waits for the server's reply on each call and creates the atom if it does not exist yet. A
// failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(const char* name) {
    auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    auto* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    xcb_atom_t a = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

// items counts units of format bits, not bytes: four 32-bit values are passed as 4, and data must
// then point to 32-bit words. Any earlier value of the property is replaced.
void set(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, int format, const void* data,
         std::size_t items) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type,
                        static_cast<std::uint8_t>(format), static_cast<std::uint32_t>(items), data);
}

// Reads two digits per byte, so "ff41" gives 255 and 65; an odd last digit is dropped.
std::vector<std::uint8_t> fromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Writes the bytes as they are, with no check that they are valid UTF-8, so --title-hex can put
// broken sequences in the property. Without wmName only _NET_WM_NAME is written.
void setTitle(xcb_window_t w, const std::vector<std::uint8_t>& title, bool wmName) {
    set(w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, title.data(), title.size());
    if (wmName) {
        set(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.data(), title.size());
    }
}

// The input focus itself is of no interest. The server handles a client's requests in order, so
// once this reply is here, the requests sent before it have been processed, and events they caused
// for this client have been sent.
void roundTrip() {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

/// WM_HINTS with the input hint (true unless noInput) and, when given, an icon pixmap.
void setHints(xcb_window_t w, bool noInput, xcb_pixmap_t icon) {
    constexpr std::uint32_t inputHint = 1u << 0, iconPixmapHint = 1u << 2;
    std::uint32_t hints[9] = {};
    // Flags tell the reader which fields count: 1 for the input hint alone, 1 | 4 = 5 with an
    // icon. The input flag stays set even for noInput, since a false hint must be stated and not
    // merely left out.
    hints[0] = inputHint | (icon != XCB_PIXMAP_NONE ? iconPixmapHint : 0u);
    hints[1] = noInput ? 0u : 1u;
    hints[3] = icon;
    set(w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, hints, 9);
}

/// A 16 × 16 pixmap of the screen's depth filled with rgb.
xcb_pixmap_t filledPixmap(xcb_screen_t* screen, std::uint32_t rgb) {
    xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, 16, 16);
    xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &rgb);
    xcb_rectangle_t all{0, 0, 16, 16};
    xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
    // The context was needed for the fill alone. The pixmap has to stay, because WM_HINTS carries
    // just its id.
    xcb_free_gc(c, gc);
    return pixmap;
}

} // namespace

int main(int argc, char** argv) {
    int width = 300, height = 200, x = 50, y = 50;
    std::string instance = "vesktest", klass = "VeskTest";
    std::vector<std::uint8_t> title;
    bool haveTitle = false, wmName = true, transient = false, modal = false, noPid = false;
    bool unmapped = false, extentsShort = false, fullscreen = false, noInput = false;
    std::string type;
    long opacity = -1, pid = -1;
    std::vector<std::uint32_t> extents, icon;
    unsigned minWidth = 0, minHeight = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument and moves i past it, so the loop does not read a value as
        // an option. At the end of the line it gives an empty string.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--geometry") {
            // Parts that do not parse keep their defaults: "400x300" changes the size and leaves
            // the position at 50,50.
            std::sscanf(next().c_str(), "%dx%d+%d+%d", &width, &height, &x, &y);
        } else if (a == "--class") {
            std::string v = next();
            auto comma = v.find(',');
            // "a,B" gives instance a and class B. With no comma the whole text is the instance and
            // the class is empty, which also leaves the default title empty.
            instance = v.substr(0, comma);
            klass = comma == std::string::npos ? "" : v.substr(comma + 1);
        } else if (a == "--title") {
            std::string v = next();
            title.assign(v.begin(), v.end());
            haveTitle = true;
        } else if (a == "--title-hex") {
            title = fromHex(next());
            haveTitle = true;
        } else if (a == "--title-size") {
            title.assign(std::stoul(next()), 'x');
            haveTitle = true;
        } else if (a == "--no-wm-name") {
            wmName = false;
        } else if (a == "--type") {
            type = next();
        } else if (a == "--transient") {
            transient = true;
        } else if (a == "--modal") {
            modal = true;
        } else if (a == "--opacity") {
            opacity = std::stol(next());
        } else if (a == "--extents") {
            std::stringstream in(next());
            // Takes as many numbers as are given, so a test can write a list that is shorter or
            // longer than the usual four.
            for (std::string part; std::getline(in, part, ',');) {
                extents.push_back(static_cast<std::uint32_t>(std::stoul(part)));
            }
        } else if (a == "--extents-short") {
            extentsShort = true;
        } else if (a == "--icon") {
            unsigned w = 0, h = 0, pixels = 0;
            std::sscanf(next().c_str(), "%u,%u,%u", &w, &h, &pixels);
            icon.push_back(w);
            icon.push_back(h);
            // The pixel count is independent of the claimed size: "16,16,4" makes 2 + 4 = 6 words,
            // although 16 × 16 pixels would need 256.
            icon.resize(icon.size() + pixels, 0xff336699u);
        } else if (a == "--pid") {
            pid = std::stol(next());
        } else if (a == "--no-pid") {
            noPid = true;
        } else if (a == "--min") {
            std::sscanf(next().c_str(), "%u,%u", &minWidth, &minHeight);
        } else if (a == "--fullscreen") {
            fullscreen = true;
        } else if (a == "--no-input") {
            noInput = true;
        } else if (a == "--unmapped") {
            unmapped = true;
        }
    }

    c = xcb_connect(nullptr, nullptr);
    // xcb_connect hands back a connection object even when it fails, so the error has to be asked
    // for.
    if (xcb_connection_has_error(c) != 0) {
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t w = xcb_generate_id(c);
    // XCB reads these in ascending order of their mask bits: the background pixel first, then the
    // event mask. The windows made by "open" and "dialog" use the same array.
    std::uint32_t values[] = {screen->white_pixel,
                              XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    // WM_CLASS holds two NUL-terminated strings in a row. The defaults make 8 + 1 + 8 + 1 = 18
    // bytes, and size() counts both NULs.
    std::string wmClass = instance + '\0' + klass + '\0';
    set(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, wmClass.data(), wmClass.size());
    if (!haveTitle) {
        title.assign(klass.begin(), klass.end());
    }
    setTitle(w, title, wmName);
    // Placement the window manager should honour, as xterm -geometry asks.
    std::uint32_t hints[18] = {};
    hints[0] = 1 | 2; // user position and size
    hints[1] = static_cast<std::uint32_t>(x);
    hints[2] = static_cast<std::uint32_t>(y);
    hints[3] = static_cast<std::uint32_t>(width);
    hints[4] = static_cast<std::uint32_t>(height);
    // A minimum turns the flags from 3 into 19. Both the hint and the enforcement in the event
    // loop depend on the width, so a height with width 0 has no effect.
    if (minWidth > 0) {
        hints[0] |= 16; // program minimum size
        hints[5] = minWidth;
        hints[6] = minHeight;
    }
    set(w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, hints, 18);
    if (!noPid) {
        // A negative --pid counts as not given and falls back to the process's own id.
        auto value = static_cast<std::uint32_t>(pid >= 0 ? pid : ::getpid());
        set(w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, &value, 1);
    }
    if (!type.empty()) {
        // The type is upper-cased and appended, so "dialog" becomes _NET_WM_WINDOW_TYPE_DIALOG.
        // Unknown names are interned and set just the same.
        std::string name = "_NET_WM_WINDOW_TYPE_";
        for (char ch : type) {
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        xcb_atom_t t = atom(name.c_str());
        set(w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, &t, 1);
    }
    xcb_window_t owner = XCB_WINDOW_NONE;
    if (transient) {
        // A hidden owner window of the same client, as dialogs of real applications have.
        owner = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        set(w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, &owner, 1);
    }
    std::vector<xcb_atom_t> states;
    if (modal) {
        states.push_back(atom("_NET_WM_STATE_MODAL"));
    }
    if (fullscreen) {
        states.push_back(atom("_NET_WM_STATE_FULLSCREEN"));
    }
    // Written before the map request, which is when a client may set its initial states itself; on
    // a mapped window, changes are asked of the window manager by message.
    if (!states.empty()) {
        set(w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, states.data(), states.size());
    }
    // Zero is a real value, fully transparent, so -1 marks the option as absent.
    if (opacity >= 0) {
        auto value = static_cast<std::uint32_t>(opacity);
        set(w, atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 32, &value, 1);
    }
    if (!icon.empty()) {
        set(w, atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32, icon.data(), icon.size());
    }
    if (noInput) {
        setHints(w, true, XCB_PIXMAP_NONE);
    }
    if (!unmapped) {
        xcb_map_window(c, w);
    }
    // The extents go on after mapping, over whatever a window manager put there.
    roundTrip();
    if (!extents.empty() || extentsShort) {
        // Two values stand where a reader expects four, and they take the place of any --extents
        // list.
        if (extentsShort) {
            extents = {5, 5};
        }
        set(w, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, extents.data(), extents.size());
    }
    // A test may query the window as soon as it reads the id, so the writes above must have
    // reached the server first.
    roundTrip();
    std::printf("0x%x\n", w);
    std::fflush(stdout);

    // Commands and X events are served together, so that a minimum size is kept while the
    // test waits for an answer.
    std::string pending;
    bool open = true;
    int clicks = 0;
    int clickX = 0;
    int clickY = 0;
    while (open) {
        // Empty the queue before poll: a roundTrip may already have read events from the socket
        // into XCB's memory, and poll would not wake for those. Errors from unchecked requests
        // arrive here too, with response type 0, and are just freed.
        while (auto* event = xcb_poll_for_event(c)) {
            // The mask removes the top bit, which marks events sent by another client with
            // SendEvent.
            if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
                auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
                // Windows from "open" and "dialog" select presses as well; these are left out of
                // the count.
                if (e->event == w) {
                    ++clicks;
                    clickX = e->event_x;
                    clickY = e->event_y;
                }
            }
            if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY && minWidth > 0) {
                auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                if (e->window == w && (e->width < minWidth || e->height < minHeight)) {
                    // Each side is raised on its own: with a minimum of 200 × 100, a resize to 150
                    // × 300 becomes 200 × 300. The result meets the minimum, so the notify it
                    // causes does not start another round.
                    std::uint32_t size[2] = {std::max<std::uint32_t>(e->width, minWidth),
                                             std::max<std::uint32_t>(e->height, minHeight)};
                    xcb_configure_window(c, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                         size);
                    // Polling for events does not send queued requests, so without this the
                    // correction could sit in the buffer while poll waits.
                    xcb_flush(c);
                }
            }
            std::free(event);
        }
        // xcb_poll_for_event returns null both for an empty queue and for a broken connection;
        // this tells them apart.
        if (xcb_connection_has_error(c) != 0) {
            break;
        }
        pollfd fds[2] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
        if (::poll(fds, 2, -1) <= 0) {
            continue;
        }
        // Woken by the X socket alone: go back and take the events. POLLHUP counts as input so
        // that a closed pipe reaches read, which returns 0 and ends the loop.
        if ((fds[0].revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        char chunk[512];
        ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n <= 0) {
            break;
        }
        pending.append(chunk, static_cast<std::size_t>(n));
        std::size_t newline;
        // A read may hold several lines or part of one. From "map\nmo" the first command runs and
        // "mo" waits for the next read. Once quit clears open, lines behind it are not run.
        while (open && (newline = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            std::stringstream in(line);
            std::string command;
            in >> command;
            if (command == "resize") {
                std::uint32_t size[2] = {0, 0};
                in >> size[0] >> size[1];
                xcb_configure_window(c, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                     size);
            } else if (command == "move") {
                // Signed, so that a window can be moved to negative coordinates.
                std::int32_t position[2] = {0, 0};
                in >> position[0] >> position[1];
                xcb_configure_window(c, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
            } else if (command == "title") {
                std::string rest;
                // Skips the blanks after the command word and keeps those inside the title.
                std::getline(in >> std::ws, rest);
                setTitle(w, std::vector<std::uint8_t>(rest.begin(), rest.end()), wmName);
            } else if (command == "hint-icon") {
                std::string rgb;
                in >> rgb;
                // The property is replaced as a whole, so the input hint has to be passed again or
                // --no-input would be lost.
                setHints(
                    w, noInput,
                    filledPixmap(screen, static_cast<std::uint32_t>(std::stoul(rgb, nullptr, 16))));
            } else if (command == "unmap") {
                xcb_unmap_window(c, w);
            } else if (command == "map") {
                xcb_map_window(c, w);
            } else if (command == "destroy") {
                xcb_destroy_window(c, w);
            } else if (command == "grab") {
                // The round trip below sends the request, so the grab is in force by the time "ok"
                // is printed.
                xcb_grab_server(c);
            } else if (command == "ungrab") {
                xcb_ungrab_server(c);
            } else if (command == "open") {
                xcb_window_t other = xcb_generate_id(c);
                xcb_create_window(c, XCB_COPY_FROM_PARENT, other, screen->root, 400, 300, 300, 200,
                                  0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                                  XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
                std::string otherClass = wmClass;
                // A name without a comma is ignored, and the new window keeps the first window's
                // class.
                if (std::string names; in >> names && names.find(',') != std::string::npos) {
                    otherClass = names.substr(0, names.find(',')) + '\0' +
                                 names.substr(names.find(',') + 1) + '\0';
                }
                set(other, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, otherClass.data(),
                    otherClass.size());
                // This is the title from the start of the run; the "title" command does not change
                // the variable.
                setTitle(other, title, wmName);
                if (noInput) {
                    setHints(other, true, XCB_PIXMAP_NONE);
                }
                xcb_map_window(c, other);
                roundTrip();
                std::printf("0x%x\n", other);
                std::fflush(stdout);
                // The id is the whole answer, so the shared "ok" below is skipped.
                continue;
            } else if (command == "dialog") {
                xcb_window_t dialog = xcb_generate_id(c);
                xcb_create_window(c, XCB_COPY_FROM_PARENT, dialog, screen->root, 200, 200, 300, 200,
                                  0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                                  XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
                set(dialog, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, wmClass.data(), wmClass.size());
                set(dialog, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, &w, 1);
                // The type and the owner are in place before the map request, so a window manager
                // can treat the window as a dialog from the start.
                xcb_atom_t t = atom("_NET_WM_WINDOW_TYPE_DIALOG");
                set(dialog, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, &t, 1);
                xcb_map_window(c, dialog);
                roundTrip();
                std::printf("0x%x\n", dialog);
                std::fflush(stdout);
                continue;
            } else if (command == "raise") {
                // With no sibling named, this puts the window on top of the whole stack.
                std::uint32_t mode = XCB_STACK_MODE_ABOVE;
                xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
            } else if (command == "clicks") {
                // Presses already read wait in the queue; take them first.
                roundTrip();
                while (auto* event = xcb_poll_for_event(c)) {
                    if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
                        auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
                        if (e->event == w) {
                            ++clicks;
                            clickX = e->event_x;
                            clickY = e->event_y;
                        }
                    }
                    std::free(event);
                }
                // Gives the total since the start and the last press relative to the window's
                // corner, as in "2 15 40"; before any press it is "0 0 0".
                std::printf("%d %d %d\n", clicks, clickX, clickY);
                std::fflush(stdout);
                continue;
            } else if (command == "quit") {
                open = false;
                // Leaves without an answer; the end of the output is the sign that the program is
                // done.
                continue;
            }
            // Unknown commands end up here too and get "ok". The answer means the server has
            // handled the request; a window manager that intercepts it may still act later.
            roundTrip();
            std::printf("ok\n");
            std::fflush(stdout);
        }
    }
    // Closing the connection makes the server destroy the windows and pixmaps made here, so none
    // are freed one by one.
    xcb_disconnect(c);
    return 0;
}
