// Main-queue work on Qt's event loop.
#include "platform/linux/qt/qt_dispatch.h"

#include "platform/linux/qt/thread_queue.h"

#include <QMetaObject>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <limits>

namespace vesk::qt {

namespace {

// Rounds up, so a short positive delay such as 0.0002 s becomes 1 ms and never 0, which after()
// treats as a plain queued call.
int milliseconds(double seconds) {
    // Written as a negation so that NaN also gives 0.
    if (!(seconds > 0)) {
        return 0;
    }
    double ms = std::ceil(seconds * 1000.0);
    // Converting a double beyond int's range is undefined, so huge or infinite delays are capped
    // first.
    return ms < std::numeric_limits<int>::max() ? static_cast<int>(ms)
                                                : std::numeric_limits<int>::max();
}

} // namespace

QtDispatch::QtDispatch()
    : context_(std::make_unique<QObject>()) {}

QtDispatch::~QtDispatch() = default;

void QtDispatch::async(std::function<void()> work) {
    QMetaObject::invokeMethod(
        context_.get(),
        [work = std::move(work)] {
            if (work) {
                work();
            }
        },
        Qt::QueuedConnection);
}

WorkItem QtDispatch::after(double delay, std::function<void()> work) {
    WorkItem item = WorkItem::make();
    auto run = [item, work = std::move(work)] {
        // Asked when the call comes due, not when it is scheduled, so an item cancelled in between
        // skips its work.
        if (item.begin()) {
            if (work) {
                work();
            }
            item.finish();
        }
    };
    int ms = milliseconds(delay);
    if (ms == 0) {
        // A zero timer is a queued call: it keeps its place among async work.
        QMetaObject::invokeMethod(context_.get(), std::move(run), Qt::QueuedConnection);
    } else {
        // With context_ as receiver, the call runs on its thread and is dropped if the context is
        // destroyed first.
        QTimer::singleShot(ms, Qt::PreciseTimer, context_.get(), std::move(run));
    }
    return item;
}

WorkItem QtDispatch::every(double interval, std::function<void()> work) {
    WorkItem item = WorkItem::make();
    // Parented to the context, so a timer that is never cancelled is deleted along with it.
    auto* timer = new QTimer(context_.get());
    timer->setTimerType(Qt::PreciseTimer);
    // An interval of 0 would make Qt fire on every turn of the event loop; 1 ms is the floor.
    timer->setInterval(std::max(1, milliseconds(interval)));
    QObject::connect(timer, &QTimer::timeout, timer, [timer, item, work = std::move(work)] {
        // Cancelling does not stop the timer itself; the next timeout notices it. The timer is
        // deleted later because this lambda belongs to its connection and is still running.
        if (item.isCancelled()) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (item.begin()) {
            if (work) {
                work();
            }
            item.finish(true);
        }
    });
    timer->start();
    return item;
}

std::unique_ptr<SerialQueue> QtDispatch::serialQueue(std::string label) {
    return std::make_unique<ThreadQueue>(std::move(label), barrier_);
}

// Seconds on a clock that never goes back; its starting point is arbitrary, so only differences
// between readings mean anything.
double QtDispatch::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Wall-clock seconds, which can jump when the system time is set, so intervals are better measured
// with now().
double QtDispatch::date() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace vesk::qt
