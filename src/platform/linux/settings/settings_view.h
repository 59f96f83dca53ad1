// SettingsView: the settings panel's content in Qt Widgets, drawn from a SettingsModel.
#pragma once

#include "platform/linux/settings/app_entry.h"
#include "settings/settings_model.h"

#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;

namespace vesk::qt {

/// The view of the settings panel: header, notices, the five sections and the footer, 372
/// points wide, on a rounded background of the window colour. With a maximum height the
/// content scrolls vertically inside it. Every control sets its model field, calls the model's
/// action and publishes; whenever the model publishes, the content is built again at the next
/// turn of the loop (after a slider drag ends, so that the slider is not pulled away from
/// under the pointer). `quit` asks the application to terminate. The model must outlive the
/// view.
class SettingsView final : public QWidget {
public:
    static constexpr int width = 372;

    /// `runningIcon` gives the application tiles the icons of running applications.
    SettingsView(SettingsModel& model, std::optional<double> maxHeight, std::function<void()> quit,
                 RunningIcon runningIcon = {}, QWidget* parent = nullptr);
    ~SettingsView() override;

    /// The size the view wants: 372 wide, as high as its content (or the maximum height).
    QSize sizeHint() const override;
    /// Builds the content from the model now.
    void rebuild();
    /// The scroll area while the view scrolls; null otherwise.
    QScrollArea* scrollArea() const { return scroll_; }
    /// The content's widget (the vertical stack).
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildContent();
    void changed();
    /// Runs a control's change: the field, the action, then publish.
    void apply(const std::function<void()>& change);

    SettingsModel& model_;
    std::optional<double> maxHeight_;
    std::function<void()> quit_;
    RunningIcon runningIcon_;
    Subscription observing_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    bool pending_ = false;
    bool sliding_ = false;
};

} // namespace vesk::qt
