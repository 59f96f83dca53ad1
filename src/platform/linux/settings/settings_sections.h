// The parts of the settings view, each built from the model as it stands.
#pragma once

#include "platform/linux/settings/app_entry.h"
#include "settings/settings_model.h"

#include <QWidget>
#include <functional>

namespace vesk::qt::settingsview {

/// What every part needs: the model, the way a control applies a change (set the field, call
/// the action, publish), slider drags beginning and ending, the quit request, and a widget
/// whose palette gives the colours.
struct Parts {
    SettingsModel& model;
    std::function<void(const std::function<void()>&)> apply;
    std::function<void(bool)> sliding;
    std::function<void()> quit;
    const QWidget& palette;
    /// Running applications' icons for the application tiles; may be empty.
    const RunningIcon& runningIcon;
};

QWidget* header(const Parts& parts);
QWidget* permissionNotice(const Parts& parts);
QWidget* updateNotice(const Parts& parts);
/// A titled, rounded group box around content.
QWidget* section(const Parts& parts, const QString& title, QWidget* content);
QWidget* gestureSection(const Parts& parts);
QWidget* spacingSection(const Parts& parts);
QWidget* commandSection(const Parts& parts);
QWidget* excludedSection(const Parts& parts);
QWidget* updateSection(const Parts& parts);
QWidget* footer(const Parts& parts);

} // namespace vesk::qt::settingsview
