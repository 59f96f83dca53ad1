// Application icons: held while referenced and bounded after, decoded for drawing within a
// bound, and found for clients that set no _NET_WM_ICON (a WM_HINTS pixmap, the icon theme, a
// generic symbol).
#include "linux/backend_fixture.h"
#include "platform/linux/qt/image_table.h"
#include "platform/linux/qt/theme_icon.h"
#include "platform/linux/settings/running_icon.h"
#include "platform/linux/x11/icon_pixmap.h"
#include "platform/linux/x11/icon_store.h"
#include "platform/linux/x11_ui_desktop.h"

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vesk::test {
namespace {

using x11::IconImage;
using x11::IconStore;

// The product is taken in std::size_t, not in 32 bits. Each distinct argb gives different pixels,
// which is how the tests below get images that are equal or unequal at will.
IconImage filled(std::uint32_t side, std::uint32_t argb) {
    return IconImage{side, side, std::vector<std::uint32_t>(std::size_t{side} * side, argb)};
}

// Adding equal pixels twice yields one handle that has been taken twice, so it needs two releases
// before nothing refers to it.
TEST(IconStoreTest, EqualImagesShareAHandleAndLiveWhileReferenced) {
    IconStore store;
    Image a = store.add(filled(16, 1));
    Image b = store.add(filled(16, 1));
    Image c = store.add(filled(16, 2));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(store.imageCount(), 2u);
    // a and b are the same handle, so these two calls give back both adds; c was added once and is
    // released once.
    store.release(a);
    store.release(a);
    store.release(c);
    // Released, but recent: a scene still showing them can draw them.
    EXPECT_EQ(store.image(a), filled(16, 1));
    EXPECT_EQ(store.image(c), filled(16, 2));
    // Taken again before it was forgotten, it keeps its handle.
    EXPECT_EQ(store.add(filled(16, 2)), c);
}

// Each image is released right after it is added, so the order of release is also the order of
// age. The colours 1 to 100 differ from each other and from the kept image, so no two adds share a
// handle.
TEST(IconStoreTest, ReleasedImagesAreForgottenBeyondTheBoundOldestFirst) {
    IconStore store;
    Image kept = store.add(filled(256, 0xFF000000u));
    std::vector<Image> released;
    for (std::uint32_t i = 1; i <= 100; ++i) { // 100 × 256 KiB, far beyond the bound
        Image image = store.add(filled(256, i));
        store.release(image);
        released.push_back(image);
    }
    // One icon takes 256 * 256 * 4 = 262144 bytes. The kept image is still referenced and counts
    // on top of what released images may hold, hence the limit plus one icon.
    const std::size_t icon = 256 * 256 * 4;
    EXPECT_LE(store.imageBytes(), IconStore::releasedLimit + icon);
    EXPECT_TRUE(store.image(kept)) << "a referenced image is never forgotten";
    EXPECT_FALSE(store.image(released.front()));
    EXPECT_TRUE(store.image(released.back()));
}

// A themed handle stands for a class name instead of pixels: image() gives nothing for it and
// themeClass() gives the name back. The empty class gets a handle too, distinct from the one for
// XTerm.
TEST(IconStoreTest, ThemedHandlesAreOnePerClassAndHoldNoPixels) {
    IconStore store;
    Image xterm = store.themed("XTerm");
    EXPECT_EQ(store.themed("XTerm"), xterm);
    EXPECT_NE(store.themed(""), xterm);
    EXPECT_EQ(store.themeClass(xterm), "XTerm");
    EXPECT_FALSE(store.image(xterm));
    store.release(xterm); // nothing to release
    EXPECT_EQ(store.themeClass(xterm), "XTerm");
}

// The callback stands in for the real decoder and counts its calls, so a cached icon can be told
// from one converted again. Each picture is 256 KiB, 200 of them about 50 MiB, and the bound is
// checked after each one, not just at the end.
TEST(ImageTableTest, ConvertedIconsStayWithinTheBoundAndTheLatestIsKept) {
    ensureApplication();
    int conversions = 0;
    qt::ImageTable table([&](Image image) {
        ++conversions;
        QImage pixels(256, 256, QImage::Format_ARGB32);
        pixels.fill(static_cast<unsigned>(image.id));
        return pixels;
    });
    for (std::uint64_t id = 1; id <= 200; ++id) {
        ASSERT_FALSE(table.pixels(Image{id}).isNull());
        ASSERT_LE(table.decodedBytes(), qt::ImageTable::decodedLimit);
    }
    // Fewer entries than ids requested means that earlier pictures were dropped on the way.
    EXPECT_LT(table.decodedCount(), 200u);
    const int before = conversions;
    table.pixels(Image{200});
    EXPECT_EQ(conversions, before) << "the latest icon is drawn from the cache";
}

// The first four bytes 30 20 10 00 read as the little-endian word 0x00102030, and with full alpha
// become 0xFF102030. The mask byte 0x01 has its lowest bit set, so pixel 0 stays and pixel 1 turns
// into 0, fully transparent.
TEST(PixmapIconTest, PixmapsAndMasksBecomeArgbIcons) {
    // 2 × 1 pixels: depth 24 words (little-endian) and a depth-1 mask showing the first only.
    x11::PixmapImage color{24, 2, 1, 32, 32, false, {0x30, 0x20, 0x10, 0, 0x01, 0x02, 0x03, 0}};
    x11::PixmapImage mask{1, 2, 1, 1, 32, false, {0x01, 0, 0, 0}};
    EXPECT_EQ(x11::iconFromPixmap(color, std::nullopt),
              (IconImage{2, 1, {0xFF102030u, 0xFF030201u}}));
    EXPECT_EQ(x11::iconFromPixmap(color, mask), (IconImage{2, 1, {0xFF102030u, 0}}));
    // A depth-1 pixmap has no colours of its own: a set bit becomes opaque black, a clear one
    // opaque white. With the most significant bit first, 0x80 sets pixel 0.
    x11::PixmapImage bitmap{1, 2, 1, 1, 32, true, {0x80, 0, 0, 0}}; // first bit set, MSB first
    EXPECT_EQ(x11::iconFromPixmap(bitmap, std::nullopt),
              (IconImage{2, 1, {0xFF000000u, 0xFFFFFFFFu}}));

    // Each of these changes one thing in an input accepted above, so the refusal can come from
    // that alone: 7 bytes where two 32-bit pixels need 8, a depth of 16, and a mask 3 wide over an
    // image 2 wide.
    x11::PixmapImage shortData = color;
    shortData.data.resize(7);
    x11::PixmapImage deep16 = color;
    deep16.depth = 16;
    x11::PixmapImage wrongMask = mask;
    wrongMask.width = 3;
    EXPECT_FALSE(x11::iconFromPixmap(shortData, std::nullopt));
    EXPECT_FALSE(x11::iconFromPixmap(deep16, std::nullopt));
    EXPECT_FALSE(x11::iconFromPixmap(color, wrongMask));
}

// The odd size of 20 × 20 and the plain red mark the icon as the one from the desktop entry; the
// generic symbol is recognised by being non-null and of another size.
TEST(ThemeIconTest, TheDesktopEntryOfTheClassNamesTheIconElseAGenericSymbol) {
    ensureApplication();
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    const auto dir =
        std::filesystem::temp_directory_path() / ("vesk-theme-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "applications");
    const auto iconPath = dir / "tool.png";
    QImage red(20, 20, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString(iconPath.string())));
    // The entry's file name differs from the class, so the match has to come through
    // StartupWMClass. The Icon in the later action group must not replace the one in the main
    // group. The stream is a temporary, so the file is written and closed before themedIcon reads
    // it.
    std::ofstream(dir / "applications" / "some-tool.desktop")
        << "[Desktop Entry]\nName=Tool\nIcon=" << iconPath.string()
        << "\nStartupWMClass=VeskTool\n[Desktop Action x]\nIcon=elsewhere\n";
    const std::vector<std::string> dirs{dir.string()};

    QImage tool = qt::themedIcon("VeskTool", dirs);
    EXPECT_EQ(tool.size(), QSize(20, 20));
    EXPECT_EQ(tool.pixelColor(5, 5), QColor(255, 0, 0));
    for (const char* unknown : {"NoSuchClass", ""}) {
        QImage generic = qt::themedIcon(unknown, dirs);
        EXPECT_FALSE(generic.isNull()) << unknown;
        EXPECT_NE(generic.size(), QSize(20, 20)) << unknown;
    }
    std::filesystem::remove_all(dir);
}

using IconSessionTest = BackendTest;

TEST_P(IconSessionTest, XtermsHintedPixmapIsItsIcon) {
    App xterm = app({"xterm"});
    ASSERT_NE(xterm.window, 0u);
    auto application = backend->platform().workspace.application(xterm.process->pid());
    ASSERT_TRUE(application && application->icon);
    auto image = backend->session().icons().image(*application->icon);
    ASSERT_TRUE(image.has_value()) << "no pixels from the WM_HINTS pixmap";
    EXPECT_GE(image->width, 16u);
    EXPECT_EQ(image->pixels.size(), std::size_t{image->width} * image->height);
    // Some pixels must be opaque and some not: all opaque would mean the mask was ignored, none
    // that nothing is visible.
    const auto opaque = std::count_if(image->pixels.begin(), image->pixels.end(),
                                      [](std::uint32_t p) { return (p >> 24) == 0xFF; });
    EXPECT_GT(opaque, 0);
    EXPECT_LT(opaque, static_cast<long>(image->pixels.size())) << "the mask cuts nothing";
    EXPECT_EQ(X11UiDesktop(backend->session()).icon(*application->icon).width(),
              static_cast<int>(image->width))
        << "drawn as read";
}

TEST_P(IconSessionTest, AClientWithoutIconsIsDrawnWithTheThemedOrGenericIcon) {
    XSession::Client window = client({"--class", "vesk-plain,VeskPlain"});
    auto application = backend->platform().workspace.application(window.process->pid());
    ASSERT_TRUE(application && application->icon);
    // The handle carries the second part of the --class argument, the class, and not the instance
    // name before the comma.
    EXPECT_EQ(backend->session().icons().themeClass(*application->icon), "VeskPlain");
    QImage drawn = X11UiDesktop(backend->session()).icon(*application->icon);
    EXPECT_FALSE(drawn.isNull()) << "a generic application symbol at least";
}

TEST_P(IconSessionTest, AnIconPixmapHintedLaterIsFollowed) {
    XSession::Client window = client({"--class", "vesk-hinted,VeskHinted"});
    const pid_t pid = window.process->pid();
    Workspace& workspace = backend->platform().workspace;
    IconStore& store = backend->session().icons();
    // Asks the workspace again on each call, since a changed icon comes under a new handle. The
    // result is empty without an application or icon, and also for a themed handle, which has no
    // pixels.
    auto pixel = [&]() -> std::optional<std::uint32_t> {
        auto application = workspace.application(pid);
        if (!application || !application->icon) {
            return std::nullopt;
        }
        auto image = store.image(*application->icon);
        if (!image || image->pixels.empty()) {
            return std::nullopt;
        }
        return image->pixels.front();
    };
    ASSERT_EQ(pixel(), std::nullopt) << "themed at first";
    ASSERT_TRUE(
        spinUntil([&] { return backend->session().tracker().pidOf(window.window).has_value(); }));
    // The second colour shows that a replaced pixmap is followed as well as a first one. For
    // 0xff0000 the command is "hint-icon ff0000" and the pixel awaited is 0xFFFF0000.
    for (std::uint32_t rgb : {0xff0000u, 0x00ff00u}) {
        std::ostringstream command;
        command << "hint-icon " << std::hex << rgb;
        ASSERT_EQ(window.process->command(command.str()), "ok");
        EXPECT_TRUE(spinUntil([&] { return pixel() == (0xFF000000u | rgb); }))
            << std::hex << "the icon shows " << pixel().value_or(0) << ", not " << rgb;
    }
}

TEST_P(IconSessionTest, TheSettingsTilesFindARunningApplicationsIconByItsClass) {
    XSession::Client window = client({"--class", "vesk-hinted,VeskHinted"});
    ASSERT_TRUE(
        spinUntil([&] { return backend->session().tracker().pidOf(window.window).has_value(); }));
    ASSERT_EQ(window.process->command("hint-icon ff0000"), "ok");
    X11UiDesktop desktop(backend->session());
    // The table calls desktop through a reference, so desktop is declared first and outlives it.
    const qt::ImageTable images([&](Image image) { return desktop.icon(image); });
    const qt::RunningIcon icon = qt::runningIcons(backend->platform().workspace, images);
    EXPECT_TRUE(spinUntil([&] {
        const QImage shown = icon("VeskHinted");
        return !shown.isNull() && shown.pixelColor(0, 0) == QColor(255, 0, 0);
    })) << "not the hinted icon";
    // An application that is not found gives a null image here, not the generic symbol that
    // themedIcon falls back to.
    EXPECT_TRUE(icon("vesk-hinted").isNull()) << "the class, not the instance name";
    EXPECT_TRUE(icon("NotRunning").isNull());
}

TEST_P(IconSessionTest, ManyIconChangesKeepMemoryFlat) {
    XSession::Client window = client({"--icon", "16,16,256"});
    const pid_t pid = window.process->pid();
    Workspace& workspace = backend->platform().workspace;
    IconStore& store = backend->session().icons();
    const xcb_atom_t netWmIcon = probe->atom("_NET_WM_ICON");
    const std::uint32_t side = 200; // 160 KiB: one request without BIG-REQUESTS
    std::vector<std::size_t> bytes;
    // The starting icon is remembered so that the first change already has a handle to differ
    // from.
    std::optional<Image> last = workspace.application(pid)->icon;
    // Changes are heard once the tracker follows the window.
    ASSERT_TRUE(
        spinUntil([&] { return backend->session().tracker().pidOf(window.window).has_value(); }));
    for (std::uint32_t change = 1; change <= 120; ++change) {
        std::vector<std::uint32_t> items{side, side};
        // The resize keeps the two leading items, width and height, and fills the rest with a
        // colour unique to this change, so the store cannot answer with a handle it already has.
        items.resize(2 + std::size_t{side} * side, 0xFF000000u | change);
        // The property is written over the probe's connection, as another client would, so the
        // backend learns of it from the server.
        xcb_change_property(probe->raw(), XCB_PROP_MODE_REPLACE, window.window, netWmIcon,
                            XCB_ATOM_CARDINAL, 32, static_cast<std::uint32_t>(items.size()),
                            items.data());
        xcb_flush(probe->raw());
        std::optional<Image> now;
        ASSERT_TRUE(spinUntil([&] {
            auto application = workspace.application(pid);
            now = application ? application->icon : std::nullopt;
            return now && now != last;
        })) << "change "
            << change << " was not seen";
        last = now;
        // The first pixel names the change: after the fifth it must be 0xFF000005, which rules out
        // a new handle with old pixels.
        ASSERT_EQ(store.image(*now)->pixels.front(), 0xFF000000u | change);
        bytes.push_back(store.imageBytes());
    }
    // 120 changes of 160 KiB would hold 19 MiB; what is held stops growing at the bound (from
    // about the 52nd change on).
    const std::size_t icon = std::size_t{side} * side * 4;
    // The current icon is still referenced, so it comes on top of the limit for released ones.
    EXPECT_LE(bytes.back(), IconStore::releasedLimit + icon);
    // bytes[80] was taken after change 81, well past the point where the bound is reached, so
    // equality with the last value covers 39 further changes without growth.
    EXPECT_EQ(bytes.back(), bytes[80]);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, IconSessionTest,
                         ::testing::Values(XSession::WindowManager::fluxbox,
                                           XSession::WindowManager::none),
                         windowManagerName);

} // namespace
} // namespace vesk::test
