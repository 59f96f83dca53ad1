// The settings view's frame: the content stack, scrolling, redrawing on the model's changes.
#include "platform/linux/settings/settings_view.h"

#include "platform/linux/settings/settings_sections.h"
#include "platform/linux/settings/settings_widgets.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace vesk::qt {

using namespace settingsview;

// Shows the model as a stack of sections and replaces the whole stack when the model changes. A
// control's change runs through apply(), which publishes; the observer calls changed(), and that
// queues one rebuild() for the next turn of the event loop. While a slider is dragged the rebuild
// is skipped, and the end of the drag asks for it again. With a maximum height the stack sits in a
// scroll area of fixed size; otherwise the view's height follows the content.
SettingsView::SettingsView(SettingsModel& model, std::optional<double> maxHeight,
                           std::function<void()> quit, RunningIcon runningIcon, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , maxHeight_(maxHeight)
    , quit_(std::move(quit))
    , runningIcon_(std::move(runningIcon)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (maxHeight_) {
        scroll_ = new QScrollArea;
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Keeping the bar visible keeps the width left for the content the same, whatever its
        // height.
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll_->setWidgetResizable(true);
        // The viewport would otherwise cover the rounded background that paintEvent() draws.
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        layout->addWidget(scroll_);
        setFixedSize(width, std::max(1, static_cast<int>(std::floor(*maxHeight_))));
    } else {
        setFixedWidth(width);
    }
    // The first content is built before observing starts, so changed() cannot run without content.
    rebuild();
    observing_ = model_.observe([this] { changed(); });
}

SettingsView::~SettingsView() = default;

QSize SettingsView::sizeHint() const {
    if (maxHeight_) {
        return {width, std::max(1, static_cast<int>(std::floor(*maxHeight_)))};
    }
    // Wrapped text grows taller as it gets narrower, so the height is asked for at the real width
    // when the layout supports that.
    const int contentHeight = content_->hasHeightForWidth() ? content_->heightForWidth(width)
                                                            : content_->sizeHint().height();
    return {width, contentHeight};
}

void SettingsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 18, 18);
    painter.fillPath(path, palette().color(QPalette::Window));
}

void SettingsView::apply(const std::function<void()>& change) {
    // The change is complete before publish(), so observers read the new values.
    change();
    model_.publish();
}

void SettingsView::changed() {
    // Several publishes in one turn share a single rebuild: the first queues it, the others return
    // here.
    if (pending_) {
        return;
    }
    pending_ = true;
    // Later, not now: the control whose action published is still on the stack.
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuild(), so a publish during the rebuild can queue another one.
        pending_ = false;
        if (!sliding_) {
            rebuild();
        }
    });
}

void SettingsView::rebuild() {
    QWidget* old = content_;
    // The control that has the keys (a slider moved with the arrows) keeps them in the new
    // content: it is found again by its name.
    QString focused;
    // Only focus inside the old content is remembered. A control without an object name yields an
    // empty string and is not looked for afterwards.
    if (QWidget* focus = focusWidget();
        old != nullptr && focus != nullptr && old->isAncestorOf(focus)) {
        focused = focus->objectName();
    }
    content_ = buildContent();
    if (scroll_) {
        // Read before the swap, because setting another widget sends the scroll area back to the
        // top.
        const int position = scroll_->verticalScrollBar()->value();
        content_->setFixedWidth(width - scroll_->verticalScrollBar()->sizeHint().width());
        // setWidget() deletes the widget it replaces at once. Taking the old content out first
        // leaves it alive for the deferred deletion below; on the first build there is nothing to
        // take.
        scroll_->takeWidget();
        scroll_->setWidget(content_);
        scroll_->verticalScrollBar()->setValue(position);
    } else {
        content_->setFixedWidth(width);
        static_cast<QVBoxLayout*>(layout())->addWidget(content_);
        if (old != nullptr) {
            layout()->removeWidget(old);
        }
        // sizeHint() measures content_, so this has to follow the assignment of the new content.
        setFixedHeight(sizeHint().height());
    }
    if (old != nullptr) {
        old->hide();
        // Deletion waits for the event loop, so a handler of an old control that is still running
        // can return first.
        old->deleteLater();
    }
    if (!focused.isEmpty()) {
        if (auto* again = content_->findChild<QWidget*>(focused)) {
            again->setFocus(Qt::OtherFocusReason);
        }
    }
}

QWidget* SettingsView::buildContent() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(12);
    // Parts is a local that refers to the model, this view and runningIcon_. A callback that
    // outlives this call must copy the functions it needs, not keep a reference to parts.
    const Parts parts{model_,
                      [this](const std::function<void()>& change) { apply(change); },
                      [this](bool on) {
                          sliding_ = on;
                          // Publishes during the drag caused no rebuild, so one is requested now
                          // to bring the content up to date.
                          if (!on) {
                              changed();
                          }
                      },
                      quit_,
                      *this,
                      runningIcon_};
    stack->addWidget(header(parts));
    if (model_.needsPermission) {
        stack->addWidget(permissionNotice(parts));
    }
    if (model_.update) {
        stack->addWidget(updateNotice(parts));
    }
    stack->addWidget(section(parts, QStringLiteral("Kart değiştirme"), gestureSection(parts)));
    stack->addWidget(section(parts, QStringLiteral("Boşluklar"), spacingSection(parts)));
    stack->addWidget(section(parts, QStringLiteral("Ekrandaki kart"), commandSection(parts)));
    stack->addWidget(
        section(parts, QStringLiteral("Kartlara alınmayanlar"), excludedSection(parts)));
    stack->addWidget(section(parts, QStringLiteral("Güncellemeler"), updateSection(parts)));
    stack->addWidget(footer(parts));
    return content;
}

} // namespace vesk::qt
