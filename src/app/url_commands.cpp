// Running the command of a URL event.
#include "app/app_delegate.h"
#include "app/url_command.h"

namespace vesk {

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
    if (const auto* command = std::get_if<CardCommand>(&found->command)) {
        run(*command);
        return;
    }
    switch (std::get<UrlCommand::Own>(found->command)) {
    case UrlCommand::Own::next:
        controller.run(DeckCommand::next);
        return;
    case UrlCommand::Own::prev:
        controller.run(DeckCommand::previous);
        return;
    case UrlCommand::Own::pause:
        controller.setPaused(true);
        return;
    case UrlCommand::Own::resume:
        controller.setPaused(false);
        return;
    case UrlCommand::Own::settings:
        togglePanel();
        return;
    }
}

} // namespace vesk
