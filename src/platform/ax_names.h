// The platform's own names: accessibility attributes, actions, notifications and status codes,
// window-list keys and options, and the keys of the managed-display-spaces structure.
//
// Every caller and every backend spells these names through this header only.
#pragma once

#include <cstdint>
#include <string_view>

namespace vesk {

/// Result code of an accessibility call (0 success, negative failures).
using AxStatus = std::int32_t;

namespace ax {

// Attributes.
inline constexpr std::string_view windows = "AXWindows";             ///< list of window elements
inline constexpr std::string_view subrole = "AXSubrole";             ///< string
inline constexpr std::string_view title = "AXTitle";                 ///< string
inline constexpr std::string_view position = "AXPosition";           ///< point, top-left origin
inline constexpr std::string_view size = "AXSize";                   ///< size
inline constexpr std::string_view focusedWindow = "AXFocusedWindow"; ///< element
inline constexpr std::string_view main = "AXMain";                   ///< bool, on a window
inline constexpr std::string_view frontmost = "AXFrontmost";         ///< bool, on an application

// Subrole values.
inline constexpr std::string_view standardWindow = "AXStandardWindow";
inline constexpr std::string_view dialog = "AXDialog";
inline constexpr std::string_view floatingWindow = "AXFloatingWindow";
inline constexpr std::string_view sheet = "AXSheet";

// Actions.
inline constexpr std::string_view raise = "AXRaise";

// Notifications.
inline constexpr std::string_view windowCreated = "AXWindowCreated";
inline constexpr std::string_view focusedWindowChanged = "AXFocusedWindowChanged";
inline constexpr std::string_view uiElementDestroyed = "AXUIElementDestroyed";
inline constexpr std::string_view resized = "AXResized";

// Status codes, with the platform's values.
inline constexpr AxStatus success = 0;
inline constexpr AxStatus failure = -25200;
inline constexpr AxStatus illegalArgument = -25201;
inline constexpr AxStatus invalidUIElement = -25202;
inline constexpr AxStatus invalidUIElementObserver = -25203;
inline constexpr AxStatus cannotComplete = -25204; ///< the application did not answer in time
inline constexpr AxStatus attributeUnsupported = -25205;
inline constexpr AxStatus actionUnsupported = -25206;
inline constexpr AxStatus notificationUnsupported = -25207;
inline constexpr AxStatus notImplemented = -25208;
inline constexpr AxStatus notificationAlreadyRegistered = -25209;
inline constexpr AxStatus notificationNotRegistered = -25210;
inline constexpr AxStatus apiDisabled = -25211; ///< the process is not trusted
inline constexpr AxStatus noValue = -25212;

} // namespace ax

namespace windowlist {

// Options of the window-list call.
inline constexpr std::uint32_t optionAll = 0;
inline constexpr std::uint32_t optionOnScreenOnly = 1;
inline constexpr std::uint32_t optionExcludeDesktopElements = 16;
/// The relative window meaning "none".
inline constexpr std::uint32_t nullWindow = 0;

// Keys of a window-list entry.
inline constexpr std::string_view layer = "kCGWindowLayer";   ///< integer, 0 for ordinary windows
inline constexpr std::string_view alpha = "kCGWindowAlpha";   ///< number, optional
inline constexpr std::string_view number = "kCGWindowNumber"; ///< integer window number
inline constexpr std::string_view ownerPID = "kCGWindowOwnerPID";   ///< integer process id
inline constexpr std::string_view bounds = "kCGWindowBounds";       ///< rectangle dictionary
inline constexpr std::string_view name = "kCGWindowName";           ///< string, optional
inline constexpr std::string_view ownerName = "kCGWindowOwnerName"; ///< string, optional

// Keys of a rectangle dictionary (top-left origin).
inline constexpr std::string_view x = "X";
inline constexpr std::string_view y = "Y";
inline constexpr std::string_view width = "Width";
inline constexpr std::string_view height = "Height";

} // namespace windowlist

namespace spaces {

// Keys of the managed-display-spaces structure.
inline constexpr std::string_view displayIdentifier = "Display Identifier"; ///< display UUID string
inline constexpr std::string_view currentSpace = "Current Space";           ///< dictionary
inline constexpr std::string_view spaces = "Spaces";                 ///< list of dictionaries
inline constexpr std::string_view managedSpaceID = "ManagedSpaceID"; ///< integer space id

/// The type of an ordinary desktop space; any other type is not managed.
inline constexpr std::int32_t desktopType = 0;
/// The type the platform gives a full-screen application's space.
inline constexpr std::int32_t fullscreenType = 4;

} // namespace spaces

} // namespace vesk
