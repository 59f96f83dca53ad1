// ParkMarks: the windows this program parked, kept in a file of the runtime directory keyed by
// KWin's internalId, so that a later instance (or `vesk --unpark`) finds them after a crash.
#pragma once

#include "model/geometry.h"
#include "platform/kwin/bridge_protocol.h"

#include <filesystem>
#include <map>
#include <string>

namespace vesk::kwin {

/// One parked window.
struct ParkMark {
    /// The frame it had before it was parked, KWin's coordinates: where it goes back.
    Rect frame;
    /// Where it is hidden (off screen) or how.
    Point hiddenAt;
    ParkStyle style = ParkStyle::offScreen;
    /// Where the system asked it to go (global coordinates): where it is listed.
    Point corner;
    friend bool operator==(const ParkMark&, const ParkMark&) = default;
};

using ParkMarkMap = std::map<std::string, ParkMark>;

/// The file: read whole, written whole (atomically, user-only).
class ParkMarks {
public:
    explicit ParkMarks(std::filesystem::path file)
        : file_(std::move(file)) {}

    /// $XDG_RUNTIME_DIR/vesk/kwin-parked.json; empty without a runtime directory.
    static std::filesystem::path standardPath();

    /// The marks; empty when the file is missing or unreadable.
    ParkMarkMap read() const;
    /// Replaces the file; false when it could not be written. An empty map removes it.
    bool write(const ParkMarkMap& marks) const;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

} // namespace vesk::kwin
