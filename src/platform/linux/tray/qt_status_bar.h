// QtStatusBar: the program's status item as a system tray icon.
#pragma once

#include "platform/log.h"
#include "platform/screens.h"
#include "platform/status_bar.h"

#include <QIcon>
#include <memory>

class QSystemTrayIcon;

namespace vesk::qt {

class QtUi;

/// What the tray icons draw with and where they live: the UI (images, appearance, primary
/// monitor), the screens and the log. All must outlive the bar's items.
struct TrayContext {
    QtUi& ui;
    Screens& screens;
    Log& log;
};

/// One tray icon (QSystemTrayIcon: a StatusNotifierItem where a host is registered on the
/// session bus, an XEmbed icon in the tray otherwise). Needs a QApplication. The icon is drawn
/// in white on a dark appearance and black on a light one, at the usual tray sizes.
class QtStatusItem final : public StatusItem {
public:
    explicit QtStatusItem(TrayContext context);
    ~QtStatusItem() override;
    QtStatusItem(const QtStatusItem&) = delete;
    QtStatusItem& operator=(const QtStatusItem&) = delete;

    /// Always: the icon exists, and shows as soon as a tray host is there.
    bool hasButton() const override { return true; }
    void setImage(const TemplateImage& image) override;
    void setSymbol(Image symbol) override;
    /// The icon's geometry in the tray; absent without a tray host or while the host has not
    /// placed it (a StatusNotifierItem's host never tells).
    std::optional<Rect> buttonFrame() const override;
    /// The visible frame of the screen holding the icon; without a button frame, that of the
    /// primary screen (the panel is then anchored at its top right).
    std::optional<Rect> buttonScreenVisibleFrame() const override;

    /// Backend side: the tray icon and the pixels last shown at `side` pixels.
    QSystemTrayIcon& trayIcon() { return *icon_; }
    QImage pixels(int side) const;

private:
    void show(const QIcon& icon, const std::string& description);

    TrayContext context_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

/// Makes tray icons; says once in the log when no tray host runs, so that the panel is only
/// reached by its URL command.
class QtStatusBar final : public StatusBar {
public:
    explicit QtStatusBar(TrayContext context);

    std::unique_ptr<StatusItem> squareItem() override;

private:
    TrayContext context_;
    bool toldNoTray_ = false;
};

/// The sides, in pixels, at which the icon is drawn for the tray to choose from.
inline constexpr int traySides[] = {16, 22, 24, 32, 48, 64};

} // namespace vesk::qt
