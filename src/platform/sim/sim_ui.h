// SimUI: the windowing services of the simulated desktop: panels, appearance, symbols, text.
#pragma once

#include "platform/dispatch.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_panel.h"
#include "platform/ui.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk::sim {

/// Records every panel made (see SimPanel) and answers the other UI queries deterministically.
/// Must outlive the panels it makes.
class SimUI : public UI {
public:
    /// Symbol images have ids from this value on, apart from application icons.
    static constexpr std::uint64_t firstSymbolId = 1'000'000;

    SimUI(SimDesktop& desktop, Dispatch& dispatch);

    std::unique_ptr<Panel> makePanel() override;
    /// Light until the test says otherwise.
    Appearance appearance() override { return appearance_; }
    /// The same image for the same name and description; every name is known.
    std::optional<Image> symbol(std::string_view name,
                                std::string_view accessibilityDescription) override;
    /// A fixed metric: 4 points of padding plus 0.6 × fontSize per character (UTF-8 code point)
    /// wide, fontSize + 4 high, whatever the weight.
    Size textSize(std::string_view text, double fontSize, FontWeight weight) override;

    // Test side.

    void setAppearance(Appearance appearance) { appearance_ = appearance; }
    /// Every living panel, in creation order.
    std::vector<SimPanel*> panels() const;
    /// The ordered-in panels, front to back (higher level first, then the last ordered front).
    std::vector<SimPanel*> onScreen() const;
    /// The simulated panel behind a seam panel made here.
    static SimPanel& sim(Panel& panel);
    /// The symbol name an image was made for; none for other images.
    std::optional<std::string> symbolName(Image image) const;
    /// The accessibility description given with the symbol.
    std::optional<std::string> symbolDescription(Image image) const;

private:
    friend class SimPanel;
    void remove(SimPanel* panel);
    std::uint64_t nextFrontStamp() { return ++frontStamps_; }
    void movePointer(Point screenPoint) { desktop_.setPointer(screenPoint); }

    SimDesktop& desktop_;
    Dispatch& dispatch_;
    Appearance appearance_ = Appearance::light;
    std::vector<SimPanel*> panels_;
    std::uint64_t serials_ = 0;
    std::uint64_t frontStamps_ = 0;
    struct Symbol {
        std::string name;
        std::string description;
    };
    std::map<std::uint64_t, Symbol> symbols_;
};

} // namespace vesk::sim
