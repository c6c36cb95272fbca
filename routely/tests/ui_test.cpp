// The main window, the map and the height graph driven through their real
// controls (offscreen).
#include "common/prompter.h"
#include "common/testing/files.h"
#include "fixtures.h"
#include "heightform.h"
#include "liteform.h"
#include "mainform.h"
#include "mapform.h"
#include "placement.h"
#include "povrenderform.h"
#include "routely/mapview.h"
#include "routely/numtext.h"
#include "routely/preview2d.h"
#include "titlebar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "common/process.h"
#include <cstdlib>
#include <filesystem>

using namespace routely;
using namespace routely::ui;
using common::Answer;

namespace {

// Scans the whole prompt log, so a message shown by any earlier step also counts; the text must
// match exactly, title and kind are not compared.
bool logged(const common::ScriptedPrompter& p, const std::string& text) {
    for (const auto& r : p.log)
        if (r.text == text) return true;
    return false;
}

// A main window with a terrain of w x h points loaded (elevation at scale
// 64, i.e. height = elevation / 1024).
struct Window {
    // Members are built in declaration order: the temporary folder first, then the prompter, which
    // the form takes in its constructor, and `r` last because it refers into the already built
    // form.
    suitetest::TempDir dir{"routely-ui"};
    common::ScriptedPrompter prompter;
    // The form keeps using `prompter` for every question and message, so scripted answers and
    // files must be set on it before the action that asks.
    MainForm form{prompter};
    // Shortcut to the form's engine; the tests read points as `r.cam[1]`, `r.cam[2]`…, so points
    // are counted from 1, while list rows are counted from 0.
    Routely& r = form.engine();

    // With `load` true, writes a w x h terrain into the temporary folder and reads it through the
    // form; a null `elevation` is what the tests use for flat ground at 0. With `load` false
    // nothing is written and the window starts without a terrain.
    explicit Window(int w = 65, int h = 65, const std::function<int(int, int)>& elevation = nullptr,
                    bool load = true) {
        if (!load) return;
        suitetest::writeBytes(dir.file("t.ter"), fixtures::terrainFile(w, h, 64, 0, elevation));
        // EXPECT rather than ASSERT because a constructor cannot return from the test; a failed
        // read is recorded and the test goes on with whatever the form holds.
        EXPECT_TRUE(form.ReadTerrain(dir.file("t.ter")));
    }
    // Looks a child up by object name. A missing child is reported with its name but nullptr is
    // still returned, so the caller's next use of it crashes after the failure is recorded.
    template <class T> T* get(const char* name) {
        T* c = form.findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // The map's picture widget, which takes the mouse clicks and keys in these tests.
    QWidget* picture() { return form.mapForm()->imagebox(); }
    // The picture pixel of grid position (x, y), y north.
    QPoint pixelOf(int x, int y) {
        // Reads the geometry at call time, so the result follows the current view (normal, 2x or
        // 50%); rounding to the nearest pixel keeps a grid position and its pixel paired both
        // ways.
        const MapGeometry g = form.mapForm()->mapGeometry();
        return QPoint(static_cast<int>(std::lround(g.pixelX(x))),
                      static_cast<int>(std::lround(g.pixelOfY(y))));
    }
    // A press and release at the pixel of the grid position; what it does depends on the mode,
    // adding a point in add mode and moving or selecting in change mode.
    void click(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseClick(picture(), b, Qt::NoModifier, pixelOf(x, y));
    }
    // The point list's captions in row order, for comparing against the expected names.
    QStringList listLines() {
        QStringList out;
        auto* l = get<QListWidget>("pointlist");
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
    // Types into a point data box and leaves it.
    void enter(const char* box, const QString& text) {
        // The window is shown and made active first so that focus changes really happen; otherwise
        // the box would never lose focus and the typed text would not be taken.
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        // Selecting everything before typing makes the keys replace the old text instead of adding
        // to it.
        auto* e = get<QLineEdit>(box);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        // Moving focus to the list makes the box lose focus, the moment at which the form reads
        // the typed value.
        get<QListWidget>("pointlist")->setFocus();
    }
};

// Fixture for the tests that drive a whole window; the placement tests further down run without
// it.
class RoutelyWindow : public ::testing::Test {
  protected:
    // Runs once before the suite's first test; the folder is a function-level static so it
    // outlives every test, and `setenv` with overwrite 1 replaces any value from the environment.
    static void SetUpTestSuite() {
        // The options file of the tests' own: none, so the defaults hold.
        static suitetest::TempDir config{"routely-ui-config"};
        setenv("XDG_CONFIG_HOME", config.str().c_str(), 1);
    }
};

} // namespace

// A window without a terrain: its title, status, version label, buttons, every menu item's
// caption, shortcut and enabled state, and the messages of commands that need a terrain.
TEST_F(RoutelyWindow, StartsEmptyWithItsCommandsAndHooks) {
    Window w(0, 0, nullptr, false);
    EXPECT_EQ(w.form.windowTitle(), "Routely");
    EXPECT_EQ(w.form.statusText(), "No Terrain Loaded");
    // The version text is compared together with the single character appended after it.
    EXPECT_EQ(w.get<QLabel>("VersionLabel")->text(), QString("3.23") + QChar(0x00DF));
    EXPECT_EQ(w.get<QPushButton>("Command3")->text(), "&Water level: -1000");
    EXPECT_FALSE(w.get<QRadioButton>("Option4")->isEnabled());
    EXPECT_TRUE(w.get<QRadioButton>("Option2")->isChecked());
    // Equal minimum and maximum sizes mean the main window cannot be resized.
    EXPECT_EQ(w.form.minimumSize(), w.form.maximumSize());

    // One row per menu action, giving its object name, caption with the access letter after `&`,
    // shortcut (an empty string gives an empty key sequence, meaning none) and whether it is
    // enabled on an empty window.
    struct Item {
        const char* name;
        const char* caption;
        const char* key;
        bool enabled;
    } items[] = {
        {"mnuNewPath", "&New Path", "Ctrl+N", true},
        {"mnuOpenTerrain", "&Open Terrain File", "Ctrl+O", true},
        {"mnuOpenPath", "Open Camera &Path File", "Ctrl+P", true},
        {"mnuSaveScript", "&Save Terragen Script", "Ctrl+S", true},
        {"mnuSavePath", "Sa&ve Camera Path File", "Ctrl+V", true},
        {"mnuSavePov", "Save POV S&cene", "", true},
        {"mnuRenderPov", "&Render Flight with POV-Ray...", "", true},
        {"mnuMovie", "&Make Movie Sequence", "", false},
        {"mnuExit", "E&xit", "Ctrl+X", true},
        {"mnu2x", "&2x Map View", "", true},
        {"mnu50", "&50% Map View", "", true},
        {"mnuCoordinate", "&Coordinate Windows", "Ctrl+C", true},
        {"mnuOverlay", "Ove&rlay Paths", "Ctrl+R", true},
        {"mnuHeightGraph", "&Height Graph", "Ctrl+H", true},
        {"mnuWaterLevel", "&Water Level", "Ctrl+W", true},
        {"mnuVisualization", "&Visualization Options", "", false},
        {"mnuRelief", "&3-D Relief Map", "", true},
        {"mnuLighting", "3-&D Lighting Control", "", true},
        {"mnuClouds", "&Cloud Movement", "", false},
        {"mnuSun", "&Sun Movement", "", false},
        {"mnuVehicle", "&Vehicle Cam", "", false},
        {"mnuOptions", "&General Options", "Ctrl+G", false},
        {"mnuGlobalChange", "Global Change &Menu", "Ctrl+M", false},
        {"mnuFrames", "Compute Number of &Frames", "Ctrl+F", true},
        {"mnuFov", "F&OV Calculator", "", false},
        {"mnuStatistics", "Terrain &Statistics", "", true},
        {"mnuHelp", "&Help", "F1", false},
        {"mnuAbout", "&About", "Ctrl+A", false},
    };
    // ASSERT stops the test at the first missing action, since the checks below would dereference
    // a null pointer.
    for (const Item& i : items) {
        QAction* a = w.form.action(i.name);
        ASSERT_NE(a, nullptr) << i.name;
        EXPECT_EQ(a->text(), i.caption);
        EXPECT_EQ(a->shortcut(), QKeySequence(i.key)) << i.name;
        EXPECT_EQ(a->isEnabled(), i.enabled) << i.name;
    }
    // Overlay Paths and 3-D Relief Map are the two items that start ticked.
    EXPECT_TRUE(w.form.action("mnuOverlay")->isChecked());
    EXPECT_TRUE(w.form.action("mnuRelief")->isChecked());

    // Commands of the dialog windows come alive when a handler is attached.
    auto* preview = w.get<QPushButton>("Command2");
    // The preview button stays disabled until a handler is attached; attaching enables it, and one
    // click runs the handler exactly once.
    EXPECT_FALSE(preview->isEnabled());
    int previews = 0;
    w.form.attachCommand(MainForm::Command::PreviewAnimation, [&] { ++previews; });
    EXPECT_TRUE(preview->isEnabled());
    QTest::mouseClick(preview, Qt::LeftButton);
    EXPECT_EQ(previews, 1);

    // Commands that need a terrain say so.
    w.form.action("mnuLighting")->trigger();
    w.form.action("mnuStatistics")->trigger();
    w.form.action("mnuWaterLevel")->trigger();
    EXPECT_EQ(w.prompter.texts(),
              (std::vector<std::string>{"No image loaded.", "No terrain loaded.",
                                        "Load a terrain map before changing the water level."}));
}

// Each view gets a fresh Window so no points carry over; the menu item switches the view, and the
// ASSERT confirms it before any click.
TEST_F(RoutelyWindow, AddModeClickAddsAPointAtTheGridPositionInEveryView) {
    struct Case {
        const char* menu; // nullptr: normal view
        MapView view;
    } cases[] = {{nullptr, MapView::Normal}, {"mnu2x", MapView::Double}, {"mnu50", MapView::Half}};
    for (const Case& c : cases) {
        Window w;
        if (c.menu) w.form.action(c.menu)->trigger();
        ASSERT_EQ(w.form.mapForm()->view(), c.view);
        // Grid positions that a pixel of every view lands on (the 50% view
        // has fewer pixels than grid points).
        w.click(20, 35);
        w.click(42, 9);
        // Two clicks give two points, stored as cam[1] and cam[2] with the clicked grid
        // coordinates.
        ASSERT_EQ(w.r.camCount, 2) << c.menu;
        EXPECT_EQ(w.r.cam[1].x, 20);
        EXPECT_EQ(w.r.cam[1].y, 35);
        EXPECT_EQ(w.r.cam[2].x, 42);
        EXPECT_EQ(w.r.cam[2].y, 9);
        // With only two points the list names them Starting Point and Ending Point.
        EXPECT_EQ(w.listLines(), (QStringList{"Starting Point", "Ending Point"}));
        // The new points are drawn where they were clicked: start green, end red.
        const QPoint p = w.pixelOf(20, 35);
        // The pixel of the first point is drawn in the start colour in all three views.
        EXPECT_EQ(w.form.mapForm()->picture().at(p.x(), p.y()), mapcolour::kStart) << c.menu;
    }
}

// Change mode: a left click moves the selected point and a right click selects the nearest one; a
// right click in add mode also switches to change mode.
TEST_F(RoutelyWindow, ChangeModeMovesWithTheLeftButtonAndSelectsWithTheRight) {
    // Ground rises to the east: height = x / 4.
    Window w(65, 65, [](int x, int) { return x * 256; });
    w.click(10, 10);
    w.click(30, 30);
    w.click(50, 10);
    // Clicking Option1 leaves add mode, so the clicks below no longer add points.
    QTest::mouseClick(w.get<QRadioButton>("Option1"), Qt::LeftButton);
    ASSERT_FALSE(w.r.addMode);

    w.click(29, 32, Qt::RightButton); // nearest is point 2
    EXPECT_EQ(w.r.selected, 2);
    // Point 2 sits in list row 1, and its x shows in Text1.
    EXPECT_EQ(w.get<QListWidget>("pointlist")->currentRow(), 1);
    EXPECT_EQ(w.get<QLineEdit>("Text1")->text(), "30");
    EXPECT_EQ(w.get<QLineEdit>("Text7")->text(), "5.0"); // the default height above the ground

    w.click(40, 20); // moves point 2, keeping 5 above the ground
    EXPECT_EQ(w.r.cam[2].x, 40);
    EXPECT_EQ(w.r.cam[2].y, 20);
    EXPECT_DOUBLE_EQ(w.r.cam[2].height, 40 / 4.0 + 5);
    EXPECT_EQ(w.get<QLineEdit>("Text1")->text(), "40");
    // The move left the count at three: in change mode a left click never adds.
    EXPECT_EQ(w.r.camCount, 3);

    // A right click in add mode switches to change mode and selects.
    QTest::mouseClick(w.get<QRadioButton>("Option2"), Qt::LeftButton);
    // Going back to add mode clears the selection to 0.
    EXPECT_EQ(w.r.selected, 0);
    // (49, 12) is nearest to point 3 at (50, 10); the right click selects it and ticks Option1,
    // still without adding a point.
    w.click(49, 12, Qt::RightButton);
    EXPECT_TRUE(w.get<QRadioButton>("Option1")->isChecked());
    EXPECT_EQ(w.r.selected, 3);
    EXPECT_EQ(w.r.camCount, 3);
}

// Arrow keys on the map picture step the selected point, with Up raising y since y runs north.
// From the traced steps: Right goes 2 to 3; Shift+Left goes 3 to 0, clamped at the west edge; a
// plain Left at 0 stays at 0; Up goes 62 to 63; Ctrl+Up ends at 64, the last row of a 65-point
// grid; Alt+Down goes 64 to 59.
TEST_F(RoutelyWindow, ArrowKeysStepTheSelectedPointAndStopAtTheEdge) {
    Window w;
    w.click(2, 62);
    // Choosing a list row is what selects the point; row 0 is point 1.
    w.get<QListWidget>("pointlist")->setCurrentRow(0);
    ASSERT_EQ(w.r.selected, 1);
    // The height is kept so the test can check that moving with the keys never changes it.
    const double height = w.r.cam[1].height;
    QWidget* pic = w.picture();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int x, y;
    } steps[] = {
        {Qt::Key_Right, Qt::NoModifier, 3, 62},   {Qt::Key_Left, Qt::ShiftModifier, 0, 62},
        {Qt::Key_Left, Qt::NoModifier, 0, 62},    {Qt::Key_Up, Qt::NoModifier, 0, 63},
        {Qt::Key_Up, Qt::ControlModifier, 0, 64}, {Qt::Key_Down, Qt::AltModifier, 0, 59},
    };
    for (const Step& s : steps) {
        QTest::keyClick(pic, s.key, s.mods);
        EXPECT_EQ(w.r.cam[1].x, s.x) << s.key;
        EXPECT_EQ(w.r.cam[1].y, s.y) << s.key;
    }
    EXPECT_EQ(w.r.cam[1].height, height);
    // Text2 follows the key steps and shows the final y.
    EXPECT_EQ(w.get<QLineEdit>("Text2")->text(), "59");

    // Delete on the map asks as the button does.
    w.prompter.answers = {Answer::No};
    QTest::keyClick(pic, Qt::Key_Delete);
    EXPECT_EQ(w.r.camCount, 1);
    EXPECT_TRUE(logged(w.prompter, "Are you sure?"));
}

// Activated by its title bar after a point was chosen in the list, the map
// takes the arrow keys and Delete at once, and shows that it has them.
TEST_F(RoutelyWindow, TheActiveMapTakesTheKeys) {
    Window w;
    w.click(20, 20);
    w.click(40, 30);
    w.form.show();
    MapForm* map = w.form.mapForm();
    map->show();
    // The keys elsewhere on the map before (its box, reached by Tab).
    map->alwaysOnTop()->setFocus(Qt::TabFocusReason);
    w.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.form));
    auto* list = w.get<QListWidget>("pointlist");
    list->setFocus();
    // A real click on the first item's rectangle selects point 1 through the list, not through the
    // engine.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(0)).center());
    ASSERT_EQ(w.r.selected, 1);
    map->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(map));
    // After activation the picture must hold focus without any click on the map.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus, map->imagebox());
    QTest::keyClick(focus, Qt::Key_Right);
    // The focus widget is looked up again in case the first key moved focus; Shift+Up steps 5
    // rows, so y goes 20 to 25 while Right moved x 20 to 21.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(w.r.cam[1].x, 21);
    EXPECT_EQ(w.r.cam[1].y, 25);
    // The frame around the picture while it has the keys.
    const QImage shown = map->grab().toImage();
    const QColor highlight = map->palette().color(QPalette::Highlight);
    // The picture's grandparent is the scroll area; the pixel two to the left of its left edge, at
    // its vertical middle, must be in the palette's highlight colour while the picture has the
    // keys.
    const QRect scroll = map->imagebox()->parentWidget()->parentWidget()->geometry();
    EXPECT_EQ(shown.pixelColor(scroll.left() - 2, scroll.center().y()), highlight);
    // Yes to the delete question removes the selected point, leaving one of two.
    w.prompter.answers = {Answer::Yes};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(w.r.camCount, 1);
}

// Menu shortcuts run their commands from every control, text boxes
// included, and never change a box's value.
TEST_F(RoutelyWindow, MenuShortcutsNeverChangeABox) {
    Window w;
    w.click(20, 20);
    w.click(40, 30);
    w.get<QListWidget>("pointlist")->setCurrentRow(1);
    w.form.show();
    w.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.form));
    QApplication::clipboard()->setText("999");
    struct Key {
        Qt::Key key;
        const char* asked; // the kind of question the command asks, or ""
    } keys[] = {{Qt::Key_V, "save"}, {Qt::Key_C, ""}, {Qt::Key_A, ""}, {Qt::Key_X, "ask"}};
    for (const char* name : {"Text1", "Text6", "Text4"}) {
        auto* box = w.get<QLineEdit>(name);
        for (const Key& k : keys) {
            // Qt key codes for letters equal their upper-case character codes, so `char(k.key)`
            // prints the letter.
            SCOPED_TRACE(std::string(name) + " Ctrl+" + char(k.key));
            box->setFocus();
            box->selectAll();
            const QString text = box->text();
            const PathPoint before = w.r.cam[2];
            // A cancelled file dialog and a No to any question, so each shortcut runs its command
            // without saving or exiting.
            w.prompter.files = {std::nullopt};
            w.prompter.answers = {Answer::No};
            w.prompter.log.clear();
            QTest::keyClick(box, k.key, Qt::ControlModifier);
            // The text is checked both while the box has focus and after leaving it, since leaving
            // is when a value would be taken and written to the point.
            EXPECT_EQ(box->text(), text);
            w.get<QListWidget>("pointlist")->setFocus();
            EXPECT_EQ(box->text(), text);
            EXPECT_EQ(w.r.cam[2].x, before.x);
            EXPECT_EQ(w.r.cam[2].height, before.height);
            EXPECT_EQ(w.r.cam[2].speed, before.speed);
            if (*k.asked) {
                ASSERT_FALSE(w.prompter.log.empty());
                EXPECT_EQ(w.prompter.log.back().kind, k.asked);
            }
        }
    }
    // The Ctrl+X question was answered No each time, so the window is still shown.
    EXPECT_TRUE(w.form.isVisible());
    // From the map picture too.
    w.prompter.files = {std::nullopt};
    w.prompter.log.clear();
    QTest::keyClick(w.picture(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_FALSE(w.prompter.log.empty());
    EXPECT_EQ(w.prompter.log.back().kind, "save");
}

// Every menu, and the main window's controls with the menu titles, use each
// access letter once.
TEST_F(RoutelyWindow, AccessLettersAreUnique) {
    Window w(0, 0, nullptr, false);
    // Returns the letter after the first `&` that is not doubled, in lower case; `&&` is a literal
    // ampersand and is skipped, a trailing `&` has no letter, and a caption without one gives a
    // null QChar.
    const auto letter = [](const QString& caption) -> QChar {
        for (int i = 0; i + 1 < caption.size(); ++i) {
            if (caption[i] != '&') continue;
            if (caption[i + 1] == '&') {
                ++i;
                continue;
            }
            return caption[i + 1].toLower();
        }
        return QChar();
    };
    QStringList windowLetters;
    // Menu titles go into `windowLetters` for the checks on the controls below; within each menu
    // every item other than a separator must have a letter, and no letter may repeat.
    for (QAction* top : w.form.menuBar()->actions()) {
        windowLetters << QString(letter(top->text()));
        QStringList seen;
        for (QAction* a : top->menu()->actions()) {
            if (a->isSeparator()) continue;
            const QChar c = letter(a->text());
            ASSERT_FALSE(c.isNull()) << a->text().toStdString();
            EXPECT_FALSE(seen.contains(QString(c)))
                << top->text().toStdString() << ": " << a->text().toStdString();
            seen << QString(c);
        }
    }
    // QAbstractButton also covers the check boxes and radio buttons; controls without an access
    // letter are skipped.
    for (QAbstractButton* b : w.form.centralWidget()->findChildren<QAbstractButton*>()) {
        const QChar c = letter(b->text());
        if (c.isNull()) continue;
        EXPECT_FALSE(windowLetters.contains(QString(c))) << b->text().toStdString();
        windowLetters << QString(c);
    }
    for (QLabel* l : w.form.centralWidget()->findChildren<QLabel*>()) {
        const QChar c = letter(l->text());
        if (c.isNull()) continue;
        EXPECT_FALSE(windowLetters.contains(QString(c))) << l->text().toStdString();
        windowLetters << QString(c);
    }
}

// Ticking Check1 enables Option4, and clicks in that mode add LookAt points (`lookCount`), which
// the list shows with the same start and end names.
TEST_F(RoutelyWindow, UntickingTheLookAtPathAsksAndNoKeepsThePoints) {
    Window w;
    auto* useLookAt = w.get<QCheckBox>("Check1");
    QTest::mouseClick(useLookAt, Qt::LeftButton);
    ASSERT_TRUE(w.get<QRadioButton>("Option4")->isEnabled());
    QTest::mouseClick(w.get<QRadioButton>("Option4"), Qt::LeftButton);
    w.click(5, 5);
    w.click(9, 9);
    ASSERT_EQ(w.r.lookCount, 2);
    EXPECT_EQ(w.listLines(), (QStringList{"Starting Point", "Ending Point"}));

    // No keeps the box ticked and both LookAt points.
    w.prompter.answers = {Answer::No};
    QTest::mouseClick(useLookAt, Qt::LeftButton);
    EXPECT_TRUE(logged(w.prompter, "This will delete your current Lookat path. Continue?"));
    EXPECT_TRUE(useLookAt->isChecked());
    EXPECT_EQ(w.r.lookCount, 2);

    // Yes unticks, empties the LookAt path, selects Option3 and disables Option4 again.
    w.prompter.answers = {Answer::Yes};
    QTest::mouseClick(useLookAt, Qt::LeftButton);
    EXPECT_FALSE(useLookAt->isChecked());
    EXPECT_EQ(w.r.lookCount, 0);
    EXPECT_TRUE(w.get<QRadioButton>("Option3")->isChecked());
    EXPECT_FALSE(w.get<QRadioButton>("Option4")->isEnabled());
}

// With one camera point the tick is refused with a message. With two it is accepted, and the
// buttons Command4 and Command1 and add mode are disabled, leaving change mode selected.
TEST_F(RoutelyWindow, LoopingIsRefusedWithOneCameraPointAndBlocksEditingWithMore) {
    Window w;
    w.click(10, 10);
    auto* looping = w.get<QCheckBox>("Check3");
    QTest::mouseClick(looping, Qt::LeftButton);
    EXPECT_FALSE(looping->isChecked());
    EXPECT_FALSE(w.r.isLooping);
    EXPECT_TRUE(logged(w.prompter, "Can't create a looping animation with only one camera point!"));

    w.click(20, 20);
    QTest::mouseClick(looping, Qt::LeftButton);
    EXPECT_TRUE(looping->isChecked());
    EXPECT_FALSE(w.get<QPushButton>("Command4")->isEnabled());
    EXPECT_FALSE(w.get<QPushButton>("Command1")->isEnabled());
    EXPECT_FALSE(w.get<QRadioButton>("Option2")->isEnabled());
    EXPECT_TRUE(w.get<QRadioButton>("Option1")->isChecked());
}

// Values typed with a comma are read as decimals. A box keeps the text as typed, while the other
// boxes showing the same point are rewritten with a dot.
TEST_F(RoutelyWindow, PointDataBoxesReadACommaAsTheDecimalSeparator) {
    Window w;
    w.click(10, 10);
    w.click(20, 20);
    w.get<QListWidget>("pointlist")->setCurrentRow(1);
    ASSERT_EQ(w.r.selected, 2);

    // Text6 sets the height above sea level; on flat ground at 0 the height above ground in Text7
    // is the same 12.5.
    w.enter("Text6", "12,5");
    EXPECT_DOUBLE_EQ(w.r.cam[2].height, 12.5);
    EXPECT_EQ(w.get<QLineEdit>("Text6")->text(), "12,5"); // kept as typed
    EXPECT_EQ(w.get<QLineEdit>("Text7")->text(), "12.5"); // flat ground at 0
    // Setting the height above ground also rewrites the absolute height box.
    w.enter("Text7", "3,25");
    EXPECT_DOUBLE_EQ(w.r.cam[2].height, 3.25);
    EXPECT_EQ(w.get<QLineEdit>("Text6")->text(), "3.25");

    w.enter("Text5", "2,25");
    EXPECT_FLOAT_EQ(w.r.cam[2].zoom, 2.25f);
    EXPECT_EQ(w.get<QLineEdit>("Text5")->text(), "2.25");

    // A zoom of 60 is rejected and the box returns to the old value.
    w.enter("Text5", "60"); // out of range: the old zoom stays
    EXPECT_FLOAT_EQ(w.r.cam[2].zoom, 2.25f);
    EXPECT_EQ(w.get<QLineEdit>("Text5")->text(), "2.25");

    // A 65-point grid ends at 64, so x = 99 is rejected and 33 is accepted.
    w.enter("Text1", "99"); // beyond the grid: the old x stays
    EXPECT_EQ(w.r.cam[2].x, 20);
    EXPECT_EQ(w.get<QLineEdit>("Text1")->text(), "20");
    w.enter("Text1", "33");
    EXPECT_EQ(w.r.cam[2].x, 33);

    // A negative speed is refused; the point keeps the speed of 50 it was given when added.
    w.enter("Text4", "-4"); // speeds stay above 0
    EXPECT_EQ(w.r.cam[2].speed, 50);
}

// Text that is not a number, typed into any point data box, leaves the
// point where it was and the box showing its value; the user is told. An
// emptied box gets its value back without a word.
TEST_F(RoutelyWindow, TextThatIsNoNumberKeepsThePointWithAMessage) {
    // With elevation (x + y) * 100 the ground differs from point to point, so a box that wrongly
    // moved the point would also change its height.
    Window w(65, 65, [](int x, int y) { return (x + y) * 100; });
    w.click(10, 20);
    w.click(30, 40);
    w.get<QListWidget>("pointlist")->setCurrentRow(0);
    ASSERT_EQ(w.r.selected, 1);
    // Text3 is given a typed value before the snapshot, so that field is also compared against
    // something entered through its box.
    w.enter("Text3", "7");
    const PathPoint before = w.r.cam[1];
    const char* boxes[] = {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7"};
    for (const char* box : boxes) {
        // "12abc" must be rejected whole rather than read as 12; "1.2.3" has too many separators;
        // the empty string tests clearing the box.
        for (const QString& typed : {QString("abc"), QString("12abc"), QString("1.2.3"), QString("")}) {
            SCOPED_TRACE(std::string(box) + " <- '" + typed.toStdString() + "'");
            const QString shown = w.get<QLineEdit>(box)->text();
            const std::size_t messages = w.prompter.log.size();
            // Typing an empty string presses no keys, so the box is cleared with Backspace over
            // the selected text.
            if (typed.isEmpty()) {
                auto* e = w.get<QLineEdit>(box);
                e->setFocus();
                e->selectAll();
                QTest::keyClick(e, Qt::Key_Backspace);
                EXPECT_EQ(e->text(), "");
                w.get<QListWidget>("pointlist")->setFocus();
            } else {
                w.enter(box, typed);
            }
            const PathPoint& p = w.r.cam[1];
            EXPECT_EQ(p.x, before.x);
            EXPECT_EQ(p.y, before.y);
            EXPECT_EQ(p.bank, before.bank);
            EXPECT_EQ(p.speed, before.speed);
            EXPECT_EQ(p.zoom, before.zoom);
            EXPECT_EQ(p.height, before.height);
            // The box shows again exactly what it showed before the bad input.
            EXPECT_EQ(w.get<QLineEdit>(box)->text(), shown);
            if (typed.isEmpty()) {
                EXPECT_EQ(w.prompter.log.size(), messages);
            } else {
                // Bad text gives exactly one message titled Error that quotes the input; an
                // emptied box gives none.
                ASSERT_EQ(w.prompter.log.size(), messages + 1);
                EXPECT_EQ(w.prompter.log.back().title, "Error");
                EXPECT_EQ(w.prompter.log.back().text,
                          "\"" + typed.toStdString() + "\" is not a number. The previous value is kept.");
            }
        }
    }
    // The water level box likewise.
    w.prompter.inputs = {std::string("deep")};
    QTest::mouseClick(w.get<QPushButton>("Command3"), Qt::LeftButton);
    EXPECT_EQ(w.r.waterLevel, kNoWater);
    EXPECT_EQ(w.prompter.log.back().text, "\"deep\" is not a number. The previous value is kept.");
}

// With three points, entering 3 at the insert prompt is refused. Entering 1 adds a point halfway
// between points 1 and 2: (10, 10) and (30, 30) give (20, 20) as the new cam[2].
TEST_F(RoutelyWindow, InsertAndDeleteAskTheirQuestions) {
    Window w;
    w.click(10, 10);
    w.click(30, 30);
    w.click(50, 10);
    w.prompter.inputs = {std::string("3")};
    QTest::mouseClick(w.get<QPushButton>("Command4"), Qt::LeftButton);
    EXPECT_TRUE(logged(w.prompter, "Invalid number."));
    EXPECT_EQ(w.r.camCount, 3);

    w.prompter.inputs = {std::string("1")};
    QTest::mouseClick(w.get<QPushButton>("Command4"), Qt::LeftButton);
    ASSERT_EQ(w.r.camCount, 4);
    EXPECT_EQ(w.r.cam[2].x, 20);
    EXPECT_EQ(w.r.cam[2].y, 20);
    EXPECT_EQ(w.listLines(),
              (QStringList{"Starting Point", "Camera Point #2", "Camera Point #3", "Ending Point"}));

    // The delete button with nothing selected only says so.
    QTest::mouseClick(w.get<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_TRUE(logged(w.prompter, "No point selected."));
    w.get<QListWidget>("pointlist")->setCurrentRow(1);
    w.prompter.answers = {Answer::Yes};
    // Delete on the list removes the selected point 2 after Yes, so the old point 3 at (30, 30)
    // moves down to cam[2].
    QTest::keyClick(w.get<QListWidget>("pointlist"), Qt::Key_Delete);
    EXPECT_EQ(w.r.camCount, 3);
    EXPECT_EQ(w.r.cam[2].x, 30);
}

// Attaching a handler enables the disabled Global Change item. The engine's messages come out in
// the window's prompter log.
TEST_F(RoutelyWindow, GlobalChangeMessagesGoThroughThePrompter) {
    Window w;
    w.click(10, 10);
    w.click(30, 30);
    // The global change dialog attaches itself to the menu item; its
    // operations report through the window's prompter.
    w.form.attachCommand(MainForm::Command::GlobalChange, [&] {
        // A speed change of -100 leaves every speed at 1, the smallest allowed, and reports
        // Finished processing. The unreadable "abc" asks for a valid number.
        w.form.engine().universalSpeedChange("-100", true);
        w.form.engine().universalSpeedChange("abc", true);
        w.form.refresh();
    });
    QAction* item = w.form.action("mnuGlobalChange");
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(w.r.cam[1].speed, 1);
    EXPECT_EQ(w.r.cam[2].speed, 1);
    EXPECT_TRUE(logged(w.prompter, "Finished processing."));
    EXPECT_TRUE(logged(w.prompter, "Please enter a valid number first."));
}

TEST_F(RoutelyWindow, ComputeNumberOfFramesTellsTheLengthAndEndsDone) {
    Window w;
    // With no points the count is refused; setting a status in between shows that a second refusal
    // leaves it alone.
    w.form.action("mnuFrames")->trigger(); // no points: refused, the status stays
    EXPECT_TRUE(logged(w.prompter, "No camera points designated for animation."));
    w.form.setStatus("X = 1, Y = 2, Z = 3.0");
    w.form.action("mnuFrames")->trigger();
    EXPECT_EQ(w.form.statusText().toStdString(), "X = 1, Y = 2, Z = 3.0");
    w.click(10, 10);
    w.click(50, 50);
    // With two points the result comes in a message titled Frame Count, and the status then reads
    // Done.
    w.form.action("mnuFrames")->trigger();
    EXPECT_EQ(w.prompter.log.back().title, "Frame Count");
    EXPECT_EQ(w.form.statusText().toStdString(), "Done.");
}

TEST_F(RoutelyWindow, HeightGraphClickSelectsAPointAndKeysSetItsHeight) {
    Window w;
    w.click(10, 10);
    w.click(20, 20);
    w.click(30, 10);
    w.form.action("mnuHeightGraph")->trigger();
    heightform* g = w.form.heightForm();
    // The menu item opens the height graph, whose picture takes the clicks and keys below.
    ASSERT_TRUE(g->isVisible());
    QWidget* pic = g->picture();
    // Three points at R = 10 span 20 samples: sample 16 is nearer to point
    // 3, sample 15 (half way) still belongs to point 2.
    QTest::mouseClick(pic, Qt::LeftButton, Qt::NoModifier, QPoint(pic->width() * 4 / 5 + 1, 5));
    // A click on the graph selects the nearest point, sets the list row and switches to change
    // mode.
    EXPECT_EQ(w.r.selected, 3);
    QTest::mouseClick(pic, Qt::LeftButton, Qt::NoModifier, QPoint(pic->width() * 3 / 4, 5));
    EXPECT_EQ(w.r.selected, 2);
    QTest::mouseClick(pic, Qt::LeftButton, Qt::NoModifier, QPoint(pic->width() / 2, 5));
    EXPECT_EQ(w.r.selected, 2);
    EXPECT_EQ(w.get<QListWidget>("pointlist")->currentRow(), 1);
    EXPECT_TRUE(w.get<QRadioButton>("Option1")->isChecked());

    // The graph spans the heights 5 - 10 ... 5 + 10: Up raises by 1/100 of 20.
    QTest::keyClick(pic, Qt::Key_Up);
    EXPECT_NEAR(w.r.cam[2].height, 5.2, 1e-6);
    QTest::keyClick(pic, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_NEAR(w.r.cam[2].height, 5.2 - (5.2 + 10 - (5 - 10)) / 25, 1e-5);
    // The height box shows the new height in format4's format.
    EXPECT_EQ(w.get<QLineEdit>("Text6")->text().toStdString(), format4(w.r.cam[2].height));

    // The graph's own Command1 closes it and unticks the menu item.
    QTest::mouseClick(g->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    EXPECT_FALSE(g->isVisible());
    EXPECT_FALSE(w.form.action("mnuHeightGraph")->isChecked());
}

// On screens of 1366 x 768 and larger no window covers another, none leaves
// the screen, the map is wide enough for its caption, and every terrain
// gets the view that suits it, whatever the terrain before had.
TEST_F(RoutelyWindow, WindowsStandSideBySideOnEveryScreen) {
    struct Load {
        int w, h;
        MapView view;
    };
    const Load loads[] = {{65, 65, MapView::Normal},   {1, 1, MapView::Normal},   {129, 129, MapView::Normal},
                          {4097, 4097, MapView::Half}, {65, 65, MapView::Normal}, {2, 700, MapView::Half}};
    // The third screen has a 24-pixel panel along the top, which leaves the free area at 0,24 with
    // size 1366 x 744.
    for (const QRect screen : {QRect(0, 0, 1366, 768), QRect(0, 0, 1600, 1000), QRect(0, 24, 1366, 744)}) {
        Window w(0, 0, nullptr, false);
        // The override replaces the screen's free area for the placement code, so the same test
        // covers each size on any display.
        w.form.screenAreaOverride = [screen] { return screen; };
        w.form.show();
        w.form.action("mnuHeightGraph")->trigger();
        // Every load happens in the same window, so each terrain follows another; a 65 x 65 load
        // after the 4097 one must go back to the normal view.
        for (const Load& l : loads) {
            SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()) +
                         ", terrain " + std::to_string(l.w) + "x" + std::to_string(l.h));
            // Big terrains once per run: they take a while to write.
            if (l.w == 4097 && screen.height() != 768) continue;
            const std::string file = w.dir.file("t" + std::to_string(l.w) + ".ter");
            suitetest::writeBytes(file, fixtures::terrainFile(l.w, l.h, 64, 0, nullptr));
            ASSERT_TRUE(w.form.ReadTerrain(file));
            // Placement runs from queued events, so they are processed before any geometry is
            // read.
            QApplication::processEvents();
            MapForm* map = w.form.mapForm();
            heightform* graph = w.form.heightForm();
            ASSERT_TRUE(map->isVisible());
            ASSERT_TRUE(graph->isVisible());
            EXPECT_EQ(map->view(), l.view);
            EXPECT_EQ(w.form.action("mnu50")->isChecked(), l.view == MapView::Half);
            const QRect main = w.form.frameGeometry(), m = map->frameGeometry(), g = graph->frameGeometry();
            EXPECT_FALSE(main.intersects(m));
            EXPECT_FALSE(main.intersects(g));
            EXPECT_FALSE(m.intersects(g));
            for (const QRect& r : {main, m, g})
                EXPECT_TRUE(screen.contains(r))
                    << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
            // The map is at least as wide as its title bar needs for the caption.
            EXPECT_GE(map->width(), titleBarWidth(map->windowTitle(), map->font()));
            // The map shows its whole picture when the screen has room for it.
            if (l.view == MapView::Normal) {
                // The picture's parent is the scroll area's viewport; in the normal view it must
                // hold the whole picture.
                EXPECT_GE(map->imagebox()->parentWidget()->width(), map->imagebox()->width());
                EXPECT_GE(map->imagebox()->parentWidget()->height(), map->imagebox()->height());
            }
        }
    }
}

// The main window, the map and the height graph with frames as a window
// manager draws them: a title bar, and a grip under the windows that can be
// resized. Every frame stays inside the free area, none covers another, and
// none is smaller than its layout needs.
TEST(WindowPlacement, MainMapAndGraphStayInsideTheFreeAreaSideBySide) {
    const QMargins fixed(1, 20, 1, 1), sizable(1, 20, 1, 5);
    struct Case {
        QRect screen;
        QSize picture; // the map's client size showing its whole picture
        bool whole;    // the screen has room for all of it
    };
    const Case cases[] = {
        {QRect(0, 0, 1366, 768), {300, 300}, true},
        {QRect(0, 0, 1366, 768), {700, 1300}, false}, // a doubled map, taller than the screen
        {QRect(0, 0, 1920, 1080), {530, 530}, true},
        {QRect(0, 0, 1920, 1080), {720, 1220}, false},
        {QRect(0, 0, 1920, 1080), {40, 40}, false},   // smaller than its layout
        {QRect(0, 24, 1366, 744), {520, 520}, false}, // a panel along the top
        {QRect(0, 24, 1920, 1056), {720, 1220}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.width()) + "x" + std::to_string(c.screen.height()) + "+" +
                     std::to_string(c.screen.top()) + ", map " + std::to_string(c.picture.width()) + "x" +
                     std::to_string(c.picture.height()));
        LayoutRequest r;
        r.available = c.screen;
        // The main window's starting position is off centre, so the test shows that the layout
        // moves it.
        r.main = QRect(c.screen.topLeft() + QPoint(100, 100), QSize(607, 605).grownBy(fixed));
        r.mapWanted = c.picture.grownBy(sizable);
        r.mapLeast = QSize(120, 100).grownBy(sizable);
        r.graph = QSize(278, 166).grownBy(sizable);
        r.graphLeast = QSize(200, 100).grownBy(sizable);
        const WindowLayout l = arrangeWindows(r);
        for (const QRect& f : {l.main, l.map, l.graph})
            EXPECT_TRUE(c.screen.contains(f))
                << f.x() << "," << f.y() << " " << f.width() << "x" << f.height();
        EXPECT_FALSE(l.main.intersects(l.map));
        EXPECT_FALSE(l.main.intersects(l.graph));
        EXPECT_FALSE(l.map.intersects(l.graph));
        // Only the map may be resized; the main window and the graph keep their frames' sizes.
        EXPECT_EQ(l.main.size(), r.main.size());
        EXPECT_EQ(l.graph.size(), r.graph);
        EXPECT_GE(l.map.width(), r.mapLeast.width());
        EXPECT_GE(l.map.height(), r.mapLeast.height());
        // The map meets the main window on its left, the tops level, and
        // the main window's left edge in the middle of the screen.
        EXPECT_EQ(l.map.right() + 1, l.main.left());
        EXPECT_EQ(l.map.top(), l.main.top());
        // For a 1366-wide screen the main window's left edge is at 683, and the map ends at 682.
        EXPECT_EQ(l.main.left(), c.screen.left() + c.screen.width() / 2);
        if (c.whole) EXPECT_EQ(l.map.size(), r.mapWanted);
    }
}

// The free area below a 24-pixel panel. A frame over the right and bottom edges is pushed back: x
// = 1366 - 400 = 966, y = 24 + 744 - 300 = 468. One taller than the area is cut to 744 at the top
// of the area, but never below its least height: with a least of 800 it hangs 56 pixels below the
// area.
TEST(WindowPlacement, AWindowIsMovedIntoTheFreeAreaAndCutNoSmallerThanItNeeds) {
    const QRect area(0, 24, 1366, 744);
    struct Case {
        QRect frame;
        QSize least;
        QRect placed;
    };
    const Case cases[] = {
        {QRect(100, 100, 400, 300), {}, QRect(100, 100, 400, 300)},     // inside: stays
        {QRect(1200, 600, 400, 300), {}, QRect(966, 468, 400, 300)},    // over the right and bottom edges
        {QRect(-50, 0, 400, 300), {}, QRect(0, 24, 400, 300)},          // under the panel, off the left
        {QRect(10, 30, 400, 900), {}, QRect(10, 24, 400, 744)},         // taller than the area: cut
        {QRect(10, 30, 400, 900), {400, 800}, QRect(10, 24, 400, 800)}, // but not below its least
    };
    for (const Case& c : cases)
        EXPECT_EQ(keepInside(area, c.frame, c.least), c.placed) << c.frame.x() << "," << c.frame.y();
    // Centring: x = (1366 - 600) / 2 = 383 and y = 24 + (744 - 700) / 2 = 46; a window taller than
    // the area keeps its top at 24.
    EXPECT_EQ(centredIn(area, QSize(600, 700)), QRect(383, 46, 600, 700));
    EXPECT_EQ(centredIn(area, QSize(600, 800)).topLeft(), QPoint(383, 24));
    // Beside an anchor: on its left; on its right when the left has no room.
    EXPECT_EQ(besideLeft(area, QRect(683, 100, 300, 400), QSize(300, 250)), QRect(383, 100, 300, 250));
    EXPECT_EQ(besideLeft(area, QRect(100, 100, 300, 400), QSize(300, 250)), QRect(400, 100, 300, 250));
    EXPECT_EQ(besideLeft(area, QRect(100, 600, 300, 100), QSize(300, 250)), QRect(400, 518, 300, 250));
}

// The windows open inside the screen's free area: the main window in its
// middle at start, and a doubled map of a tall terrain ending at the bottom
// of the area, with the height graph beside it.
TEST_F(RoutelyWindow, WindowsOpenInsideTheFreeAreaOfTheScreen) {
    for (const QRect screen : {QRect(0, 0, 1366, 768), QRect(0, 0, 1920, 1080), QRect(0, 24, 1366, 744)}) {
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "+" +
                     std::to_string(screen.top()));
        Window w(0, 0, nullptr, false);
        w.form.screenAreaOverride = [screen] { return screen; };
        w.form.show();
        QApplication::processEvents();
        const QRect start = w.form.frameGeometry();
        EXPECT_TRUE(screen.contains(start)) << start.x() << "," << start.y();
        // The starting frame is centred within 20 pixels across and 30 down.
        EXPECT_NEAR(start.center().x(), screen.center().x(), 20);
        EXPECT_NEAR(start.center().y(), screen.center().y(), 30);

        // A 351 x 601 terrain is too tall for these screens in the normal view, so the map is cut
        // in height.
        suitetest::writeBytes(w.dir.file("tall.ter"), fixtures::terrainFile(351, 601, 64, 0, nullptr));
        ASSERT_TRUE(w.form.ReadTerrain(w.dir.file("tall.ter")));
        QApplication::processEvents();
        // A map cut in height keeps the picture's whole width beside its scroll bar.
        QWidget* picture = w.form.mapForm()->imagebox();
        EXPECT_GE(picture->parentWidget()->width(), picture->width());
        // The 2x view makes the map taller still; it has to stay inside the area and no shorter
        // than its minimum size hint.
        w.form.action("mnu2x")->trigger();
        w.form.action("mnuHeightGraph")->trigger();
        QApplication::processEvents();
        MapForm* map = w.form.mapForm();
        heightform* graph = w.form.heightForm();
        ASSERT_TRUE(map->isVisible());
        ASSERT_TRUE(graph->isVisible());
        const QRect main = w.form.frameGeometry(), m = map->frameGeometry(), g = graph->frameGeometry();
        for (const QRect& r : {main, m, g})
            EXPECT_TRUE(screen.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        EXPECT_FALSE(main.intersects(m));
        EXPECT_FALSE(main.intersects(g));
        EXPECT_FALSE(m.intersects(g));
        EXPECT_GE(map->height(), map->minimumSizeHint().height());
        EXPECT_GE(graph->width(), graph->minimumSize().width());
    }
}

// At its smallest the height graph's button and box stand side by side.
TEST_F(RoutelyWindow, HeightGraphControlsNeverCoverEachOther) {
    Window w;
    heightform* g = w.form.heightForm();
    g->show();
    g->resize(g->minimumSize());
    QApplication::processEvents();
    auto* close = g->findChild<QPushButton*>("Command1");
    auto* top = g->findChild<QCheckBox*>("Check1");
    EXPECT_FALSE(close->geometry().intersects(top->geometry()));
    EXPECT_TRUE(g->rect().contains(top->geometry()));
    EXPECT_GE(top->width(), top->sizeHint().width());
    EXPECT_GE(close->width(), close->sizeHint().width());
}

TEST_F(RoutelyWindow, TerrainLoadingViewsAndAFailedLoad) {
    // 400 x 200 is too wide for the normal view, so the terrain opens in the 50% view and the menu
    // item is ticked.
    Window w(400, 200);
    EXPECT_EQ(w.form.mapForm()->view(), MapView::Half);
    EXPECT_TRUE(w.form.action("mnu50")->isChecked());
    EXPECT_EQ(w.form.mapForm()->windowTitle(), "Map [400x200] - \"t.ter\"");
    EXPECT_EQ(w.form.statusText(), "Done.");
    w.click(100, 100);
    w.click(200, 150);

    // A broken file: the messages, and everything as it was.
    suitetest::writeText(w.dir.file("bad.ter"), "TERRAGENTERRAIN XPTS");
    w.prompter.files = {w.dir.file("bad.ter")};
    w.form.action("mnuOpenTerrain")->trigger();
    EXPECT_TRUE(logged(w.prompter, "Opening a terrain file will delete any current path. Continue?"));
    EXPECT_EQ(w.r.terrain.width(), 400);
    EXPECT_EQ(w.r.camCount, 2);
    EXPECT_EQ(w.form.mapForm()->windowTitle(), "Map [400x200] - \"t.ter\"");
    EXPECT_FALSE(w.form.mapForm()->picture().empty());

    // The water level: asked, and the map repainted in blue below it.
    w.prompter.inputs = {std::string("0,5")};
    QTest::mouseClick(w.get<QPushButton>("Command3"), Qt::LeftButton);
    EXPECT_EQ(w.get<QPushButton>("Command3")->text(), "&Water level: 0.5");
    const std::uint32_t px = w.form.mapForm()->terrainPicture().at(30, 30);
    EXPECT_LT(common::redOf(px), common::blueOf(px));

    w.form.action("mnuStatistics")->trigger();
    EXPECT_EQ(w.prompter.log.back().title, "Terrain Statistics");
}

TEST_F(RoutelyWindow, PathFilesAndScriptFromTheWindow) {
    // elevation (x + y) * 32, so the ground height is (x + y) / 32.
    Window w(129, 129, [](int x, int y) { return (x + y) * 32; });
    w.click(20, 20);
    w.click(60, 40);
    w.click(100, 90);
    w.get<QListWidget>("pointlist")->setCurrentRow(1);
    w.enter("Text3", "-15");

    // The dialog returns "flight" and the file is written as "flight.cpf". The line of point 2
    // begins with its grid position, has a speed of 50, 1.414 and the -15 typed into Text3, and
    // ends with CR LF.
    w.prompter.files = {w.dir.file("flight")};
    w.form.action("mnuSavePath")->trigger();
    const std::string cpf = suitetest::readText(w.dir.file("flight.cpf"));
    EXPECT_NE(cpf.find("60,40,"), std::string::npos);
    EXPECT_NE(cpf.find(",50,1.414,-15\r\n"), std::string::npos);

    std::string chosenScript;
    // The hook stands in for the picture-base dialog. It gets the script's path and a true flag,
    // and returns the base written into the script's initanim line.
    w.form.chooseImageBase = [&](const std::string& script, bool same) {
        chosenScript = script;
        EXPECT_TRUE(same);
        return std::optional<std::string>(w.dir.file("frame"));
    };
    w.prompter.files = {w.dir.file("flight")};
    w.form.action("mnuSaveScript")->trigger();
    EXPECT_EQ(chosenScript, w.dir.file("flight.tgs"));
    const std::string tgs = suitetest::readText(w.dir.file("flight.tgs"));
    EXPECT_NE(tgs.find("initanim \"" + w.dir.file("frame") + "\", 1"), std::string::npos);
    EXPECT_NE(tgs.find("FRend"), std::string::npos);
    EXPECT_EQ(w.form.statusText(), "Done.");

    // New path, then the file back: the version is fine, the points return.
    w.prompter.answers = {Answer::Yes};
    // Yes to the new path question empties it; the second Yes lets the saved file replace it and
    // load its three points without starting an animation.
    w.form.action("mnuNewPath")->trigger();
    EXPECT_EQ(w.r.camCount, 0);
    w.prompter.answers = {Answer::Yes};
    w.prompter.files = {w.dir.file("flight.cpf")};
    w.form.action("mnuOpenPath")->trigger();
    EXPECT_EQ(w.r.camCount, 3);
    EXPECT_EQ(w.listLines(), (QStringList{"Starting Point", "Camera Point #2", "Ending Point"}));
    EXPECT_FALSE(w.r.animating);

    // A file without the tag line loads and warns; a refused version
    // question changes nothing.
    suitetest::writeText(w.dir.file("hand.cpf"),
                         "TotalCameraPoints\n2\nCameraPointsFollow\n1,2,3,50,1.414,0\n"
                         "5,6,7,50,1.414,0\n");
    w.prompter.answers = {Answer::Yes};
    w.prompter.files = {w.dir.file("hand.cpf")};
    w.form.action("mnuOpenPath")->trigger();
    EXPECT_EQ(w.r.camCount, 2);
    EXPECT_EQ(w.prompter.log.back().title, "CPF File Error");
    suitetest::writeText(w.dir.file("old.cpf"), "ROUTELY3FILE\nVersion\n2.5\nTotalCameraPoints\n0\n");
    // The first Yes allows replacing the path; the No answers the version question, so the two
    // points stay.
    w.prompter.answers = {Answer::Yes, Answer::No};
    w.prompter.files = {w.dir.file("old.cpf")};
    w.form.action("mnuOpenPath")->trigger();
    EXPECT_EQ(w.prompter.log.back().title, "Version Difference");
    EXPECT_EQ(w.r.camCount, 2);
}

TEST_F(RoutelyWindow, LightingControlAppliesANewDirection) {
    Window w(65, 65, [](int x, int y) { return (x * x + y * 3) * 4; });
    const common::Image32 before = w.form.mapForm()->terrainPicture();
    // The hook stands in for running the lighting dialog. Apply stays disabled until a choice
    // changes and is disabled again after applying.
    w.form.runLightingControl = [](liteform& f) {
        f.show();
        EXPECT_FALSE(f.applyButton()->isEnabled());
        QTest::mouseClick(f.findChild<QRadioButton*>("Option1_4"), Qt::LeftButton);
        QTest::mouseClick(f.findChild<QRadioButton*>("Option2_3"), Qt::LeftButton);
        EXPECT_TRUE(f.applyButton()->isEnabled());
        QTest::mouseClick(f.applyButton(), Qt::LeftButton);
        EXPECT_FALSE(f.applyButton()->isEnabled());
    };
    w.form.action("mnuLighting")->trigger();
    // The chosen options give the light direction (-3, 3) and a redrawn terrain picture.
    EXPECT_EQ(w.form.mapForm()->light().dx, -3);
    EXPECT_EQ(w.form.mapForm()->light().dy, 3);
    EXPECT_NE(w.form.mapForm()->terrainPicture().pixels, before.pixels);
}

TEST_F(RoutelyWindow, PreviewCameraReplacesThePathsOnTheMap) {
    Window w;
    w.click(10, 10);
    w.click(50, 50);
    MapForm* map = w.form.mapForm();
    // The path is drawn before the camera is shown: some pixels have the path colour.
    ASSERT_GT(std::count(map->picture().pixels.begin(), map->picture().pixels.end(), mapcolour::kPath), 0);
    CameraOverlay camera;
    camera.cameraX = 30;
    camera.cameraRow = 20;
    map->showCamera(&camera);
    // The camera column and row go through pixelX and pixelY and are truncated, not rounded.
    const QPoint c(static_cast<int>(map->mapGeometry().pixelX(30)),
                   static_cast<int>(map->mapGeometry().pixelY(20)));
    EXPECT_EQ(map->picture().at(c.x(), c.y()), 0xFFFF0000u);
    // While a camera is shown the paths vanish and the camera pixel gets the marker colour;
    // passing nullptr brings the paths back.
    EXPECT_EQ(std::count(map->picture().pixels.begin(), map->picture().pixels.end(), mapcolour::kPath), 0);
    map->showCamera(nullptr);
    EXPECT_NE(map->picture().at(c.x(), c.y()), 0xFFFF0000u);
    EXPECT_GT(std::count(map->picture().pixels.begin(), map->picture().pixels.end(), mapcolour::kPath), 0);
}

TEST_F(RoutelyWindow, ExitAsksAndMinimisingHidesTheMap) {
    Window w;
    w.form.show();
    ASSERT_TRUE(w.form.mapForm()->isVisible());
    // Minimising the main window hides the map and restoring shows it again; processEvents lets
    // the state change arrive.
    w.form.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_FALSE(w.form.mapForm()->isVisible());
    w.form.setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_TRUE(w.form.mapForm()->isVisible());

    // No to the question titled Exit Routely keeps the window open.
    w.prompter.answers = {Answer::No};
    w.form.action("mnuExit")->trigger();
    EXPECT_TRUE(w.form.isVisible());
    EXPECT_EQ(w.prompter.log.back().title, "Exit Routely");
    int exits = 0;
    QObject::connect(&w.form, &MainForm::exiting, [&] { ++exits; });
    w.prompter.answers = {Answer::Yes};
    // With Yes, closing emits `exiting` once and hides the main window and the map.
    w.form.close();
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(w.form.isVisible());
    EXPECT_FALSE(w.form.mapForm()->isVisible());
}

TEST_F(RoutelyWindow, AFileNamedAtStartOpensATerrainOrAPathFile) {
    Window w(65, 65, nullptr, /*load=*/false);
    suitetest::writeBytes(w.dir.file("t.ter"), fixtures::terrainFile(65, 65, 64, 0, nullptr));
    // A path file before any terrain: the program's own refusal, nothing loaded.
    w.form.OpenFile(w.dir.file("flight.cpf"));
    EXPECT_TRUE(logged(w.prompter, "Load a terrain file before loading a path file."));
    EXPECT_FALSE(w.r.terrainLoaded);
    // A terrain opens at once.
    w.form.OpenFile(w.dir.file("t.ter"));
    EXPECT_TRUE(w.r.terrainLoaded);
    // A path file once a terrain is there: its points replace the path.
    w.click(20, 20);
    w.click(40, 30);
    w.prompter.files = {w.dir.file("flight")};
    w.form.action("mnuSavePath")->trigger();
    w.prompter.answers = {Answer::Yes};
    w.form.action("mnuNewPath")->trigger();
    ASSERT_EQ(w.r.camCount, 0);
    // With a terrain loaded, the saved file is read and its two points replace the empty path.
    w.form.OpenFile(w.dir.file("flight.cpf"));
    EXPECT_EQ(w.r.camCount, 2);
}

namespace {

// A window with a flight of three camera points and a LookAt point, and the
// render dialog opened from the menu and handed to `use`.
void withRenderDialog(Window& w, const std::function<void(povrenderform&)>& use) {
    ASSERT_TRUE(w.r.loadCpfText("ROUTELY3FILE\nVersion\n3.23\nIsLookAtPath\n1\nTotalCameraPoints\n3\n"
                                "TotalLookatPoints\n1\nCameraPointsFollow\n8,8,30,50,1.414,0\n"
                                "30,12,30,50,1.414,0\n52,20,30,50,1.414,0\nLookatPointsFollow\n40,40,0\n"));
    bool ran = false;
    w.form.runPovRender = [&](povrenderform& f) {
        ran = true;
        use(f);
    };
    w.form.action("mnuRenderPov")->trigger();
    EXPECT_TRUE(ran);
}

} // namespace

// Skipped when no povray program is found. The last-frame spin box allows up to the frame count
// that RenderAnimation's Count mode returns. The folder hooks stand in for the folder dialog and
// for opening the folder afterwards.
TEST_F(RoutelyWindow, RenderFlightWithPovRayRendersTheChosenFramesAndShowsTheirFolder) {
    if (common::findProgram("povray").empty()) GTEST_SKIP() << "POV-Ray is not installed";
    Window w(65, 65, [](int x, int y) { return (x * y) % 3000; });
    withRenderDialog(w, [&](povrenderform& f) {
        f.show();
        auto* first = f.findChild<QSpinBox*>("spnFirst");
        auto* last = f.findChild<QSpinBox*>("spnLast");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(last->maximum(), w.r.RenderAnimation(RenderMode::Count, 0));
        std::string opened;
        f.chooseFolder = [&] { return std::optional<std::string>(w.dir.file("anim")); };
        f.openFolder = [&](const std::string& d) { opened = d; };
        QTest::mouseClick(f.findChild<QPushButton*>("cmdBrowse"), Qt::LeftButton);
        EXPECT_EQ(f.findChild<QLineEdit*>("txtFolder")->text().toStdString(), w.dir.file("anim"));
        // A small 48 x 36 picture and frames 2 to 3, two at a time, keep the rendering short.
        f.findChild<QSpinBox*>("spnWidth")->setValue(48);
        f.findChild<QSpinBox*>("spnHeight")->setValue(36);
        last->setValue(3);
        first->setValue(2);
        f.findChild<QSpinBox*>("spnAtOnce")->setValue(2);
        w.prompter.answers = {Answer::Yes};
        // The render button stays disabled while rendering; the wait gives up after 60 seconds.
        QTest::mouseClick(f.findChild<QPushButton*>("cmdRender"), Qt::LeftButton);
        EXPECT_FALSE(f.findChild<QPushButton*>("cmdRender")->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.rendering(); }, 60000));
        EXPECT_TRUE(f.result().allDone());
        // Frames 2 and 3 make two tasks and two PNG files in the frames subfolder, which is the
        // folder handed to the open hook.
        EXPECT_EQ(f.result().tasks.size(), 2u);
        EXPECT_EQ(f.findChild<QProgressBar*>("prgFrames")->value(), 100);
        EXPECT_EQ(opened, w.dir.file("anim/frames"));
        EXPECT_EQ(w.prompter.log.back().title, "Rendering Finished");
        EXPECT_EQ(f.findChild<QPushButton*>("cmdCancel")->text(), "Close");
        int pictures = 0;
        for (const auto& e : std::filesystem::directory_iterator(w.dir.file("anim/frames")))
            pictures += e.path().extension() == ".png";
        EXPECT_EQ(pictures, 2);
    });
}

TEST_F(RoutelyWindow, CancelStopsTheFramesStillRendering) {
    Window w;
    // A renderer that never finishes by itself.
    suitetest::writeText(w.dir.file("slow-render"), "#!/bin/sh\nexec sleep 60\n");
    std::filesystem::permissions(w.dir.file("slow-render"), std::filesystem::perms::owner_all);
    withRenderDialog(w, [&](povrenderform& f) {
        f.show();
        f.povray = w.dir.file("slow-render");
        f.findChild<QLineEdit*>("txtFolder")->setText(QString::fromStdString(w.dir.file("anim")));
        f.findChild<QSpinBox*>("spnAtOnce")->setValue(2);
        QTest::mouseClick(f.findChild<QPushButton*>("cmdRender"), Qt::LeftButton);
        auto* label = f.findChild<QLabel*>("lblProgress");
        // The label reads "2 rendering" when both of the two slots are busy.
        ASSERT_TRUE(QTest::qWaitFor([&] { return label->text().contains("2 rendering"); }, 20000));
        // Closing asks first; No keeps it rendering.
        w.prompter.answers = {Answer::No};
        // Closing while rendering asks first; No keeps the dialog rendering.
        f.close();
        EXPECT_TRUE(f.rendering());
        // Cancel stops both renderers; the result is marked cancelled and the label reports no
        // finished frames.
        QTest::mouseClick(f.findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.rendering(); }, 20000));
        EXPECT_TRUE(f.result().cancelled);
        EXPECT_TRUE(label->text().startsWith("Cancelled with 0 of")) << label->text().toStdString();
    });
}
