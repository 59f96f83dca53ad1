// Running the command of a URL event.
#include "app/app_delegate.h"
#include "app/url_command.h"

namespace vesk {

// A missing URL, one without a host and an unknown word each end the call with no effect.
void AppDelegate::handleURL(const std::optional<std::string>& url) {
    if (!url) {
        return;
    }
    const std::optional<std::string> host = urlHost(*url);
    if (!host) {
        return;
    }
    const std::optional<UrlCommand> found = UrlCommand::fromHost(*host);
    if (!found) {
        return;
    }
    // The variant has two alternatives, so once this one is ruled out std::get below cannot throw.
    if (const auto* command = std::get_if<CardCommand>(&found->command)) {
        run(*command);
        return;
    }
    switch (std::get<UrlCommand::Own>(found->command)) {
    case UrlCommand::Own::next:
    case UrlCommand::Own::prev:
        // The deck is brought up to date with the window list first, so that the step counts from
        // the cards as they are now.
        controller.refresh();
        controller.step(std::get<UrlCommand::Own>(found->command) == UrlCommand::Own::next ? 1
                                                                                           : -1);
        return;
    case UrlCommand::Own::pause:
        setPaused(true);
        return;
    case UrlCommand::Own::resume:
        setPaused(false);
        return;
    case UrlCommand::Own::settings:
        togglePanel();
        return;
    }
}

} // namespace vesk
