// vesk_test_engine: the engine on the Linux backend in a process of its own, for tests that
// end it the way the program ends (quitting at once after its last flush, or SIGKILL).
//
// Arguments: DISPLAY GROUPS_FILE DEFAULTS_FILE. Prints "ready" once the first card is shown,
// then answers commands on standard input, one line each:
//   cards        "CURRENT W,W;W": the current card's index and each card's windows (hex)
//   pick I       shows card I and waits until the server has its writes: "ok"
//   quit         what quitting does: save, put every window back, flush, then exit at once
#include "engine/controller.h"
#include "platform/linux/linux_platform.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

std::string cards(vesk::Controller& controller) {
    auto found = controller.decks().find(controller.windows().activeSpace());
    if (found == controller.decks().end()) {
        return "none";
    }
    std::ostringstream out;
    out << found->second.current << ' ' << std::hex;
    const char* cardSeparator = "";
    for (const auto& card : found->second.cards) {
        out << cardSeparator;
        const char* separator = "";
        for (auto w : card.windows) {
            out << separator << w;
            separator = ",";
        }
        cardSeparator = ";";
    }
    return out.str();
}

void answer(const std::string& line) {
    std::cout << line << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: vesk_test_engine DISPLAY GROUPS_FILE DEFAULTS_FILE\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    auto backend = vesk::LinuxPlatform::open({argv[1], argv[3]});
    if (!backend) {
        answer("no backend");
        return 1;
    }
    vesk::Controller controller(backend->platform(), vesk::GroupStore(argv[2]));
    controller.start();
    controller.windows().flush();
    answer("ready");

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string buffer;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            std::_Exit(0);
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
        for (auto end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n')) {
            std::istringstream command(buffer.substr(0, end));
            buffer.erase(0, end + 1);
            std::string verb;
            command >> verb;
            if (verb == "cards") {
                answer(cards(controller));
            } else if (verb == "pick") {
                int index = 0;
                command >> index;
                controller.pick(index);
                // The show runs on the next turn of the loop, before this.
                backend->dispatch().async([&controller] {
                    controller.windows().flush();
                    answer("ok");
                });
            } else if (verb == "quit") {
                controller.save();
                controller.restoreAll();
                controller.windows().flush();
                answer("bye");
                std::_Exit(0);
            } else {
                answer("?");
            }
        }
    });
    return application.exec();
}
