// The update check: the six-hour rule, the request, decoding off the main queue, the result.
#include "update/updater.h"

#include "update/version_order.h"

namespace vesk {

// Asks the feed over https for the latest release and keeps it when it is newer than the program.
// A check passes the preference and interval gates, notes its start time and hands the request to
// the loader; the completion decodes the reply and queues the result, which is compared and
// announced on the main queue.
std::string Updater::feed() {
    return std::string("https://") + VESK_FEED_HOST + std::string(feedPath);
}

Updater::Updater(Dispatch& dispatch, Defaults& defaults, UrlLoader& loader, ProcessInfo& process)
    : dispatch_(dispatch)
    , defaults_(defaults)
    , loader_(loader)
    , process_(process)
    , self_(std::make_shared<Updater*>(this)) {}

Updater::~Updater() {
    self_.reset();
}

const std::string& Updater::current() {
    if (!current_) {
        current_ = process_.version().value_or("0");
    }
    return *current_;
}

bool Updater::automatic() {
    return defaults_.value("checkUpdates").asBool().value_or(true);
}

void Updater::check(bool now) {
    if (!now) {
        if (!automatic()) {
            return;
        }
        if (lastCheck && dispatch_.date() - *lastCheck < checkInterval) {
            return;
        }
    }
    lastCheck = dispatch_.date();
    // The completion uses only its captures. The weak handle is locked inside the queued block, so
    // a result arriving after the updater is gone is dropped.
    loader_.load(UrlRequest{feed(), requestTimeout, true},
                 [alive = std::weak_ptr<Updater*>(self_),
                  &dispatch = dispatch_](std::optional<std::string> data) {
                     std::optional<Release> release;
                     if (data) {
                         release = Release::decode(*data);
                     }
                     dispatch.async([alive, release = std::move(release)] {
                         if (auto self = alive.lock()) {
                             (*self)->apply(release);
                         }
                     });
                 });
}

void Updater::apply(const std::optional<Release>& release) {
    failed = !release;
    // A failed check leaves an earlier find in place. With 1.9 running, 1.10 is kept and 1.9
    // clears it.
    if (release) {
        available = compareVersions(release->version, current()) > 0 ? release : std::nullopt;
    }
    if (onChange) {
        onChange();
    }
}

} // namespace vesk
