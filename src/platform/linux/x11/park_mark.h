// ParkMark: the property on a parked client window that holds the frame it returns to.
#pragma once

#include "model/geometry.h"
#include "platform/linux/x11/atoms.h"
#include "platform/linux/x11/connection.h"
#include "platform/linux/x11/property.h"

#include <optional>
#include <vector>

namespace vesk::x11 {

/// _VESK_PARKED_FRAME, type INTEGER, format 32: x, y, width, height of the outer frame in
/// root coordinates. It outlives the program that set it, so that windows a killed instance
/// left out of sight can still be brought back (unpark.h). A placement leaves it in place (a
/// deletion would notify the window manager at every switch): a mark counts only for a window
/// on the root's parked list, or for every marked window where that list is absent (marks
/// left by a version without it).
namespace parkmark {

/// The frame a mark holds; absent for anything but four values with a sane size (the property
/// can be set by any client).
std::optional<Rect> frameFrom(const std::optional<Property>& property);

/// The values that frameFrom reads back as frame (rounded to whole pixels).
std::vector<std::uint32_t> valuesOf(const Rect& frame);

void set(Connection& connection, const Atoms& atoms, xcb_window_t window, const Rect& frame);
/// Removing a mark that is not there changes nothing and notifies nobody.
void clear(Connection& connection, const Atoms& atoms, xcb_window_t window);

/// Sends a read of the mark; collect it with read().
xcb_get_property_cookie_t ask(Connection& connection, const Atoms& atoms, xcb_window_t window);
/// The mark's frame; absent without a mark, for a window that is gone, or after the deadline.
std::optional<Rect> read(Connection& connection, xcb_get_property_cookie_t cookie,
                         Deadline deadline);

} // namespace parkmark

/// _VESK_PARKED_WINDOWS, type WINDOW, format 32, on the root: the windows left parked, written
/// with the parks and placements that change it (one property change per switch).
namespace parkedlist {

void set(Connection& connection, const Atoms& atoms, const std::vector<xcb_window_t>& windows);
xcb_get_property_cookie_t ask(Connection& connection, const Atoms& atoms);
/// The listed windows; absent without a list (or one of another type), for no answer before
/// the deadline too.
std::optional<std::vector<xcb_window_t>> read(Connection& connection,
                                              xcb_get_property_cookie_t cookie, Deadline deadline);

} // namespace parkedlist

/// Whether window, with mark, was left parked: marked, and on the list where there is one.
bool countsAsParked(xcb_window_t window, const std::optional<Rect>& mark,
                    const std::optional<std::vector<xcb_window_t>>& listed);

/// The largest frame side a mark may hold.
inline constexpr double maxMarkedSide = 32767;

/// Puts frame inside area: as large as it fits, moved in by the least amount.
Rect clampedInto(const Rect& frame, const Rect& area);

} // namespace vesk::x11
