/*
 * Drives the main TForm1 window offscreen through its real buttons, sliders, menu actions and
 * mouse events. A scripted prompter answers the dialogs and records them. The checks cover fixed
 * layout and captions, slider labels, and the busy state while a filter runs with the event loop
 * still turning. They also cover closing during a run, mouse readouts, the replace confirmation
 * and file error messages. The last group covers 16-bit save and load, opening a file by name,
 * clipboard round trips, and the help and about items. Each test builds its own Window, so no
 * state carries between tests.
 */
#include "common/testing/files.h"
// The window driven through its real controls (offscreen).
#include "common/fileio.h"
#include "common/prompter.h"
#include "common/qt/helppages.h"
#include "common/suite_version.h"
#include "common/testing/textroom.h"
#include "files.h"
#include "testutil.h"
#include "ui/tform1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace reliefbench;
using namespace reliefbench::ui;

namespace {

// Lets a test look at the window while a message box is up.
struct WatchingPrompter : common::ScriptedPrompter {
    // Runs before each message box is recorded, so a test can inspect the window's state at the
    // moment a box would be up.
    std::function<void()> onMessage;
    void message(const std::string& title, const std::string& text, common::Icon icon) override {
        if (onMessage) onMessage();
        ScriptedPrompter::message(title, text, icon);
    }
};

// prompter is declared before form, so it is built first and destroyed last, while the form holds
// onto it.
struct Window {
    WatchingPrompter prompter;
    TForm1 form{prompter};

    QAbstractButton* button(int n) {
        // Buttons are found by object name, BitBtn followed by their number.
        auto* b = form.findChild<QAbstractButton*>(QString("BitBtn%1").arg(n));
        EXPECT_NE(b, nullptr) << n;
        return b;
    }
    template <class T> T* get(const char* name) {
        T* w = form.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString label(const char* name) { return get<QLabel>(name)->text(); }
    bool allButtons(bool enabled) {
        // Checks all nineteen numbered buttons against the expected enabled state.
        for (int n = 1; n <= 19; ++n)
            if (button(n)->isEnabled() != enabled) return false;
        return true;
    }
    void mouse(QEvent::Type type, QWidget* w, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // sendEvent delivers the event synchronously, so the status readout can be checked on the
        // very next line.
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

} // namespace

TEST(Window, LayoutCaptionsAndHints) {
    Window w;
    EXPECT_EQ(w.form.windowTitle(), "The Reliefbench");
    // The client area under the menu bar keeps the classic size; the window does not resize.
    auto* client = w.get<QWidget>("client");
    // The client area below the menu bar is 590 x 397. The window's height is the menu's height
    // plus that, and equal minimum and maximum sizes make it fixed.
    EXPECT_EQ(client->size(), QSize(590, 397));
    auto* menu = w.get<QMenuBar>("MainMenu1");
    EXPECT_EQ(client->y(), menu->sizeHint().height());
    EXPECT_EQ(w.form.size(), QSize(590, client->y() + 397));
    EXPECT_EQ(w.form.minimumSize(), w.form.maximumSize());
    struct Place {
        const char* name;
        QRect rect;
    } places[] = {
        {"PageControl1", {0, 0, 321, 377}},    {"Image1", {327, 3, 257, 257}},
        {"PageControl2", {328, 264, 257, 89}}, {"ProgressBar1", {328, 360, 257, 17}},
        {"StatusBar1", {0, 378, 590, 19}},
    };
    for (const Place& p : places)
        EXPECT_EQ(w.get<QWidget>(p.name)->geometry(), p.rect) << p.name;
    for (const char* name : {"Image2", "Image3", "Image4", "Image5"}) {
        EXPECT_EQ(w.get<QWidget>(name)->size(), QSize(128, 128)) << name;
        // The four preview images use a cross-hair cursor.
        EXPECT_EQ(w.get<QWidget>(name)->cursor().shape(), Qt::CrossCursor);
    }
    auto* pc1 = w.get<QTabWidget>("PageControl1");
    EXPECT_EQ(pc1->tabText(pc1->currentIndex()), "Release Notes");
    auto* pc2 = w.get<QTabWidget>("PageControl2");
    EXPECT_EQ(pc2->tabText(pc2->currentIndex()), "Load");

    struct Btn {
        int n;
        const char* caption;
        const char* hint;
    } buttons[] = {
        {1, "*.TER", "Load Terragen Terrain file"},
        {2, "*.BMP", "Load Windows BMP file as height map"},
        {3, "*.RAW", "Load RAW file as heightmap"},
        {4, "*.TER", "Save Heightmap to Terragen TER file"},
        {5, "*.BMP", "Save Heightmap to BMP file"},
        {6, "*.RAW", "Save Heightmap as RAW file"},
        {7, "Copy", "Copy Heightfield to the Clipboard"},
        {8, "Paste", "Paste Heighfield from the Clipboard"},
        {9, "OK", "Clear terrain"},
        {10, "Preview", "Preview Heightfield with Noise"},
        {11, "Apply", "Apply Noise to Heightfield"},
        {12, "Preview", "Preview Pixelated Heightfield"},
        {13, "Apply", "Apply Pixelize filter to Heightfield"},
        {14, "Preview", "Preview Histogram stretched Heightfield"},
        {15, "Apply", "Apply Histogram stretched Heightfield"},
        {16, "Preview", "Preview Posterized Heightfield"},
        {17, "Apply", "Apply Posterize filter to Heightfield"},
    };
    for (const Btn& b : buttons) {
        EXPECT_EQ(w.button(b.n)->text(), b.caption);
        EXPECT_EQ(w.button(b.n)->statusTip(), b.hint);
        // Buttons 1 to 9 are the tall 50 x 60 file and clear buttons. The filter buttons are 75 x
        // 28.
        EXPECT_EQ(w.button(b.n)->size(), b.n <= 9 ? QSize(50, 60) : QSize(75, 28)) << b.n;
    }
    // A control's hint appears in status panel 0 when the mouse enters it.
    w.form.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Sending the enter event directly stands in for the mouse, which the offscreen platform
    // cannot move.
    QApplication::sendEvent(w.button(3), &enter);
    EXPECT_EQ(w.form.panelText(0), "Load RAW file as heightmap");

    // Screenshots are taken only when this environment variable names a folder.
    if (const char* shot = std::getenv("RELIEFBENCH_SCREENSHOT")) {
        w.form.grab().save(QString(shot) + "/reliefbench-notes.png");
        pc1->setCurrentIndex(1);
        pc2->setCurrentIndex(3);
        w.form.grab().save(QString(shot) + "/reliefbench-pixelize.png");
        w.get<QSlider>("TrackBar2")->setValue(40);
        w.button(11)->click();
        w.get<QSlider>("TrackBar3")->setValue(12);
        w.get<QSlider>("TrackBar4")->setValue(20);
        w.button(12)->click();
        w.form.grab().save(QString(shot) + "/reliefbench-pixelize-preview.png");
        pc1->setCurrentIndex(2);
        w.form.grab().save(QString(shot) + "/reliefbench-stretch.png");
    }
}

TEST(Window, EveryTextFitsItsControl) {
    Window w;
    w.form.show();
    // The widest readouts.
    w.get<QSlider>("TrackBar2")->setValue(100);
    w.get<QSlider>("TrackBar3")->setValue(32);
    w.get<QSlider>("TrackBar1")->setValue(65535);
    QApplication::processEvents();
    EXPECT_EQ(suitetest::clippedTexts(w.form), std::vector<std::string>{});
    // Every hint fits the status panel that shows it.
    std::vector<std::string> clippedHints;
    for (QWidget* c : w.form.findChildren<QWidget*>()) {
        if (c->statusTip().isEmpty()) continue;
        // Each status tip is shown in turn, and the status bar is checked for clipping after each
        // one.
        w.form.Showhint(c->statusTip());
        for (const std::string& t : suitetest::clippedTexts(*w.get<QWidget>("StatusBar1")))
            clippedHints.push_back(t);
    }
    EXPECT_EQ(clippedHints, std::vector<std::string>{});
    // All five filter tabs side by side in the 321-pixel row.
    const QTabBar* tabs = w.get<QTabWidget>("PageControl1")->tabBar();
    ASSERT_EQ(tabs->count(), 5);
    // The fifth tab's right edge must stay inside the 321-pixel page control.
    EXPECT_LT(tabs->tabRect(4).right(), 321) << tabs->tabText(4).toStdString();
}

TEST(Window, SlidersShowTheirValues) {
    Window w;
    struct Case {
        const char* slider;
        int value;
        const char* label;
        QString text;
    } cases[] = {
        {"TrackBar1", 65535, "Label1", "100%"}, {"TrackBar1", 32768, "Label1", "50%"},
        {"TrackBar2", 35, "Label4", "35%"},     {"TrackBar3", 7, "Label7", "7"},
        {"TrackBar4", 32, "Label8", "32"},      {"TrackBar5", 3, "Label16", "3"},
    };
    for (const Case& c : cases) {
        w.get<QSlider>(c.slider)->setValue(c.value);
        EXPECT_EQ(w.label(c.label), c.text) << c.slider;
    }
    EXPECT_EQ(w.get<QSlider>("TrackBar5")->maximum(), 15);
    EXPECT_EQ(w.get<QSlider>("TrackBar1")->singleStep(), 3000);
}

TEST(Window, ButtonsAreOffDuringAnApplyWhileASliderStillMoves) {
    Window w;
    rbtest::fill(w.form.heightfield(), rbtest::pattern);
    auto* depth = w.get<QSlider>("TrackBar5");
    // Posterize starts at depth 15.
    ASSERT_EQ(depth->value(), 15);
    bool sawDisabled = false, sliderUsable = false;
    int progressSeen = -1;
    // Runs from the event loop that the filter lets run after its first column.
    QTimer::singleShot(0, &w.form, [&] {
        sawDisabled = w.allButtons(false) && w.form.busy();
        sliderUsable = depth->isEnabled();
        progressSeen = w.form.findChild<QWidget*>("ProgressBar1")->property("value").toInt();
        // Settings are read for every point, so this change takes effect for columns 1 onward of
        // the same run.
        depth->setValue(1);
    });
    w.button(17)->click();
    EXPECT_TRUE(sawDisabled);
    EXPECT_TRUE(sliderUsable);
    EXPECT_EQ(progressSeen, 0); // muldiv(0, 100, 256) after column 0
    // After the run every button is enabled again, the busy state is cleared and the wait cursor
    // is removed.
    EXPECT_TRUE(w.allButtons(true));
    EXPECT_FALSE(w.form.busy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const Heightfield& hf = w.form.heightfield();
    EXPECT_EQ(hf.height(0, 40), rbtest::pattern(0, 40) & 0xFFFE); // before the move: 15 bits
    for (int x = 1; x < kGrid; ++x)
        for (int y = 0; y < kGrid; ++y)
            ASSERT_TRUE(hf.height(x, y) == 0 || hf.height(x, y) == 32768);
    EXPECT_EQ(w.label("Label16"), "1");
    EXPECT_EQ(w.label("Label11"), QString::fromStdString(hf.maximumText()));
    // The progress bar is reset to 0 once the run ends.
    EXPECT_EQ(w.form.findChild<QWidget*>("ProgressBar1")->property("value").toInt(), 0);
}

TEST(Window, ClosingDuringARunStopsItThenCloses) {
    Window w;
    w.form.show();
    rbtest::fill(w.form.heightfield(), rbtest::pattern);
    w.get<QSlider>("TrackBar5")->setValue(1);
    // The close request arrives mid-run, and the window stops the run first.
    QTimer::singleShot(0, &w.form, [&] { w.form.close(); });
    w.button(17)->click();
    EXPECT_TRUE(w.form.isVisible()); // not while the run was on the stack
    const Heightfield& hf = w.form.heightfield();
    // Column 0 was posterized at depth 1 before the close request was seen.
    EXPECT_EQ(hf.height(0, 9), rbtest::pattern(0, 9) & 0x8000);
    EXPECT_EQ(hf.height(200, 9), rbtest::pattern(200, 9)); // stopped early
    EXPECT_EQ(hf.highest(), *std::max_element(hf.heights().begin(), hf.heights().end()));
    // The close that was put off during the run happens once events are processed again.
    QApplication::processEvents();
    EXPECT_FALSE(w.form.isVisible());
}

TEST(Window, MouseReadoutsOverTheHeightfieldAndPreviews) {
    Window w;
    w.get<QSlider>("TrackBar1")->setValue(4660);
    // Button 9 clears the terrain to the TrackBar1 level, 4660 (0x1234).
    w.button(9)->click();
    EXPECT_EQ(w.form.heightfield().height(100, 100), 4660);
    EXPECT_EQ(w.label("Label11"), "7%");
    auto* image = w.get<QWidget>("Image1");
    const QPoint at(100, 120);
    // The readout in panel 1 depends on the mouse buttons held: right alone gives hex, any hold
    // with the left button gives decimal, and no button gives a percentage.
    w.mouse(QEvent::MouseMove, image, at, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(w.form.panelText(1), "1234H");
    w.mouse(QEvent::MouseMove, image, at, Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(w.form.panelText(1), "4660");
    w.mouse(QEvent::MouseMove, image, at, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w.form.panelText(1), "7%");
    w.mouse(QEvent::MouseButtonPress, image, at, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(w.form.panelText(1), "4660");
    w.mouse(QEvent::MouseButtonRelease, image, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.form.panelText(1), "7%");
    w.mouse(QEvent::MouseButtonPress, image, at, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(w.form.panelText(1), "1234H");

    // Over a preview: the preview's own grey, 0x12 = 18 -> 7%.
    w.get<QSlider>("TrackBar5")->setValue(1);
    // At depth 1, 0x1234 masks to 0, so the whole posterize preview is grey 0.
    w.button(16)->click(); // posterized preview: grey 0 everywhere
    w.mouse(QEvent::MouseMove, w.get<QWidget>("Image5"), QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w.form.panelText(1), "0%");
    w.mouse(QEvent::MouseMove, w.get<QWidget>("Image2"), QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w.form.panelText(1), "7%");
}

TEST(Window, ConfirmationAnsweredNoChangesNothing) {
    suitetest::TempDir dir;
    const std::string ter = dir.file("t.ter");
    {
        Heightfield src;
        blankTerrain(src, 50000);
        // Writes a flat 50000 terrain file to load back below.
        ASSERT_TRUE(saveTerrainFile(src, ter, {}, nullptr));
    }
    Window w;
    // A terrain load does not set the replace flag: the second load asks nothing.
    w.prompter.files = {ter, ter};
    w.button(1)->click();
    w.button(1)->click();
    // Either nothing was shown, or the first logged entry is the open-file dialog.
    EXPECT_TRUE(w.prompter.texts().empty() || w.prompter.log[0].kind == "open");
    for (const auto& r : w.prompter.log)
        EXPECT_NE(r.kind, "ask");
    EXPECT_EQ(w.form.heightfield().height(0, 0), 50000);

    // Noise (even at 0%) sets it; from then on every load asks first.
    w.button(11)->click();
    ASSERT_TRUE(w.form.heightfield().replaceFlag());
    w.prompter.log.clear();
    w.prompter.files = {ter};
    for (int load : {1, 2, 3}) {
        // One No answer is queued before each load, one for each replace question.
        w.prompter.answers = {common::Answer::No};
        w.button(load)->click();
    }
    ASSERT_EQ(w.prompter.log.size(), 3u);
    for (const auto& r : w.prompter.log) {
        EXPECT_EQ(r.kind, "ask");
        EXPECT_EQ(r.text, kReplaceQuestion);
    }
    // Answering No stops the load before any file dialog, so the one queued name is never taken.
    EXPECT_EQ(w.prompter.files.size(), 1u); // no dialog was shown
    EXPECT_EQ(w.form.heightfield().height(0, 0), 50000);
    EXPECT_TRUE(w.allButtons(true));
}

TEST(Window, FileErrorsNameTheFileAndGiveTheButtonsBack) {
    suitetest::TempDir dir;
    // A raw file of 66050 bytes, rejected for its size with the exact message below.
    suitetest::writeBytes(dir.file("short.raw"), common::Bytes(66050, 9));
    Window w;
    // The names are taken in click order: buttons 1, 3 and 2 load and fail to read, and buttons 4,
    // 6 and 5 save into a folder that does not exist.
    w.prompter.files = {dir.file("missing.ter"),   dir.file("short.raw"),     dir.file("missing.bmp"),
                        dir.file("nodir/out.ter"), dir.file("nodir/out.raw"), dir.file("nodir/out.bmp")};
    // While a box is up the run is over: normal cursor, buttons back.
    int boxesOverARun = 0;
    // Counts any box that appears while the wait cursor is set or any button is still disabled.
    w.prompter.onMessage = [&] {
        if (QApplication::overrideCursor() || !w.allButtons(true)) ++boxesOverARun;
    };
    for (int button : {1, 3, 2, 4, 6, 5})
        w.button(button)->click();
    std::vector<std::string> messages;
    for (const auto& r : w.prompter.log)
        if (r.kind == "message") messages.push_back(r.text);
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_NE(messages[0].find("missing.ter"), std::string::npos);
    EXPECT_EQ(messages[1], "Raw File is of wrong dimensions");
    EXPECT_NE(messages[2].find("missing.bmp"), std::string::npos);
    EXPECT_NE(messages[3].find("out.ter"), std::string::npos);
    EXPECT_NE(messages[4].find("out.raw"), std::string::npos);
    EXPECT_NE(messages[5].find("out.bmp"), std::string::npos);
    EXPECT_EQ(boxesOverARun, 0);
    EXPECT_FALSE(w.form.heightfield().replaceFlag()); // the raw save failed
    EXPECT_TRUE(w.allButtons(true));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w.form.heightfield().highest(), 0);
    // The dialogs carry the filters and default extensions.
    EXPECT_EQ(w.prompter.log[0].text, "Terragen Files (*.TER)|*.TER;*.TERRAIN|All Files (*.*)|*.*");
}

TEST(Window, SixteenBitButtonsSaveAndLoadEveryBit) {
    suitetest::TempDir dir;
    Window w;
    rbtest::fill(w.form.heightfield(), rbtest::pattern);
    const std::vector<std::uint16_t> before = w.form.heightfield().heights();
    w.prompter.files = {dir.file("h.tif"), dir.file("h.dat")};
    // The first click saves h.tif as GeoTIFF. The second has no known extension and gives one
    // message naming h.dat.
    w.button(19)->click();
    w.button(19)->click(); // a name of no known kind
    std::vector<std::string> messages;
    for (const auto& r : w.prompter.log)
        if (r.kind == "message") messages.push_back(r.text);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("h.dat"), std::string::npos);
    EXPECT_EQ(w.prompter.log[0].text,
              "16-bit PNG (*.png)|*.png|GeoTIFF (*.tif)|*.tif;*.tiff|16-bit raw (*.r16)|"
              "*.r16|All Files (*.*)|*.*");

    w.get<QSlider>("TrackBar1")->setValue(0);
    // Clears the field to 0 before loading back.
    w.button(9)->click();
    w.prompter.log.clear();
    // A Yes is queued in case the load asks before replacing.
    w.prompter.answers = {common::Answer::Yes};
    w.prompter.files = {dir.file("h.tif")};
    w.button(18)->click();
    // The GeoTIFF round trip keeps all 16 bits of every height.
    EXPECT_EQ(w.form.heightfield().heights(), before);
    EXPECT_EQ(w.label("Label11"), QString::fromStdString(w.form.heightfield().maximumText()));
    EXPECT_TRUE(w.allButtons(true));
}

TEST(Window, AFileNamedAtStartOpensByItsExtension) {
    suitetest::TempDir dir;
    Window w;
    rbtest::fill(w.form.heightfield(), rbtest::pattern);
    const std::vector<std::uint16_t> before = w.form.heightfield().heights();
    w.prompter.files = {dir.file("h.ter"), dir.file("h.r16")};
    w.button(4)->click();  // save as terrain
    w.button(19)->click(); // save as 16-bit raw
    for (const std::string name : {"h.ter", "h.r16"}) {
        w.get<QSlider>("TrackBar1")->setValue(0);
        w.button(9)->click();
        // OpenFile chooses the loader from the file's extension, the same path as a file named at
        // start-up.
        w.form.OpenFile(dir.file(name));
        EXPECT_EQ(w.form.heightfield().heights(), before) << name;
    }
    w.prompter.log.clear();
    w.form.OpenFile(dir.file("notes.txt"));
    // An unknown extension gives exactly one message naming the file, and the buttons stay
    // enabled.
    ASSERT_EQ(w.prompter.log.size(), 1u);
    EXPECT_NE(w.prompter.log[0].text.find("notes.txt"), std::string::npos);
    EXPECT_TRUE(w.allButtons(true));
}

TEST(Window, CopyQuantizesAndPasteBringsThePictureBack) {
    Window w;
    w.get<QSlider>("TrackBar1")->setValue(0x1234);
    w.button(9)->click();
    w.form.heightfield().setHeight(5, 6, 0xA0FF);
    // Copy first drops the low byte of every height in the heightfield itself, so 0x1234 becomes
    // 0x1200.
    w.button(7)->click();
    EXPECT_EQ(w.form.heightfield().height(0, 0), 0x1200);
    EXPECT_EQ(w.form.heightfield().height(5, 6), 0xA000);
    // Platforms without an image clipboard skip the paste half.
    if (QApplication::clipboard()->image().isNull()) GTEST_SKIP() << "no clipboard on this platform";
    w.get<QSlider>("TrackBar1")->setValue(0);
    w.button(9)->click();
    w.button(8)->click();
    EXPECT_EQ(w.form.heightfield().height(0, 0), 0x1200);
    EXPECT_EQ(w.form.heightfield().height(5, 6), 0xA000);
    EXPECT_TRUE(w.form.heightfield().replaceFlag());
    // The pasted top is 0xA000 = 40960, and 40960 * 100 / 65535 = 62.5, which rounds half up to
    // 63%.
    EXPECT_EQ(w.label("Label11"), "63%");
}

TEST(Window, F1AndTheHelpMenuOpenTheHelpPagesOrSayWhyNot) {
    suitetest::TempDir dir;
    Window w;
    w.form.show();
    w.form.activateWindow();
    // F1 is delivered to the active window, so the test waits until the form is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.form));
    std::vector<QUrl> opened;
    bool browser = true;
    // Replaces the browser launch. The lambda records each URL and reports success according to
    // `browser`.
    w.form.openUrl = [&](const QUrl& url) {
        opened.push_back(url);
        return browser;
    };
    w.form.helpFolder = QString::fromStdString(dir.str());
    auto* item = w.form.findChild<QAction*>("HelpContents");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Reliefbench &Help");

    // No pages: the message names the missing page; nothing is opened.
    QTest::keyClick(&w.form, Qt::Key_F1);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(w.prompter.log.size(), 1u);
    // With no index.html in the help folder, the message gives the full path of the missing page.
    EXPECT_NE(w.prompter.log[0].text.find(dir.file("index.html")), std::string::npos);

    // With pages, F1 and the menu item open the index page and say nothing.
    common::writeFileAtomic(dir.file("index.html"), "<html></html>");
    w.prompter.log.clear();
    QTest::keyClick(&w.form, Qt::Key_F1);
    item->trigger();
    ASSERT_EQ(opened.size(), 2u);
    // The index page is opened as a local file URL.
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(dir.file("index.html"))));
    EXPECT_TRUE(w.prompter.log.empty());

    // Without a browser the user learns where the page is.
    browser = false;
    item->trigger();
    ASSERT_EQ(w.prompter.log.size(), 1u);
    EXPECT_NE(w.prompter.log[0].text.find("No web browser"), std::string::npos);
    EXPECT_NE(w.prompter.log[0].text.find(dir.file("index.html")), std::string::npos);
}

TEST(Window, HelpFolderIsBesideTheProgramOrInTheInstallation) {
    suitetest::TempDir dir;
    const QString root = QString::fromStdString(dir.str());
    QDir().mkpath(root + "/usr/bin");
    QDir().mkpath(root + "/usr/share/doc/reliefbench");
    // Without a help folder beside the program, the installed share/doc folder is used.
    EXPECT_EQ(common::helpFolder(root + "/usr/bin", "reliefbench"), root + "/usr/share/doc/reliefbench");
    QDir().mkpath(root + "/usr/bin/reliefbench-help");
    // A reliefbench-help folder beside the program takes precedence once it exists.
    EXPECT_EQ(common::helpFolder(root + "/usr/bin", "reliefbench"), root + "/usr/bin/reliefbench-help");
}

TEST(Window, AboutShowsVersionAndLicence) {
    Window w;
    auto* about = w.form.findChild<QAction*>("About1");
    ASSERT_NE(about, nullptr);
    about->trigger();
    ASSERT_EQ(w.prompter.log.size(), 1u);
    EXPECT_NE(w.prompter.log[0].text.find(std::string("Reliefbench ") + common::kSuiteVersion),
              std::string::npos);
    // The about text carries the program name with the suite version and the licence.
    EXPECT_NE(w.prompter.log[0].text.find("MIT licence"), std::string::npos);
}
