// The script's messages read without trusting them, and the table they feed.
#include "platform/kwin/bridge_protocol.h"
#include "platform/kwin/window_table.h"

#include <gtest/gtest.h>

namespace vesk::kwin {
namespace {

using Kind = WindowEvent::Kind;

// One desktop seen from the script: {b} is active and has s 1 against 0 for {a}, so the tests
// expect it in front. It carries maxH alone, which counts as maximized. {c} belongs to desktop 2
// while desktop 1 is current.
const char* hello = R"([{"t":"hello","api":5,"active":"{b}","desktop":"1","all":["1","2"],
    "screens":[{"name":"","f":[0,0,1440,900],"area":[0,0,1440,860]}],
    "windows":[{"id":"{a}","pid":11,"app":"org.one","title":"One","f":[10,20,300,200],"s":0},
               {"id":"{b}","pid":12,"cls":"two","title":"Two","f":[40,50,300,200],"s":1,
                "maxH":true},
               {"id":"{c}","pid":13,"app":"org.three","f":[0,0,10,10],"d":["2"]}]}])";

TEST(BridgeProtocol, MalformedMessagesAndEntriesAreLeftOut) {
    struct Case {
        const char* json;
        std::size_t events;
    };
    // Damage is contained at two levels. Text that is not an array of messages gives no events at
    // all, while a bad entry inside an array is dropped alone: of the four entries in the row with
    // the unknown type, only the removal is left, hence 1.
    const Case cases[] = {
        {"", 0},
        {"not json", 0},
        {R"({"t":"removed","id":"{a}"})", 0}, // not an array
        {R"([{"t":"frame","id":"{a}","f":[1,2,3]}])", 0},
        {R"([{"t":"frame","id":"{a}","f":[1,2,"3",4]}])", 0},
        {R"([{"t":"frame","f":[1,2,3,4]}])", 0},
        {R"([{"t":"added","w":{"id":"","f":[0,0,1,1]}}])", 0},
        {R"([{"t":"ack"}])", 0},
        {R"([{"t":"unknown"},{"t":"removed","id":"{a}"},7,null])", 1},
        {R"([{"t":"title","id":"{a}","title":5}])", 1}, // a title that is no text is empty
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeEvents(c.json).size(), c.events) << c.json;
    }
    auto ack = decodeEvents(R"([{"t":"ack","seq":7,"r":[{"ok":true,"f":[1,2,3,4]},"x",{}]}])");
    ASSERT_EQ(ack.size(), 1U);
    EXPECT_EQ(ack[0].seq, 7U);
    // An entry that is no object still takes its place as a failed result. Were "x" dropped, the
    // third result would move to index 1 and be read as the answer to another op.
    ASSERT_EQ(ack[0].results.size(), 3U);
    EXPECT_TRUE(ack[0].results[0].ok);
    EXPECT_EQ(ack[0].results[0].frame, Rect(1, 2, 3, 4));
    EXPECT_FALSE(ack[0].results[1].ok);
}

TEST(BridgeProtocol, BatchesCarryInvalidTextWithoutThrowing) {
    ScriptOp op;
    op.kind = ScriptOp::Kind::place;
    // The bytes ff and fe occur in no valid UTF-8 text, so a strict JSON writer would throw on
    // this id.
    op.id = "{\xff\xfe}";
    op.frame = Rect(1, 2, 3, 4);
    const std::string json = encodeBatches({{3, {op}}});
    // Only the sequence number and the op name are checked; what becomes of the invalid bytes is
    // left open.
    EXPECT_NE(json.find("\"seq\":3"), std::string::npos);
    EXPECT_NE(json.find("\"o\":\"place\""), std::string::npos);
}

TEST(WindowTable, HelloDescribesTheDesktopAndTheSnapshotKeepsToIt) {
    WindowTable table;
    std::vector<WindowEvent> out;
    for (const ScriptEvent& e : decodeEvents(hello)) {
        table.apply(e, out);
    }
    EXPECT_TRUE(out.empty()); // the first hello is the starting state, no news
    ASSERT_TRUE(table.described());
    EXPECT_EQ(table.desktops(), (std::vector<std::string>{"1", "2"}));
    const auto shown = table.snapshot();
    ASSERT_EQ(shown.size(), 2U);      // {c} is on desktop 2
    EXPECT_EQ(shown[0].title, "Two"); // front to back
    EXPECT_EQ(shown[0].appId, "two"); // the class when there is no desktop file
    EXPECT_TRUE(shown[0].states.maximized);
    // The hello names {b} as active, which is also the front window of the snapshot.
    EXPECT_EQ(table.active(), shown[0].id);
}

TEST(WindowTable, NumbersOutliveAReloadedScriptAndAreNeverReused) {
    WindowTable table;
    std::vector<WindowEvent> out;
    for (const ScriptEvent& e : decodeEvents(hello)) {
        table.apply(e, out);
    }
    // The numbers are copied out now because {b} and {c} are no longer in the table after the next
    // hello.
    const WindowNumber a = table.find(std::string("{a}"))->number;
    const WindowNumber b = table.find(std::string("{b}"))->number;
    const WindowNumber c = table.find(std::string("{c}"))->number;
    // The script again ({b} and {c} gone, {d} new): the difference is reported.
    for (const ScriptEvent& e : decodeEvents(
             R"([{"t":"hello","windows":[{"id":"{a}","f":[10,20,300,200]},
                                         {"id":"{d}","pid":14,"f":[0,0,5,5]}]}])")) {
        table.apply(e, out);
    }
    EXPECT_EQ(table.find(std::string("{a}"))->number, a);
    const WindowNumber d = table.find(std::string("{d}"))->number;
    EXPECT_NE(d, b);
    // {a} stands at the same frame and gives no event. The closed events still carry pids 12 and
    // 13, which the second hello does not mention, so they come from the records of the first.
    EXPECT_EQ(out, (std::vector<WindowEvent>{
                       {Kind::appeared, d, 14}, {Kind::closed, b, 12}, {Kind::closed, c, 13}}));
    // A new window never gets a number given before.
    out.clear();
    // The closest case for reuse: {d} is removed just before {e} needs a number, in the same
    // message.
    for (const ScriptEvent& e : decodeEvents(
             R"([{"t":"removed","id":"{d}"},{"t":"added","w":{"id":"{e}","f":[0,0,1,1]}}])")) {
        table.apply(e, out);
    }
    const WindowNumber e = table.find(std::string("{e}"))->number;
    EXPECT_NE(e, d);
    EXPECT_NE(e, b);
}

TEST(WindowTable, ActivationBeforeTheWindowIsReportedWaitsForIt) {
    WindowTable table;
    std::vector<WindowEvent> out;
    for (const ScriptEvent& e : decodeEvents(hello)) {
        table.apply(e, out);
    }
    // The first activation names no window and gives no event. The second names {new} before it
    // was added, so it is held back; passed on at once, it would speak of a window without a
    // number.
    for (const ScriptEvent& e : decodeEvents(
             R"([{"t":"activated"},{"t":"activated","id":"{new}"},
                 {"t":"added","w":{"id":"{new}","pid":20,"f":[0,0,100,100]}}])")) {
        table.apply(e, out);
    }
    const WindowNumber fresh = table.find(std::string("{new}"))->number;
    EXPECT_EQ(table.active(), fresh);
    EXPECT_EQ(
        out, (std::vector<WindowEvent>{{Kind::appeared, fresh, 20}, {Kind::activated, fresh, 20}}));
}

TEST(WindowTable, ParkedWindowMovedAwayByOthersIsNoLongerParked) {
    WindowTable table;
    std::vector<WindowEvent> out;
    for (const ScriptEvent& e : decodeEvents(hello)) {
        table.apply(e, out);
    }
    // Sets by hand what a park leaves in the record: the corner the window is listed at, and the
    // place far off screen where KWin really holds it.
    WindowRecord* a = table.find(std::string("{a}"));
    a->parked = true;
    a->parkCorner = {1439, 899};
    a->hiddenAt = {-5300, -5200};
    for (const ScriptEvent& e :
         decodeEvents(R"([{"t":"frame","id":"{a}","f":[-5300,-5200,300,200]}])")) {
        table.apply(e, out);
    }
    // The reported origin equals hiddenAt, so the window counts as parked, and its frame is
    // described at the corner with its real size of 300 by 200.
    EXPECT_TRUE(table.describe(*a).parked);
    EXPECT_EQ(table.describe(*a).frame, Rect(1439, 899, 300, 200));
    // KWin pulled it back on screen (outputs changed, or the user moved it).
    for (const ScriptEvent& e : decodeEvents(R"([{"t":"frame","id":"{a}","f":[0,0,300,200]}])")) {
        table.apply(e, out);
    }
    // The origin 0, 0 is not hiddenAt, which ends the park, and the reported frame is shown as it
    // is.
    EXPECT_FALSE(table.describe(*a).parked);
    EXPECT_EQ(table.describe(*a).frame, Rect(0, 0, 300, 200));
}

} // namespace
} // namespace vesk::kwin
