// KWinBackend: every service the KWin session gives, built and started together, handed out as
// the seam's Platform (with the toolkit's dispatch, log, defaults and UI) and InputServices.
#pragma once

#include "platform/input_services.h"
#include "platform/kwin/kwin_input.h"
#include "platform/kwin/kwin_screens.h"
#include "platform/kwin/kwin_window_system.h"
#include "platform/kwin/kwin_workspace.h"
#include "platform/platform.h"

#include <memory>
#include <optional>
#include <string>

namespace vesk::kwin {

/// No scroll events reach a Wayland client from other windows and KWin passes none on: the
/// modifier scroll's tap hears nothing. It exists all the same, since the engine starts once a
/// tap does.
class SilentScrollTap final : public ScrollTap {
public:
    void enable(bool on) override { enabled_ = on; }
    bool isEnabled() const override { return enabled_; }

private:
    bool enabled_ = true;
};
class NoScrollTaps final : public EventTaps {
public:
    std::unique_ptr<ScrollTap> createScrollTap(ScrollTapHandler) override {
        return std::make_unique<SilentScrollTap>();
    }
};

/// No contact frames: the three-finger swipe stays off.
class NoMultitouch final : public Multitouch {
public:
    std::optional<std::vector<TouchDevice>> createDeviceList() override { return std::nullopt; }
    void registerContactFrameCallback(TouchDevice, ContactFrameCallback) override {}
    void start(TouchDevice, std::int32_t) override {}
    void stop(TouchDevice) override {}
};

/// No actuator, no performer: ticks do nothing.
class NoActuators final : public Actuators {
public:
    std::unique_ptr<Actuator> openDefault() override { return nullptr; }
};
class NoHaptics final : public HapticPerformer {
public:
    void perform(HapticPattern, HapticPerformanceTime) override {}
};

struct KWinBackendOptions {
    KWinOptions windows;
    /// Where the Meta tap is bound; absent leaves Meta alone (no grab mode from the keyboard).
    std::optional<ModifierTapFiles> taps;
    InputNames input;

    /// Everything in its standard place; absent without a runtime directory.
    static std::optional<KWinBackendOptions> standard();
};

class KWinBackend {
public:
    /// Loads the script, waits for its first report (within `timeout` seconds), registers
    /// with the shortcut service and binds the Meta tap. Null, with error saying why, when
    /// KWin does not answer or an instance already runs on this session.
    static std::unique_ptr<KWinBackend> open(Dispatch& dispatch, KWinBackendOptions options,
                                             double timeout, std::string& error);

    /// The seam's platform: the services here with the toolkit's.
    Platform platform(Dispatch& dispatch, Log& log, Defaults& defaults, UI& ui);
    InputServices input();

    KWinWindowSystem& windows() { return windows_; }
    KWinWorkspace& workspace() { return *workspace_; }
    KWinInput& keys() { return keys_; }

private:
    KWinBackend(Dispatch& dispatch, KWinBackendOptions options);

    KWinWindowSystem windows_;
    KWinSpaces spaces_;
    KWinScreens screens_;
    std::optional<KWinWorkspace> workspace_;
    KWinInput keys_;
    NoScrollTaps taps_;
    NoMultitouch multitouch_;
    NoActuators actuators_;
    NoHaptics haptics_;
};

} // namespace vesk::kwin
