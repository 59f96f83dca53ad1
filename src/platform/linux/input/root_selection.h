// RootSelection: the XInput 2 events this program selects on the root window.
#pragma once

#include "platform/linux/x11/connection.h"

#include <cstdint>

namespace vesk::x11 {

/// A client has one XInput 2 selection per window and device: selecting replaces what was
/// selected before. The parts that listen on the root (the key monitor, the gesture frames)
/// each add or remove their event types here, and the union is what the server gets.
class RootSelection {
public:
    explicit RootSelection(Connection& connection);
    ~RootSelection();
    RootSelection(const RootSelection&) = delete;
    RootSelection& operator=(const RootSelection&) = delete;

    /// False when the server has no XInput 2 (nothing is ever selected then).
    bool available() const;
    /// Adds (or removes) XInput 2 event types (XCB_INPUT_RAW_KEY_PRESS, ...) for all master
    /// devices, and tells the server at once.
    void select(std::initializer_list<int> eventTypes, bool on);

private:
    void push();

    Connection& connection_;
    std::uint64_t types_ = 0;
};

} // namespace vesk::x11
