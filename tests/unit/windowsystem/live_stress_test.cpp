// The writer on a real thread while the main thread places live frames (and now and then an
// ordinary one) as fast as it can: the last frame asked for is always the one that ends up on the
// window, and no older frame is ever written after a newer one.
#include "unit/windowsystem/bridge_fixture.h"

#include <map>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

class LiveStress : public BridgeTest {
protected:
    LiveStress() { sim.dispatch().setRealThreads(true); }
};

Rect liveFrame(int step, double column) {
    const double s = step;
    return {column + s, 50.0 + step % 7, 400.0 + step % 11, 300.0 + step % 5};
}

TEST_F(LiveStress, LastFrameAskedForIsTheOneWritten) {
    const ProcessId pid = launch("com.example.editor");
    const WindowNumber windows[] = {open(pid, {0, 0, 400, 300}), open(pid, {500, 0, 400, 300})};
    const double columns[] = {0, 500};
    server().list().value();
    forgetCalls();

    constexpr int rounds = 200;
    int step = 0;
    for (int round = 0; round < rounds; ++round) {
        // Bursts of different lengths, so the writer is caught at every point of a drain.
        const int burst = 1 + (round * 37) % 97;
        for (int i = 0; i < burst; ++i, ++step) {
            // Now and then an ordinary placement in the middle of the live ones: it must neither
            // overtake the live frames asked for before it nor be overtaken by those after it.
            const bool ordinary = (step % 13) == 5;
            for (int k = 0; k < 2; ++k) {
                server().place(windows[k], liveFrame(step, columns[k]), std::nullopt,
                               {.latestOnly = !ordinary});
            }
        }
        server().flush();
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(sim.desktop().frame(windows[k]), liveFrame(step - 1, columns[k]))
                << "round " << round << ", window " << k;
        }
    }

    // Every write came from the writer, each newer than the one before it.
    std::map<WindowNumber, double> lastX;
    std::size_t positions = 0;
    for (const sim::SimWrite& write : sim.windowSystem().writes()) {
        ASSERT_EQ(write.context, writerLabel);
        ASSERT_EQ(write.kind, sim::SimWrite::Kind::place);
        ++positions;
        const double x = write.frame.x;
        auto [last, first] = lastX.try_emplace(write.window, x);
        if (!first) {
            ASSERT_GT(x, last->second) << "an older frame was written after a newer one";
            last->second = x;
        }
    }
    EXPECT_LE(positions, static_cast<std::size_t>(2 * step));
    RecordProperty("frames_asked", 2 * step);
    RecordProperty("frames_written", static_cast<int>(positions));
}

} // namespace
} // namespace vesk::test
