// Real key presses into KWin for the tests, through org_kde_kwin_fake_input (KWin offers it only
// to a program whose desktop entry asks for it; the session writes one for this binary).
// Arguments, in order: "+N" presses the key of evdev code N, "-N" releases it, "@DX,DY" moves
// the pointer by DX, DY.
#include "fake-input-client-protocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wayland-client.h>

namespace {

org_kde_kwin_fake_input* fakeInput = nullptr;

void announced(void*, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}

void withdrawn(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener{announced, withdrawn};

} // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "kwin_fake_input: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (fakeInput == nullptr) {
        std::fprintf(stderr, "kwin_fake_input: the compositor offers no fake input (version 4)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "vesk tests", "key presses for the tests");
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        if (step.size() > 1 && step[0] == '@' && step.find(',') != std::string::npos) {
            const double dx = std::strtod(step.c_str() + 1, nullptr);
            const double dy = std::strtod(step.c_str() + step.find(',') + 1, nullptr);
            org_kde_kwin_fake_input_pointer_motion(fakeInput, wl_fixed_from_double(dx),
                                                   wl_fixed_from_double(dy));
            wl_display_roundtrip(display);
            continue;
        }
        if (step.size() < 2 || (step[0] != '+' && step[0] != '-')) {
            std::fprintf(stderr, "kwin_fake_input: %s is not +CODE, -CODE or @DX,DY\n", argv[i]);
            return 2;
        }
        const auto code = static_cast<std::uint32_t>(std::strtoul(step.c_str() + 1, nullptr, 10));
        org_kde_kwin_fake_input_keyboard_key(fakeInput, code,
                                             step[0] == '+' ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                            : WL_KEYBOARD_KEY_STATE_RELEASED);
        wl_display_roundtrip(display);
    }
    org_kde_kwin_fake_input_destroy(fakeInput);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
