// A window's facts from its properties: any replies in; each fact is bounded and comes from its
// own property, a fact not asked for stays empty, and decoding is a function of the replies.
#include "fuzz_check.h"
#include "platform/linux/x11/window_decode.h"
#include "x11_input.h"

#include <algorithm>

namespace {

using namespace vesk::x11;
using vesk::fuzz::isCleanUtf8;
using vesk::fuzz::require;

// Distinct small numbers, so that the input can name them.
Atoms fuzzAtoms() {
    Atoms a;
    // Numbers follow the order of the list: the fourteen window types get 100 to 113 and the five
    // states 114 to 118. The type check in the fuzz target relies on this, so a new type belongs
    // before the states and moves that bound.
    xcb_atom_t next = 100;
    for (xcb_atom_t* atom :
         {&a.netWmWindowTypeNormal, &a.netWmWindowTypeDialog, &a.netWmWindowTypeDock,
          &a.netWmWindowTypeDesktop, &a.netWmWindowTypeUtility, &a.netWmWindowTypeToolbar,
          &a.netWmWindowTypeMenu, &a.netWmWindowTypeSplash, &a.netWmWindowTypeNotification,
          &a.netWmWindowTypeTooltip, &a.netWmWindowTypePopupMenu, &a.netWmWindowTypeDropdownMenu,
          &a.netWmWindowTypeCombo, &a.netWmWindowTypeDnd, &a.netWmStateModal, &a.netWmStateAbove,
          &a.netWmStateFullscreen, &a.netWmStateHidden, &a.netWmStateSticky}) {
        *atom = next++;
    }
    // The value is 300, outside the run above, so it is never mistaken for a type or a state.
    a.utf8String = vesk::fuzz::utf8Atom;
    return a;
}

// Compares member by member; a fact added to WindowFacts must be added here too, or the checks
// that use this pass over it.
bool sameFacts(const WindowFacts& x, const WindowFacts& y) {
    return x.type == y.type && x.transientFor == y.transientFor && x.state == y.state &&
           x.desktop == y.desktop && x.extents == y.extents && x.opacity == y.opacity &&
           x.pid == y.pid && x.className == y.className && x.title == y.title && x.icon == y.icon &&
           x.iconHints == y.iconHints;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Atoms atoms = fuzzAtoms();
    FuzzedDataProvider in(data, size);
    // The whole 32-bit mask comes from the input, so any mix of facts is tried, unused bits
    // included.
    const auto facts = in.ConsumeIntegral<std::uint32_t>();
    const bool knownPid = in.ConsumeBool();
    WindowProperties p;
    for (auto* property : {&p.type, &p.transient, &p.state, &p.wmState, &p.desktop, &p.extents,
                           &p.opacity, &p.netPid, &p.wmClass, &p.netName, &p.wmName, &p.hints}) {
        *property = vesk::fuzz::consumeProperty(in, 48);
    }
    // Drawn last because it may take all the bytes that are left; the twelve before it are limited
    // to 48 each so that they cannot starve it.
    p.icon = vesk::fuzz::consumeProperty(in, in.remaining_bytes());

    WindowFacts f;
    if (knownPid) {
        f.pid = 42;
    }
    decodeWindowProperties(p, facts, atoms, f);

    WindowFacts none;
    // Starts from the pid f ended with, so a pid decoded in the first pass is already present in
    // the second and has to come out the same. The other facts start empty.
    none.pid = f.pid;
    decodeWindowProperties(p, facts, atoms, none);
    require(sameFacts(f, none), "decoding twice gives the same facts");

    WindowFacts untouched;
    // A mask of 0 asks for nothing, so even well-formed properties must leave the facts as they
    // were built.
    decodeWindowProperties(p, 0, atoms, untouched);
    require(sameFacts(untouched, WindowFacts{}), "no fact asked for, none decoded");

    if (knownPid) {
        require(f.pid == 42, "the X-Resource pid is kept over the claimed one");
    } else if (f.pid) {
        require((facts & factPid) && *f.pid > 0, "a claimed pid is asked for and positive");
    }
    if (f.type) {
        require((facts & factType) && p.type && p.type->format == 32,
                "a type comes from a format-32 type list");
        const auto listed = items32(*p.type);
        // At least one listed atom must lie in 100 to 113, the numbers fuzzAtoms gave to the
        // window types; 114 is already a state.
        require(std::any_of(listed.begin(), listed.end(),
                            [](std::uint32_t atom) { return atom >= 100 && atom < 114; }),
                "a type is one the list names");
    }
    if (f.transientFor) {
        require(p.transient && p.transient->type == XCB_ATOM_WINDOW, "transient-for is a WINDOW");
    }
    if (f.title) {
        require((facts & factTitle) && isCleanUtf8(*f.title), "a title is clean and bounded");
    }
    if (f.className) {
        require((facts & factClass) && !f.className->empty() && isCleanUtf8(*f.className),
                "a class is clean, bounded and not empty");
    }
    if (f.extents) {
        require((facts & factExtents) && f.extents->left <= maxFrameExtent &&
                    f.extents->right <= maxFrameExtent && f.extents->top <= maxFrameExtent &&
                    f.extents->bottom <= maxFrameExtent,
                "frame extents are sane");
    }
    if (f.icon) {
        // The product is formed in size_t, not in the narrower type a width may have, so a large
        // icon cannot wrap round to a matching count.
        require((facts & factIcon) &&
                    f.icon->pixels.size() == std::size_t{f.icon->width} * f.icon->height,
                "an icon holds exactly its pixels");
    }
    return 0;
}
