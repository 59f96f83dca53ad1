// Pipelined reads of window facts: every request of a batch is sent before any reply is taken.
#include "platform/linux/x11/window_facts.h"

#include "platform/linux/x11/window_decode.h"

#include <algorithm>

#include <xcb/res.h>

namespace vesk::x11 {

namespace {

// Reads window facts in two phases: send() queues the requests for all windows and flushes once,
// then collect() takes the replies in the same order against a single deadline. The read()
// overloads all end in that pair. Cookies travel between the phases in a FactsRequest together
// with the fact mask, and both phases must test the same mask bits, or a reply would be awaited
// that was never requested. A Collector per window records whether it answered, vanished or timed
// out, while decodeWindowProperties() turns the property replies into values.
constexpr std::uint32_t maxIconItems = 1u << 18; // 1 MiB: a full set of icons up to 256 × 256
// Property lengths are requested in 32-bit units. Adding 4 before dividing always leaves room for
// at least one byte beyond maxTextBytes: a limit of 8 or of 10 bytes would both give 3 items, 12
// bytes.
constexpr std::uint32_t textItems = (maxTextBytes + 4) / 4;
constexpr std::uint32_t maxProtocolItems = 32;

} // namespace

struct FactCookies {
    xcb_get_window_attributes_cookie_t attributes{};
    xcb_get_geometry_cookie_t geometry{};
    xcb_translate_coordinates_cookie_t position{};
    xcb_get_property_cookie_t type{}, transient{}, state{}, wmState{}, desktop{}, extents{},
        opacity{}, netPid{}, wmClass{}, netName{}, wmName{}, icon{}, hints{}, protocols{};
    xcb_res_query_client_ids_cookie_t pid{};
};

namespace {

// Reads from the start of the property without deleting it. Because any type is accepted, a
// property of an unexpected type still arrives with its value, and checking the type is left to
// the decoding.
xcb_get_property_cookie_t property(Connection& c, xcb_window_t w, xcb_atom_t atom,
                                   std::uint32_t items) {
    return xcb_get_property(c.raw(), 0, w, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, items);
}

/// The lowest sequence number among the requests sent for one window.
unsigned int firstSequence(const FactCookies& k) {
    const unsigned int all[] = {k.attributes.sequence, k.geometry.sequence,  k.position.sequence,
                                k.type.sequence,       k.transient.sequence, k.state.sequence,
                                k.wmState.sequence,    k.desktop.sequence,   k.extents.sequence,
                                k.opacity.sequence,    k.netPid.sequence,    k.wmClass.sequence,
                                k.netName.sequence,    k.wmName.sequence,    k.icon.sequence,
                                k.hints.sequence,      k.protocols.sequence, k.pid.sequence};
    unsigned int first = 0;
    for (unsigned int s : all) {
        if (s != 0 && (first == 0 || s < first)) {
            first = s;
        }
    }
    return first;
}

// Collects the replies of one window, noting a vanished window or a missed deadline.
class Collector {
public:
    Collector(Connection& connection, Deadline deadline, WindowFacts& facts)
        : connection_(connection)
        , deadline_(deadline)
        , facts_(facts) {}

    // Every reply goes through here so that its outcome is noted before the value is handed on.
    // The value can be null after an error or a timeout, so callers test it first.
    template <typename T, typename Cookie>
    Owned<T> take(Cookie cookie) {
        auto reply = connection_.wait<T>(cookie, deadline_);
        note(reply.status, reply.errorCode);
        return std::move(reply.value);
    }

    std::optional<Property> property(xcb_get_property_cookie_t cookie) {
        auto reply = take<xcb_get_property_reply_t>(cookie);
        return Property::from(reply.get());
    }

    // Call this after the last take(), since any reply can still change the outcome. One answer is
    // enough unless another reply reports the window gone or late; with an empty fact mask nothing
    // answers and exists stays false.
    void finish() { facts_.exists = answered_ && !vanished_ && !facts_.timedOut; }

private:
    void note(WaitStatus status, std::uint8_t code) {
        switch (status) {
        case WaitStatus::ok:
            answered_ = true;
            break;
        case WaitStatus::error:
            // Geometry requests name a drawable and the others a window, so a destroyed window can
            // show up as either error. Any other error still proves that the server answered, and
            // it counts against that one fact only.
            if (code == XCB_WINDOW || code == XCB_DRAWABLE) {
                vanished_ = true;
            } else {
                answered_ = true;
            }
            break;
        // A broken connection is reported like a missed deadline: either way nothing is known
        // about the window, and it must not be taken for destroyed.
        case WaitStatus::timeout:
        case WaitStatus::broken:
            facts_.timedOut = true;
            break;
        }
    }

    Connection& connection_;
    Deadline deadline_;
    WindowFacts& facts_;
    bool answered_ = false;
    bool vanished_ = false;
};

// Returns the first usable pid in the reply. A null reply, an entry without a value, or a pid
// outside 1 to 0x7fffffff gives nothing, which lets the decoder fall back to _NET_WM_PID.
std::optional<ProcessId> clientPid(const xcb_res_query_client_ids_reply_t* reply) {
    if (reply == nullptr) {
        return std::nullopt;
    }
    // The query asks for the local client pid only, so every value the server sends is one.
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem > 0;
         xcb_res_client_id_value_next(&it)) {
        if (xcb_res_client_id_value_value_length(it.data) >= 1) {
            std::uint32_t pid = *xcb_res_client_id_value_value(it.data);
            if (pid > 0 && pid <= 0x7fffffff) {
                return static_cast<ProcessId>(pid);
            }
        }
    }
    return std::nullopt;
}

} // namespace

// These are defaulted here because the header only declares FactCookies, and destroying or moving
// a vector of them needs the complete type. Declaring the moves also rules out copies, so two
// requests cannot hold the same cookies.
FactsRequest::FactsRequest() = default;
FactsRequest::FactsRequest(FactsRequest&&) noexcept = default;
FactsRequest& FactsRequest::operator=(FactsRequest&&) noexcept = default;
FactsRequest::~FactsRequest() = default;

// Only references are kept, so the connection and the atoms must outlive the reader.
FactsReader::FactsReader(Connection& connection, const Atoms& atoms)
    : connection_(connection)
    , atoms_(atoms) {}

WindowFacts FactsReader::read(xcb_window_t window, std::uint32_t facts) {
    return read(window, facts, connection_.deadline());
}

WindowFacts FactsReader::read(xcb_window_t window, std::uint32_t facts, Deadline deadline) {
    // A batch of one window always yields one result, even when the window is gone, so front() is
    // valid.
    return std::move(read(std::vector<xcb_window_t>{window}, facts, deadline).front());
}

std::vector<WindowFacts> FactsReader::read(const std::vector<xcb_window_t>& windows,
                                           std::uint32_t facts) {
    return read(windows, facts, connection_.deadline());
}

std::vector<WindowFacts> FactsReader::read(const std::vector<xcb_window_t>& windows,
                                           std::uint32_t facts, Deadline deadline) {
    FactsRequest request = send(windows, facts);
    return collect(request, deadline);
}

FactsRequest FactsReader::send(const std::vector<xcb_window_t>& windows, std::uint32_t facts) {
    Connection& c = connection_;
    const Atoms& a = atoms_;
    FactsRequest request;
    request.windows_ = windows;
    request.facts_ = facts;
    request.cookies_.resize(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        xcb_window_t w = windows[i];
        FactCookies& k = request.cookies_[i];
        if (facts & factAttributes) {
            k.attributes = xcb_get_window_attributes(c.raw(), w);
        }
        if (facts & factGeometry) {
            k.geometry = xcb_get_geometry(c.raw(), w);
            k.position = xcb_translate_coordinates(c.raw(), w, c.root(), 0, 0);
        }
        if (facts & factType) {
            k.type = property(c, w, a.netWmWindowType, 32);
            k.transient = property(c, w, XCB_ATOM_WM_TRANSIENT_FOR, 1);
        }
        if (facts & factState) {
            k.state = property(c, w, a.netWmState, 32);
            k.wmState = property(c, w, a.wmState, 2);
        }
        if (facts & factDesktop) {
            k.desktop = property(c, w, a.netWmDesktop, 1);
        }
        if (facts & factExtents) {
            k.extents = property(c, w, a.netFrameExtents, 4);
        }
        if (facts & factOpacity) {
            k.opacity = property(c, w, a.netWmWindowOpacity, 1);
        }
        if (facts & factPid) {
            if (c.hasResourceExtension()) {
                xcb_res_client_id_spec_t query{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
                k.pid = xcb_res_query_client_ids(c.raw(), 1, &query);
            }
            k.netPid = property(c, w, a.netWmPid, 1);
        }
        if (facts & factClass) {
            k.wmClass = property(c, w, XCB_ATOM_WM_CLASS, 128);
        }
        if (facts & factTitle) {
            k.netName = property(c, w, a.netWmName, textItems);
            k.wmName = property(c, w, XCB_ATOM_WM_NAME, textItems);
        }
        if (facts & factIcon) {
            k.icon = property(c, w, a.netWmIcon, maxIconItems);
        }
        if (facts & (factIcon | factFocus)) {
            k.hints = property(c, w, XCB_ATOM_WM_HINTS, 9);
        }
        if (facts & factFocus) {
            k.protocols = property(c, w, a.wmProtocols, maxProtocolItems);
        }
    }
    if (!request.cookies_.empty()) {
        request.sentFrom_ = firstSequence(request.cookies_.front());
    }
    c.flush();
    return request;
}

std::vector<WindowFacts> FactsReader::collect(FactsRequest& request, Deadline deadline) {
    Connection& c = connection_;
    const Atoms& a = atoms_;
    const std::uint32_t facts = request.facts_;
    std::vector<WindowFacts> result(request.windows_.size());
    for (std::size_t i = 0; i < request.windows_.size(); ++i) {
        WindowFacts& f = result[i];
        f.id = request.windows_[i];
        FactCookies& k = request.cookies_[i];
        Collector take(c, deadline, f);
        if (facts & factAttributes) {
            if (auto r = take.take<xcb_get_window_attributes_reply_t>(k.attributes)) {
                f.viewable = r->map_state == XCB_MAP_STATE_VIEWABLE;
                f.mapped = r->map_state != XCB_MAP_STATE_UNMAPPED;
                f.overrideRedirect = r->override_redirect != 0;
                f.inputOnly = r->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
            }
        }
        if (facts & factGeometry) {
            auto g = take.take<xcb_get_geometry_reply_t>(k.geometry);
            auto p = take.take<xcb_translate_coordinates_reply_t>(k.position);
            if (g && p) {
                f.borderWidth = g->border_width;
                f.client = Rect(p->dst_x, p->dst_y, g->width, g->height);
            }
        }
        if (facts & factPid) {
            // The X-Resource extension names the process behind the connection; _NET_WM_PID is
            // only what the client claims, so it is the fallback.
            if (c.hasResourceExtension()) {
                auto ids = take.take<xcb_res_query_client_ids_reply_t>(k.pid);
                f.pid = clientPid(ids.get());
            }
        }
        WindowProperties p;
        auto read = [&](std::uint32_t fact, std::optional<Property>& into,
                        xcb_get_property_cookie_t cookie) {
            if (facts & fact) {
                into = take.property(cookie);
            }
        };
        read(factType, p.type, k.type);
        read(factType, p.transient, k.transient);
        read(factState, p.state, k.state);
        read(factState, p.wmState, k.wmState);
        read(factDesktop, p.desktop, k.desktop);
        read(factExtents, p.extents, k.extents);
        read(factOpacity, p.opacity, k.opacity);
        read(factPid, p.netPid, k.netPid);
        read(factClass, p.wmClass, k.wmClass);
        read(factTitle, p.netName, k.netName);
        read(factTitle, p.wmName, k.wmName);
        read(factIcon, p.icon, k.icon);
        read(factIcon | factFocus, p.hints, k.hints);
        read(factFocus, p.protocols, k.protocols);
        decodeWindowProperties(p, facts, a, f);
        take.finish();
    }
    request.cookies_.clear();
    request.windows_.clear();
    return result;
}

} // namespace vesk::x11
