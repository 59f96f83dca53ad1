// The parked-windows file.
#include "platform/kwin/park_marks.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include <sys/stat.h>

namespace vesk::kwin {

namespace {

using Json = nlohmann::json;

// Keeps the parked windows as one JSON object, with a member per window id. Reading is lenient: a
// missing file or text that does not parse gives an empty map, and an entry whose frame, hidden or
// corner has the wrong shape is skipped while the others are kept. Writing replaces everything, so
// a caller that changes one mark has to pass the whole map.
bool numbers(const Json& v, std::size_t count) {
    if (!v.is_array() || v.size() != count) {
        return false;
    }
    for (const Json& n : v) {
        if (!n.is_number()) {
            return false;
        }
    }
    return true;
}

} // namespace

std::filesystem::path ParkMarks::standardPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty variable counts as unset. With the resulting empty path, read finds no marks and
    // write returns false.
    if (runtime == nullptr || *runtime == '\0') {
        return {};
    }
    return std::filesystem::path(runtime) / "vesk" / "kwin-parked.json";
}

ParkMarkMap ParkMarks::read() const {
    ParkMarkMap result;
    std::ifstream in(file_);
    if (!in) {
        return result;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad text yields a discarded value, which is not an object and so ends
    // in the check below.
    const Json parsed = Json::parse(text.str(), nullptr, false);
    if (!parsed.is_object()) {
        return result;
    }
    for (const auto& [id, v] : parsed.items()) {
        // Each contains comes before its lookup, since [] on a const object requires the key to
        // exist, and numbers guards the get<double> calls, which throw on other types.
        if (!v.is_object() || !v.contains("frame") || !numbers(v["frame"], 4) ||
            !v.contains("hidden") || !numbers(v["hidden"], 2) || !v.contains("corner") ||
            !numbers(v["corner"], 2)) {
            continue;
        }
        ParkMark mark;
        const Json& f = v["frame"];
        mark.frame =
            Rect(f[0].get<double>(), f[1].get<double>(), f[2].get<double>(), f[3].get<double>());
        mark.hiddenAt = {v["hidden"][0].get<double>(), v["hidden"][1].get<double>()};
        mark.corner = {v["corner"][0].get<double>(), v["corner"][1].get<double>()};
        mark.style = v.value("minimized", false) ? ParkStyle::minimize : ParkStyle::offScreen;
        result[id] = mark;
    }
    return result;
}

bool ParkMarks::write(const ParkMarkMap& marks) const {
    if (file_.empty()) {
        return false;
    }
    std::error_code error;
    if (marks.empty()) {
        // Removing a file that does not exist sets no error, so clearing twice still succeeds.
        std::filesystem::remove(file_, error);
        return !error;
    }
    if (!std::filesystem::is_directory(file_.parent_path())) {
        std::filesystem::create_directories(file_.parent_path(), error);
        ::chmod(file_.parent_path().c_str(), 0700);
    }
    Json out = Json::object();
    for (const auto& [id, mark] : marks) {
        out[id] = {{"frame", {mark.frame.x, mark.frame.y, mark.frame.width, mark.frame.height}},
                   {"hidden", {mark.hiddenAt.x, mark.hiddenAt.y}},
                   {"corner", {mark.corner.x, mark.corner.y}},
                   {"minimized", mark.style == ParkStyle::minimize}};
    }
    // Written beside and renamed over, so a crash mid-write leaves the old marks whole.
    const std::filesystem::path temporary = file_.string() + ".new";
    {
        std::ofstream file(temporary, std::ios::trunc);
        if (!file) {
            return false;
        }
        // Invalid UTF-8 in an id is replaced instead of making dump throw.
        file << out.dump(-1, ' ', false, Json::error_handler_t::replace);
        // Flushed here so that a failed write, such as on a full disk, is noticed before the
        // rename replaces the old marks.
        if (!file.flush()) {
            return false;
        }
    }
    ::chmod(temporary.c_str(), 0600);
    std::filesystem::rename(temporary, file_, error);
    return !error;
}

} // namespace vesk::kwin
