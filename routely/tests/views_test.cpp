// The preview, motion, options and small windows, driven through their
// controls (offscreen).
#include "common/fileio.h"
#include "common/qt/qtprompter.h"
#include "fixtures.h"
#include "routely/options.h"
#include "ui/animform.h"
#include "ui/motionforms.h"
#include "ui/oglwindow.h"
#include "ui/programicon.h"
#include "ui/smallforms.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace routely;
using namespace routely::ui;

namespace {

// Looks a control up by its object name among all descendants of w. A missing control records a
// failure that names it, but the test carries on and gets the null pointer back.
template <class T> T* get(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Clicks a check box or option button on its box, as a user does.
void click(QAbstractButton* b) {
    // The press lands 6 pixels in from the left edge at half the height, where the indicator sits
    // rather than the label text, so the toggle goes through the button's own hit test.
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(6, b->height() / 2));
}

// Types into a box and leaves it.
void enter(QLineEdit* box, const QString& text) {
    // Focus comes first so the key events reach this box. selectAll makes the typed text replace
    // the old value instead of being added to it.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    // Return is what lets the dialog act on the text, so values are checked and stored only after
    // this key.
    QTest::keyClick(box, Qt::Key_Return);
}

// Scans every prompt recorded so far for one whose text equals text exactly. An empty log gives
// false.
bool logged(const common::ScriptedPrompter& p, const std::string& text) {
    for (const auto& r : p.log)
        if (r.text == text) return true;
    return false;
}

// Runs `steps` one after another while the frame loop runs; each waits for
// its condition first.
struct Script {
    // Pairs of condition and action, run strictly in the order they were added. next is the index
    // of the first pair not yet run.
    std::vector<std::pair<std::function<bool()>, std::function<void()>>> steps;
    std::size_t next = 0;
    QTimer timer;
    Script() {
        // Every 5 ms the tick runs each step whose condition now holds, one after another, and
        // stops at the first step that is not ready. Several steps can fire in one tick, but never
        // out of order.
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            while (next < steps.size() && steps[next].first()) {
                // The action is copied out and next is advanced before it runs. An action that
                // adds steps, which may reallocate the vector, then does not call through a
                // dangling reference, and a tick arriving while it runs starts from the following
                // step.
                auto action = steps[next++].second;
                action();
            }
        });
        // The timer fires only while an event loop runs, so a Script must be built before the
        // blocking call that spins one, such as previewAnimation.
        timer.start();
    }
    void then(std::function<bool()> when, std::function<void()> act) { steps.push_back({when, act}); }
};

struct Preview {
    // A 129 by 129 terrain whose heights come from the lambda: (10, 10) gives (370 + 110) % 400 =
    // 80, so every height lies in 0 to 399.
    fixtures::Engine e{129, 129, [](int x, int y) { return (x * 37 + y * 11) % 400; }};
    QWidget main;
    // Declared after e so that e.r exists when the form is built from it, since members are
    // constructed in declaration order.
    animform form{e.r};
    Preview() {
        // The engine is pointed at this form, and the form at main, which the preview hides while
        // it plays and shows again at the end.
        e.r.view = &form;
        form.mainWindow = &main;
        main.show();
        // Three camera points give the preview a flight to play.
        e.addCam(10, 10, 60, 50);
        e.addCam(60, 30, 60, 50);
        e.addCam(110, 100, 60, 50);
    }
    // Fetches one of the form's buttons by object name through get, so a missing one fails the
    // test with its name.
    QPushButton* button(const char* name) { return get<QPushButton>(form, name); }
};

} // namespace

TEST(AnimForm, PlayPauseSeekAndHaltDriveThePlayState) {
    Preview p;
    Routely& r = p.e.r;
    // At 100 frames a second the label moves fast enough for the steps below to be reached
    // quickly, and the reported length is frames divided by 100.
    r.options.framesPerSecond = 100;
    QPushButton *play = p.button("Command3"), *pause = p.button("Command2"), *halt = p.button("Command1"),
                *go = p.button("Command4");
    QLabel* frame = get<QLabel>(p.form, "framelabel");
    QScrollBar* slider = p.form.frameSlider();
    std::vector<std::string> seen;
    bool pausedOk = false, playingOk = false, seekOk = false;
    Script s;
    // A pass that does not loop waits for ">".
    s.then([&] { return p.form.isVisible(); },
           [&] {
               // Before play is pressed the form must be idle: only play enabled, no timer
               // running, the main window hidden and PlayState at -1.
               seen.push_back(play->isEnabled() && !pause->isEnabled() && !p.form.timer()->isActive() &&
                                      !p.main.isVisible() && r.PlayState == -1
                                  ? "waiting"
                                  : "wrong start");
               QTest::mouseClick(play, Qt::LeftButton);
               playingOk =
                   p.form.timer()->isActive() && !play->isEnabled() && pause->isEnabled() && !go->isEnabled();
           });
    // Pausing once the label reaches 4 leaves room to seek back to an earlier frame.
    s.then([&] { return frame->text().toInt() >= 4; },
           [&] {
               QTest::mouseClick(pause, Qt::LeftButton);
               pausedOk =
                   !p.form.timer()->isActive() && play->isEnabled() && go->isEnabled() && !pause->isEnabled();
               // The slider counts from 0 while the label counts from 1, so value 2 is expected to
               // show frame "3". PlayState holds 2 until the seek is carried out.
               slider->setValue(2); // seek while paused
               seekOk = r.PlayState == 2;
           });
    // PlayState going back to -1 marks the seek as done, and only then is the frame label read.
    s.then([&] { return r.PlayState == -1 && frame->text() == "3"; },
           [&] {
               seen.push_back("sought to " + frame->text().toStdString() + " slider " +
                              std::to_string(slider->value()));
               // Halt sets PlayState to -2, which ends the loop inside previewAnimation and lets
               // it return.
               QTest::mouseClick(halt, Qt::LeftButton);
               seen.push_back(r.PlayState == -2 ? "halted" : "not halted");
           });
    // The log is emptied so that only the lines logged by this run are matched.
    p.e.prompter.log.clear();
    // Blocks while the preview runs its own loop. The Script timer drives the buttons from inside
    // that loop, and the call returns the frame on show at the halt.
    const int shown = r.previewAnimation();
    EXPECT_TRUE(playingOk);
    EXPECT_TRUE(pausedOk);
    EXPECT_TRUE(seekOk);
    EXPECT_EQ(seen, (std::vector<std::string>{"waiting", "sought to 3 slider 2", "halted"}));
    EXPECT_EQ(shown, 3);
    EXPECT_FALSE(p.form.isVisible());
    EXPECT_TRUE(p.main.isVisible());
    EXPECT_FALSE(p.form.timer()->isActive());
    EXPECT_FALSE(r.timerRunning);
    EXPECT_FALSE(r.animating);
    // Three frames at 100 fps give 3 / 100 = 0.03 seconds, with CR LF between the two lines of
    // text.
    EXPECT_TRUE(logged(p.e.prompter, "Total frames: 3\r\nLength of animation at 100 fps: 0.03 seconds"));
}

TEST(AnimForm, GoToAsksForAFrameAndRefusesOneOutsideTheFlight) {
    Preview p;
    Routely& r = p.e.r;
    QScrollBar* slider = p.form.frameSlider();
    std::vector<int> states;
    Script s;
    s.then(
        [&] { return p.form.isVisible(); },
        [&] {
            // The prompter answers the four Go clicks in order: far out of range, empty, 1 and 7.
            p.e.prompter.inputs = {std::string("9999"), std::string(""), std::string("1"), std::string("7")};
            for (int i = 0; i < 4; ++i) {
                // PlayState is reset before each click, so a refused answer shows as -1 rather
                // than the state the previous click left.
                r.PlayState = -1;
                QTest::mouseClick(p.button("Command4"), Qt::LeftButton);
                states.push_back(r.PlayState);
            }
            // The slider value is recorded last to show where the final accepted answer left it.
            states.push_back(slider->value());
            // Halt ends the preview; without it previewAnimation below would not return.
            QTest::mouseClick(p.button("Command1"), Qt::LeftButton);
        });
    r.previewAnimation();
    // Out of range and empty answers change nothing; 1 seeks to 1, 7 to 6.
    EXPECT_EQ(states, (std::vector<int>{-1, -1, 1, 6, 6}));
    // At least one refused answer must have logged this exact text.
    EXPECT_TRUE(logged(p.e.prompter, "Out of range of current animation."));
}

TEST(AnimForm, ThePreviewDrawsTheCameraOnTheMapAndTurnsTheDials) {
    Preview p;
    Routely& r = p.e.r;
    // At 200 fps the three overlays waited for below arrive quickly.
    r.options.framesPerSecond = 200;
    int overlays = 0, clears = 0;
    CameraOverlay last;
    // The hook gets an overlay for each drawn frame and null when the overlay is removed. last
    // keeps a copy of the newest one.
    p.form.drawOverlay = [&](const CameraOverlay* o) {
        if (!o) {
            ++clears;
            return;
        }
        ++overlays;
        last = *o;
    };
    Script s;
    s.then([&] { return p.form.isVisible(); },
           [&] { QTest::mouseClick(p.button("Command3"), Qt::LeftButton); });
    // Halting after three overlays ends the run, which is expected to clear the overlay exactly
    // once.
    s.then([&] { return overlays >= 3; }, [&] { QTest::mouseClick(p.button("Command1"), Qt::LeftButton); });
    r.previewAnimation();
    EXPECT_GE(overlays, 3);
    EXPECT_EQ(clears, 1);             // removed at the end
    EXPECT_EQ(last.lines.size(), 6u); // no LookAt path: no target cross
    // Picture2 must hold a drawn pixmap once frames have played.
    EXPECT_FALSE(get<QLabel>(p.form, "Picture2")->pixmap().isNull());
    // The heading label must end with the two-byte UTF-8 character given, so the expected text is
    // built with fromUtf8 rather than from plain bytes.
    EXPECT_EQ(get<QLabel>(p.form, "headinglabel")->text().right(1), QString::fromUtf8("\xC2\xB0"));
}

TEST(VehicleCam, TheMenuCheckAndTheDialogStayInStep) {
    fixtures::Engine e;
    QAction menu("&Vehicle Cam");
    menu.setCheckable(true);
    vecaform f(e.r);
    // The callback mirrors the dialog's enable state onto the checkable action.
    f.onEnabledChanged = [&](bool on) { menu.setChecked(on); };
    f.show();
    auto* enable = get<QCheckBox>(f, "Check1");
    // Ticking Check1 sets veca.enabled and reports through onEnabledChanged, so one click changes
    // both.
    click(enable);
    EXPECT_TRUE(e.r.veca.enabled);
    EXPECT_TRUE(menu.isChecked());
    // A path file can switch it off; the dialog shows that when it opens again.
    f.hide();
    // Changed directly while the dialog is hidden; showing it again must reload the box from
    // r.veca.
    e.r.veca.enabled = false;
    f.show();
    EXPECT_FALSE(enable->isChecked());

    // Hover disables the wheel base; small values warn and stay.
    click(get<QRadioButton>(f, "Option1"));
    EXPECT_TRUE(e.r.veca.hover);
    EXPECT_FALSE(get<QLineEdit>(f, "Text1")->isEnabled());
    click(get<QRadioButton>(f, "Option2"));
    EXPECT_TRUE(get<QLineEdit>(f, "Text1")->isEnabled());
    enter(get<QLineEdit>(f, "Text1"), "1");
    // A comma is taken as the decimal point: "0,25" is stored and shown back as "0.25".
    enter(get<QLineEdit>(f, "Text2"), "0,25");
    enter(get<QLineEdit>(f, "Text3"), "1");
    // Trailing zeros are dropped: "6.50" is stored as "6.5".
    enter(get<QLineEdit>(f, "Text4"), "6.50");
    EXPECT_EQ(e.r.veca.wheelBase, "1");
    EXPECT_EQ(e.r.veca.heightAboveTerrain, "0.25");
    EXPECT_EQ(get<QLineEdit>(f, "Text2")->text(), "0.25");
    EXPECT_EQ(e.r.veca.length, "1");
    EXPECT_EQ(e.r.veca.bankSmoothing, "6.5");
    // Every prompt since the engine was made is listed; the log must hold exactly three, each
    // titled Warning.
    std::vector<std::string> titles;
    for (const auto& rec : e.prompter.log)
        titles.push_back(rec.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Warning", "Warning", "Warning"}));
}

TEST(MotionDialogs, SunAndCloudBoxesFollowTheirRules) {
    fixtures::Engine e;
    bool sunMenu = false, cloudMenu = false;
    sunform sf(e.r);
    // The callback receives the moving state; here it sets sunMenu.
    sf.onMovesChanged = [&](bool on) { sunMenu = on; };
    sf.show();
    auto* head = get<QLineEdit>(sf, "Text1");
    // The heading box stays disabled until Check1 turns sun movement on.
    EXPECT_FALSE(head->isEnabled());
    click(get<QCheckBox>(sf, "Check1"));
    EXPECT_TRUE(sunMenu && head->isEnabled());
    // Headings are wrapped into one turn: -30 becomes -30 + 360 = 330.
    enter(head, "-30");
    // Altitude is clamped, so 95 is stored as 90.
    enter(get<QLineEdit>(sf, "Text2"), "95");
    // The comma is again the decimal point, and the value is wrapped: 400.5 - 360 = 40.5.
    enter(get<QLineEdit>(sf, "Text3"), "400,5");
    EXPECT_EQ(e.r.sun.startHeading, "330");
    EXPECT_EQ(e.r.sun.startAltitude, "90");
    EXPECT_EQ(e.r.sun.endHeading, "40.5");
    auto* preview = get<QPushButton>(sf, "Command2");
    // The preview button toggles, and its label reads "&Stop Preview" while the preview runs.
    QTest::mouseClick(preview, Qt::LeftButton);
    EXPECT_EQ(preview->text(), "&Stop Preview");
    // Waiting 250 ms lets the preview's timer run; the preview must still be going afterwards.
    QTest::qWait(250);
    EXPECT_TRUE(sf.previewing());
    QTest::mouseClick(get<QPushButton>(sf, "Command1"), Qt::LeftButton); // "&Ok" stops it
    EXPECT_FALSE(sf.previewing());
    EXPECT_EQ(preview->text(), "&Preview");
    // Shown again after Ok closed it. Unticking Check1 then resets the start heading to "0",
    // disables its box and reports false.
    sf.show();
    click(get<QCheckBox>(sf, "Check1"));
    EXPECT_FALSE(sunMenu);
    EXPECT_EQ(head->text(), "0");
    EXPECT_FALSE(head->isEnabled());

    cloudform cf(e.r);
    cf.onMovesChanged = [&](bool on) { cloudMenu = on; };
    cf.show();
    // The speed bar stays disabled until cloud movement is ticked on.
    auto* speed = get<QScrollBar>(cf, "HScroll1");
    EXPECT_FALSE(speed->isEnabled());
    click(get<QCheckBox>(cf, "Check1"));
    EXPECT_TRUE(cloudMenu);
    // Ticking sets the speed to 50, and its label shows it as a share of the maximum.
    EXPECT_EQ(speed->value(), 50);
    EXPECT_EQ(get<QLabel>(cf, "Label3")->text(), "50% of maximum");
    // Setting the direction bar stores the value straight into r.cloud, updates Label4 and redraws
    // Picture1.
    get<QScrollBar>(cf, "HScroll2")->setValue(90);
    EXPECT_EQ(e.r.cloud.direction, 90);
    EXPECT_EQ(get<QLabel>(cf, "Label4")->text(), "90 degrees");
    // The direction line points east: dark blue right of the centre.
    const QImage img = get<QLabel>(cf, "Picture1")->pixmap().toImage();
    EXPECT_EQ(img.pixelColor(60, 50).blue(), 170);
    EXPECT_EQ(img.pixelColor(50, 40), QColor(Qt::white));
    // Unticking clears the speed label and turns the bar off again.
    click(get<QCheckBox>(cf, "Check1"));
    EXPECT_TRUE(get<QLabel>(cf, "Label3")->text().isEmpty());
    EXPECT_FALSE(speed->isEnabled());
}

TEST(MotionDialogs, FovCalculatorAndItsCopyButton) {
    fixtures::Engine e;
    calcform f(e.r);
    std::string copied;
    // The copy button hands the zoom text to this hook, and copied records it.
    f.copyZoom = [&](const std::string& z) { copied = z; };
    f.show();
    // With nothing typed yet, Text2 starts at 25.452. Typing 90 into Text3 is expected to give 18.
    EXPECT_EQ(get<QLineEdit>(f, "Text2")->text(), "25.452");
    EXPECT_FALSE(get<QPushButton>(f, "Command3")->isEnabled()); // nothing selected
    enter(get<QLineEdit>(f, "Text3"), "90");
    EXPECT_EQ(get<QLineEdit>(f, "Text2")->text(), "18");
    // The "<----" button is expected to fill Text1 with 1.
    QTest::mouseClick(get<QPushButton>(f, "Command2"), Qt::LeftButton); // "<----"
    EXPECT_EQ(get<QLineEdit>(f, "Text1")->text(), "1");
    f.hide();
    // A point is added and selected while the dialog is hidden. Once it is shown again, Command3
    // is enabled and copies that point's zoom, "1".
    e.addCam(5, 5, 10);
    e.r.selectPoint(1);
    f.show();
    QTest::mouseClick(get<QPushButton>(f, "Command3"), Qt::LeftButton);
    EXPECT_EQ(copied, "1");
}

TEST(VisualizationOptions, AspectBoxRefusesAndClamps) {
    // A 257 by 257 terrain sets the sizes and memory figures checked below.
    fixtures::Engine e(257, 257);
    // The second argument says OpenGL is available; with false the 3-D frame is disabled, as the
    // end of the test shows.
    prevform f(e.r, true);
    std::pair<int, int> size{0, 0};
    // onViewSize receives the view width and height after an aspect change, and size keeps the
    // last pair.
    f.onViewSize = [&](int w, int h) { size = {w, h}; };
    f.show();
    EXPECT_EQ(get<QLabel>(f, "Label7")->text(), "3: Medium");
    // Detail: adaptive unless the uniform model is picked; the memory shown
    // is that of the model "Rebuild Terrain Model" makes. The error allowed
    // is typed in pixels.
    auto* uniform = get<QRadioButton>(f, "DetailUniform");
    auto* error = get<QDoubleSpinBox>(f, "DetailError");
    EXPECT_EQ(uniform->text(), "Uniform (step 3)");
    EXPECT_TRUE(get<QRadioButton>(f, "DetailAdaptive")->isChecked());
    EXPECT_TRUE(e.r.options.adaptive);
    EXPECT_EQ(get<QLabel>(f, "Label8")->text(), "0.1286 Mb");
    // Typing into the spin box updates options.maxError at once, without Return.
    error->selectAll();
    QTest::keyClicks(error, "2.5");
    EXPECT_EQ(e.r.options.maxError, 2.5);
    click(uniform);
    EXPECT_FALSE(e.r.options.adaptive);
    EXPECT_FALSE(error->isEnabled());
    // The uniform model is expected to take 1.4332 Mb, against 0.1286 Mb for the adaptive one.
    EXPECT_EQ(get<QLabel>(f, "Label8")->text(), "1.4332 Mb");
    EXPECT_EQ(get<QLabel>(f, "Label10")->text(), "250x188");
    auto* aspect = get<QLineEdit>(f, "Text1");
    // 7 is above the range, so the box is set back to 5 with a message. The view size follows: 250
    // / 5 = 50, giving 250 by 50.
    enter(aspect, "7");
    EXPECT_EQ(aspect->text(), "5");
    EXPECT_EQ(size, (std::pair{250, 50}));
    // 0.2 is below the range and becomes 0.5, both in the box and in r.vis.aspect, with a second
    // message.
    enter(aspect, "0.2");
    EXPECT_EQ(aspect->text(), "0.5");
    EXPECT_EQ(e.r.vis.aspect, "0.5");
    ASSERT_EQ(e.prompter.log.size(), 2u);
    EXPECT_EQ(e.prompter.log[0].text, "Aspect ratio must be between 0.5 and 5!");
    // The preset button sets 1.7777:1 without a message: 250 / 1.7777 is about 140.6, shown as
    // 250x141.
    QTest::mouseClick(get<QPushButton>(f, "Command4"), Qt::LeftButton); // 1.7777:1
    EXPECT_EQ(get<QLabel>(f, "Label10")->text(), "250x141");
    EXPECT_EQ(e.prompter.log.size(), 2u);
    get<QScrollBar>(f, "HScroll4")->setValue(3);
    EXPECT_EQ(e.r.vis.pathWidth, 3);
    // Check2 starts ticked, so one click turns the look-at target off.
    click(get<QCheckBox>(f, "Check2"));
    EXPECT_FALSE(e.r.vis.showLookatTarget);
    // Without OpenGL the 3-D options are off.
    prevform off(e.r, false);
    EXPECT_FALSE(get<QWidget>(off, "Frame2")->isEnabled());
}

TEST(Options, SaveAndRestoreFactoryPresets) {
    fixtures::Engine e;
    // Options are written to this file inside the engine's temporary folder.
    const std::string cfg = e.dir.file("routely.cfg");
    {
        // The 3-D view's detail, set in its own dialog, is saved with the
        // other values.
        prevform v(e.r, true);
        v.show();
        // HScroll5 sets the model step, which the Uniform label carries, as "Uniform (step 5)" is
        // checked later.
        get<QScrollBar>(v, "HScroll5")->setValue(5);
        click(get<QRadioButton>(v, "DetailUniform"));
        // Hiding and showing again must not lose the uniform choice.
        v.hide();
        v.show();
        EXPECT_TRUE(get<QRadioButton>(v, "DetailUniform")->isChecked());
        // Switching to adaptive allows the error to be entered, then uniform is chosen again, so
        // step, model choice and error must all be kept together.
        click(get<QRadioButton>(v, "DetailAdaptive"));
        auto* error = get<QDoubleSpinBox>(v, "DetailError");
        error->selectAll();
        QTest::keyClicks(error, "2.5");
        click(get<QRadioButton>(v, "DetailUniform"));
    }
    optsform f(e.r, cfg);
    f.show();
    // 0 is refused for Text1, which keeps its old value, 50.
    enter(get<QLineEdit>(f, "Text1"), "0"); // refused: the old value stays
    enter(get<QLineEdit>(f, "Text3"), "30");
    // 0 for the banking exaggeration is kept but logs the warning checked below.
    enter(get<QLineEdit>(f, "Text4"), "0"); // warns, kept
    get<QScrollBar>(f, "HScroll1")->setValue(20);
    click(get<QRadioButton>(f, "Option2"));
    EXPECT_EQ(get<QLineEdit>(f, "Text1")->text(), "50");
    EXPECT_EQ(e.r.options.framesPerSecond, 30);
    EXPECT_EQ(e.r.options.pathResolution, 20);
    EXPECT_EQ(get<QLabel>(f, "Label5")->text(), "20");
    EXPECT_FALSE(e.r.options.movingKeepsAboveTerrain);
    EXPECT_TRUE(logged(e.prompter,
                       "Warning: Having the banking exaggeration set to 0 will disable all auto-banking!"));
    // The folder dialog sets the default paths; cancel keeps them.
    std::vector<std::string> folders{e.dir.str(), ""};
    // Each call pops the next answer: the first returns the folder, the second an empty string,
    // which the dialog treats as cancel.
    f.chooseFolder = [&](const std::string&, const std::string&) {
        auto v = folders.front();
        folders.erase(folders.begin());
        return v;
    };
    QTest::mouseClick(get<QPushButton>(f, "Command3"), Qt::LeftButton);
    QTest::mouseClick(get<QPushButton>(f, "Command3"), Qt::LeftButton);
    // After the cancelled second choice, the default save path is still the first folder.
    EXPECT_EQ(e.r.options.defaultSavePath, e.dir.str());

    // Command1 writes cfg and logs the confirmation.
    QTest::mouseClick(get<QPushButton>(f, "Command1"), Qt::LeftButton);
    EXPECT_TRUE(logged(e.prompter, "Configuration file saved."));
    Options back;
    // Reading the file into a fresh Options shows that the fps and the path reached the disk.
    EXPECT_EQ(SetOptions(cfg, back, e.prompter), OptionsStatus::Loaded);
    EXPECT_EQ(back.framesPerSecond, 30);
    EXPECT_EQ(back.defaultSavePath, e.dir.str());
    // Read back as at start-up, the dialog shows the detail saved.
    {
        // A second engine reads cfg as the program does at start-up, so nothing is carried over
        // through e.r.
        fixtures::Engine next;
        EXPECT_EQ(SetOptions(cfg, next.r.options, next.prompter), OptionsStatus::Loaded);
        prevform v(next.r, true);
        v.show();
        EXPECT_EQ(get<QScrollBar>(v, "HScroll5")->value(), 5);
        EXPECT_TRUE(get<QRadioButton>(v, "DetailUniform")->isChecked());
        EXPECT_EQ(get<QRadioButton>(v, "DetailUniform")->text(), "Uniform (step 5)");
        EXPECT_EQ(get<QDoubleSpinBox>(v, "DetailError")->value(), 2.5);
        // The error value is kept even though its box is disabled, since the uniform model is
        // chosen.
        EXPECT_FALSE(get<QDoubleSpinBox>(v, "DetailError")->isEnabled());
    }

    // The reset button asks first: No keeps everything, and Yes restores the factory values.
    e.prompter.answers = {common::Answer::No, common::Answer::Yes};
    QTest::mouseClick(get<QPushButton>(f, "Command2"), Qt::LeftButton);
    EXPECT_EQ(e.r.options.framesPerSecond, 30);
    QTest::mouseClick(get<QPushButton>(f, "Command2"), Qt::LeftButton);
    EXPECT_EQ(get<QLineEdit>(f, "Text3")->text(), "24");
    EXPECT_EQ(get<QLineEdit>(f, "Text4")->text(), "3.2");
    EXPECT_TRUE(get<QRadioButton>(f, "Option1")->isChecked());
    EXPECT_EQ(get<QLabel>(f, "Label5")->text(), "10");
    EXPECT_EQ(e.r.options.modelStep, 3);
    EXPECT_TRUE(e.r.options.adaptive);
    EXPECT_EQ(e.r.options.maxError, 1.0);
    // What the file holds now is the factory state.
    Options fresh;
    // Set to 99 first, so the check shows that SetOptions filled in the factory 24 while reporting
    // the file as Missing.
    fresh.framesPerSecond = 99;
    EXPECT_EQ(SetOptions(cfg, fresh, e.prompter), OptionsStatus::Missing);
    EXPECT_EQ(fresh.framesPerSecond, 24);
    EXPECT_TRUE(fresh.defaultSavePath.empty());
}

// Enter in the "Reverse Camera Path?" box presses Cancel: nothing is
// reversed. The real box is shown and answered with the keyboard.
TEST(GlobalChange, EnterInTheReverseQuestionCancels) {
    // A real prompter with no parent, so the question is a real QMessageBox that the timer below
    // can find.
    common::QtPrompter prompter(nullptr);
    Routely r(prompter);
    suitetest::TempDir dir;
    // The terrain is written to disk and loaded through loadTerrain.
    suitetest::writeBytes(dir.file("t.ter"), fixtures::terrainFile(65, 65, 64, 0, nullptr));
    ASSERT_TRUE(r.loadTerrain(dir.file("t.ter")));
    // Camera points are numbered from 1; these become cam[1] and cam[2].
    ASSERT_TRUE(r.addcampoint(5, 5));
    ASSERT_TRUE(r.addcampoint(20, 20));
    modform f(r);
    f.show();
    QStringList asked;
    QTimer enter;
    enter.setInterval(20);
    // Every 20 ms, if a message box is the active modal widget, its title is noted and Return is
    // pressed on it.
    QObject::connect(&enter, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked << box->windowTitle();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    enter.start();
    // The click returns only once the box closes, because the box runs its own event loop, in
    // which the timer fires.
    QTest::mouseClick(get<QPushButton>(f, "Command6"), Qt::LeftButton);
    // Stopped at once so that no later box is answered.
    enter.stop();
    EXPECT_EQ(asked, QStringList{"Reverse Camera Path?"});
    // Both points keep their x, so the path was not reversed.
    EXPECT_EQ(r.cam[1].x, 5);
    EXPECT_EQ(r.cam[2].x, 20);
}

TEST(GlobalChange, EveryDialogCommandReachesThePaths) {
    fixtures::Engine e;
    e.addCam(5, 5, 10, 40);
    e.addCam(20, 20, 10, 60);
    modform f(e.r);
    f.show();
    // -100 is raised to the minimum speed, so both points get 1.
    enter(get<QLineEdit>(f, "Text1"), "-100");
    QTest::mouseClick(get<QPushButton>(f, "Command1"), Qt::LeftButton);
    EXPECT_EQ(e.r.cam[1].speed, 1);
    EXPECT_EQ(e.r.cam[2].speed, 1);
    // With Option2 chosen, entering 49 on a speed of 1 yields 50 on cam[1].
    click(get<QRadioButton>(f, "Option2"));
    enter(get<QLineEdit>(f, "Text1"), "49");
    QTest::mouseClick(get<QPushButton>(f, "Command1"), Qt::LeftButton);
    EXPECT_EQ(e.r.cam[1].speed, 50);
    // 0.01 is raised to 0.1 in the box, and Command2 applies that zoom to the points.
    enter(get<QLineEdit>(f, "Text2"), "0.01");
    EXPECT_EQ(get<QLineEdit>(f, "Text2")->text(), "0.1");
    QTest::mouseClick(get<QPushButton>(f, "Command2"), Qt::LeftButton);
    EXPECT_FLOAT_EQ(e.r.cam[2].zoom, 0.1f);
    enter(get<QLineEdit>(f, "Text3"), "7");
    // Check1 with 7 in Text3 gives a height of 7 on this ground.
    click(get<QCheckBox>(f, "Check1"));
    QTest::mouseClick(get<QPushButton>(f, "Command3"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(e.r.cam[1].height, 7); // flat ground at 0
    // The scripted Yes confirms the reversal, so cam[1] takes the last point's x, 20.
    e.prompter.answers = {common::Answer::Yes};
    QTest::mouseClick(get<QPushButton>(f, "Command6"), Qt::LeftButton);
    EXPECT_EQ(e.r.cam[1].x, 20);
    // Command5 needs the look-at path, which is off here, so only the message is logged.
    QTest::mouseClick(get<QPushButton>(f, "Command5"), Qt::LeftButton);
    EXPECT_TRUE(logged(e.prompter,
                       "Please activate \"Use Lookat Path\" on the main screen before using this function."));
    // Each confirmation must appear somewhere in the log kept since the engine was made.
    EXPECT_TRUE(logged(e.prompter, "Processing complete."));
    EXPECT_TRUE(logged(e.prompter, "Finished changing zoom values."));
}

// F1 opens routely's own pages, beside the program or where it is
// installed; without a browser, or without the pages, it says where they are.
TEST(SmallWindows, HelpOpensOurPagesOrSaysWhereTheyAre) {
    suitetest::TempDir d;
    // The two places for the pages follow from this folder: routely-help inside it, and
    // share/doc/routely under its parent.
    const std::string bin = d.file("bin");
    std::filesystem::create_directories(bin);
    const std::string installed = d.file("share/doc/routely");
    const std::string beside = d.file("bin/routely-help");
    common::ScriptedPrompter p;
    std::string opened;
    bool browser = true;
    // The opener records the page it was given and reports, through the browser flag, whether a
    // browser started.
    const auto open = [&](const std::string& page) {
        opened = page;
        return browser;
    };
    // No pages anywhere: both places named.
    showHelp(p, open, bin);
    EXPECT_EQ(opened, "");
    ASSERT_EQ(p.log.size(), 1u);
    EXPECT_EQ(p.log.back().title, "Help");
    EXPECT_NE(p.log.back().text.find(beside), std::string::npos) << p.log.back().text;
    EXPECT_NE(p.log.back().text.find(installed), std::string::npos) << p.log.back().text;
    // The note must not name the uppercase file name ROUTELY.HTM.
    EXPECT_EQ(p.log.back().text.find("ROUTELY.HTM"), std::string::npos);
    // Installed: opened there, without a word.
    std::filesystem::create_directories(installed);
    suitetest::writeText(installed + "/routely.html", "<html></html>");
    showHelp(p, open, bin);
    // Found under the install folder, the page is opened and no new prompt is logged.
    EXPECT_EQ(opened, installed + "/routely.html");
    EXPECT_EQ(p.log.size(), 1u);
    // Beside the program: those first.
    std::filesystem::create_directories(beside);
    suitetest::writeText(beside + "/routely.html", "<html></html>");
    showHelp(p, open, bin);
    // With both folders present, the copy beside the program wins.
    EXPECT_EQ(opened, beside + "/routely.html");
    // No browser: where the pages are.
    browser = false;
    // The opener is still called, but its false answer makes showHelp log where the pages are,
    // which is the second prompt.
    showHelp(p, open, bin);
    ASSERT_EQ(p.log.size(), 2u);
    EXPECT_NE(p.log.back().text.find(beside), std::string::npos) << p.log.back().text;
    EXPECT_NE(p.log.back().text.find("routely.html"), std::string::npos);
}

// Without an opener of its own F1 asks xdg-open and believes its answer,
// however late: when it finds no browser, the user learns where the pages are.
TEST(SmallWindows, HelpBelievesXdgOpen) {
    suitetest::TempDir d;
    const std::string pages = d.file("bin/routely-help");
    std::filesystem::create_directories(pages);
    suitetest::writeText(pages + "/routely.html", "<html></html>");
    std::filesystem::create_directories(d.file("path"));
    const std::string opener = d.file("path/xdg-open"), asked = d.file("asked");
    // Puts the given folder first on PATH and restores the old value in its destructor, so a
    // failed ASSERT still leaves PATH as it was.
    struct PathFirst {
        QByteArray old = qgetenv("PATH");
        explicit PathFirst(const std::string& dir) {
            qputenv("PATH", QByteArray::fromStdString(dir) + ":" + old);
        }
        ~PathFirst() { qputenv("PATH", old); }
    } path(d.file("path"));
    for (const int exitCode : {3, 0}) {
        SCOPED_TRACE(exitCode);
        // Removed first, so that its presence shows this round's call.
        std::filesystem::remove(asked);
        // The script writes its first argument to asked and exits with the chosen code.
        suitetest::writeText(opener, "#!/bin/sh\necho \"$1\" > \"" + asked + "\"\nexit " +
                                         std::to_string(exitCode) + "\n");
        // owner_all includes execute permission, so the shell can run the script.
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        common::ScriptedPrompter p;
        // No opener is given, so showHelp uses the xdg-open found on PATH. Its answer arrives
        // later, hence the waits below.
        showHelp(p, {}, d.file("bin"));
        if (exitCode == 0) {
            // qWaitFor processes events while it polls, for at most 20 s.
            EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(asked); }, 20000));
            // 300 ms more gives a late failure message time to arrive before the log is checked as
            // empty.
            QTest::qWait(300);
            EXPECT_TRUE(p.log.empty());
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !p.log.empty(); }, 20000));
            ASSERT_EQ(p.log.size(), 1u);
            EXPECT_NE(p.log.back().text.find("No web browser could be started"), std::string::npos);
            EXPECT_NE(p.log.back().text.find(pages), std::string::npos) << p.log.back().text;
        }
        ASSERT_TRUE(std::filesystem::exists(asked));
        EXPECT_EQ(suitetest::readText(asked), "file://" + pages + "/routely.html\n");
    }
}

// The title bar's close button of the preview halts it as "&Halt && Close"
// does: the frames played are the frames reported.
TEST(AnimForm, ClosingThePreviewByItsTitleBarHaltsIt) {
    Preview p;
    Routely& r = p.e.r;
    // At 100 fps the length is frames / 100 seconds: 7 frames give 0.07 and 12 give 0.12.
    r.options.framesPerSecond = 100;
    QLabel* frame = get<QLabel>(p.form, "framelabel");
    Script s;
    s.then([&] { return p.form.isVisible(); },
           [&] { QTest::mouseClick(p.button("Command3"), Qt::LeftButton); });
    // Closed while it plays: on a loaded machine a frame or two more may
    // have come before the close, so the frame on show is the one counted.
    int closedAt = 0;
    s.then([&] { return frame->text().toInt() >= 5; },
           [&] {
               closedAt = frame->text().toInt();
               // close() sends the same close event as the title bar's button, and the preview
               // must halt from it.
               p.form.close();
           });
    p.e.prompter.log.clear();
    const int shown = r.previewAnimation();
    EXPECT_GE(closedAt, 5);
    // Staying below 100 keeps the length under one second, so the expected text starts with "0.".
    EXPECT_LT(closedAt, 100);
    EXPECT_EQ(shown, closedAt);
    // Two digits after the point: 7 becomes "07", giving 0.07.
    const std::string hundredths = (closedAt < 10 ? "0" : "") + std::to_string(closedAt);
    EXPECT_TRUE(logged(p.e.prompter, "Total frames: " + std::to_string(closedAt) +
                                         "\r\nLength of animation at 100 fps: 0." + hundredths + " seconds"))
        << closedAt;
    EXPECT_FALSE(p.form.isVisible());
    EXPECT_TRUE(p.main.isVisible());
    EXPECT_FALSE(p.form.timer()->isActive());
}

// A small terrain after a big one holds only its own model.
TEST(OGLWindowModel, ABigModelIsLetGoForASmallOne) {
    // Heights x * y on a 257 by 257 grid reach 256 * 256.
    fixtures::Engine big(257, 257, [](int x, int y) { return x * y; });
    fixtures::Engine small(9, 9);
    OGLWindow w;
    // A step of 1 over all points holds more than 10 MB.
    w.rebuildModel(big.r.terrain, 1, kNoWater);
    EXPECT_GT(w.view()->heldBytes(), 10'000'000u);
    // The small terrain's model must replace the big one's storage, not add to it.
    w.rebuildModel(small.r.terrain, 1, kNoWater);
    EXPECT_LT(w.view()->heldBytes(), 100'000u);
    // The adaptive model holds two bytes a point, and lets go of the old
    // terrain's levels as well.
    w.rebuildModel(big.r.terrain, 1, kNoWater, true);
    EXPECT_EQ(w.view()->triangleCount(), 0u);
    // 257 * 257 = 66049 points, so between 2 and 3 bytes a point means between 132098 and 198147
    // bytes.
    EXPECT_GT(w.view()->heldBytes(), 257u * 257 * 2);
    EXPECT_LT(w.view()->heldBytes(), 257u * 257 * 3);
    w.rebuildModel(small.r.terrain, 1, kNoWater, true);
    EXPECT_LT(w.view()->heldBytes(), 10'000u);
}

TEST(SmallWindows, MovieResolutionHelpAboutAndGameQuestion) {
    HiQualForm h;
    EXPECT_EQ(h.resolution(), (std::pair{320, 240}));
    // Option6 picks 640 by 480.
    click(get<QRadioButton>(h, "Option6"));
    EXPECT_EQ(h.resolution(), (std::pair{640, 480}));
    // Command2 leaves no resolution chosen, which is reported as nullopt.
    QTest::mouseClick(get<QPushButton>(h, "Command2"), Qt::LeftButton);
    EXPECT_EQ(h.resolution(), std::nullopt);

    common::ScriptedPrompter p;
    std::string opened;
    // With no folder given, showHelp uses its default, and the check below runs only where
    // helpFilePath() exists.
    showHelp(p, [&](const std::string& page) {
        opened = page;
        return true;
    });
    if (common::fileExists(helpFilePath())) {
        EXPECT_EQ(opened, helpFilePath());
        EXPECT_TRUE(p.log.empty());
    }
    showHelp(p, [](const std::string&) { return false; }); // no browser: the note instead
    ASSERT_FALSE(p.log.empty());
    EXPECT_EQ(p.log.back().title, "Help");

    aboutform a(p);
    // The program's own icon, as its desktop entry and title bars show it.
    EXPECT_EQ(get<QLabel>(a, "Image1")->pixmap().toImage(), programIcon(48).toImage());
    // Command3 puts the web address on the clipboard and logs the confirmation.
    QTest::mouseClick(get<QPushButton>(a, "Command3"), Qt::LeftButton);
    EXPECT_EQ(p.log.back().text, "Web address copied to clipboard!");
    // The address the about box gives is the one every script names.
    const std::string web = QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(get<QLabel>(a, "Label1")->text().contains(QString::fromStdString(web)));
    fixtures::Engine e;
    e.addCam(10, 10, 40);
    e.addCam(50, 50, 40);
    const std::string script = e.dir.file("web.tgs");
    ASSERT_TRUE(e.r.saveScript(script, "frame"));
    // The header line ends in CR LF.
    EXPECT_NE(suitetest::readText(script).find("; Routely home: " + web + "\r\n"), std::string::npos);
    // A double-click on the icon is expected to bring up a box titled "Hello!".
    QTest::mouseDClick(get<QLabel>(a, "Image1"), Qt::LeftButton);
    EXPECT_EQ(p.log.back().title, "Hello!");

    // Two answers: an unknown game, then an empty one.
    p.inputs = {std::string("chess"), std::string("")};
    askFavouriteGame(p, nullptr);
    EXPECT_EQ(p.log.back().text, "Don't know that one!");
    // The question itself is logged, so after the empty answer the log grows by exactly one.
    const auto before = p.log.size();
    askFavouriteGame(p, nullptr);
    EXPECT_EQ(p.log.size(), before + 1); // only the question
}

TEST(Game, ServesScoresAMissedBallAndStops) {
    common::ScriptedPrompter p;
    pgame g(p, 42);
    g.show();
    auto* start = get<QPushButton>(g, "Command1");
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_TRUE(g.running());
    EXPECT_EQ(start->text(), "&Stop");
    // A new serve starts with the ball at the middle of the width.
    EXPECT_EQ(g.game().ballX, BounceGame::kWidth / 2);
    // The player's key stops the paddle; the ball goes past it at the top.
    QTest::keyClick(&g, Qt::Key_8);
    EXPECT_EQ(g.game().player.move, BounceGame::Move::Up);
    QTest::keyClick(&g, Qt::Key_5);
    // The ball is placed at the top near the right edge, moving right by 4 from kWidth - 4, with
    // ballStep 0. One step makes it a missed ball, which counts one point in Label1.
    g.game().ballX = BounceGame::kWidth - 4;
    g.game().ballY = 3;
    g.game().ballDx = 4;
    g.game().ballStep = 0;
    g.step();
    EXPECT_EQ(get<QLabel>(g, "Label1")->text(), "1");
    EXPECT_EQ(get<QLabel>(g, "Label2")->text(), "0");
    // A second click stops the game and gives the button its Start label back.
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_FALSE(g.running());
    EXPECT_EQ(start->text(), "&Start");
    // The seventh point ends the game with its box.
    QTest::mouseClick(start, Qt::LeftButton);
    // A very large intelligence is set before seven missed balls; after the seventh the game stops
    // and its closing box names the winner.
    g.game().intelligence = 1000000;
    for (int i = 0; i < 7; ++i) {
        g.game().ballX = BounceGame::kWidth - 4;
        g.game().ballY = 3;
        g.game().ballDx = 4;
        g.game().ballStep = 0;
        g.step();
    }
    EXPECT_FALSE(g.running());
    EXPECT_EQ(p.log.back().text, "Computer wins the game!");
}

TEST(OpenGLStartup, FailedProbesTurnOpenGLOffWithTheirMessages) {
    common::ScriptedPrompter p;
    // Ok starts OpenGL, while NoLibrary turns it off without a message.
    EXPECT_TRUE(PreOpenGLInit(GLProbe::Ok, p));
    EXPECT_FALSE(PreOpenGLInit(GLProbe::NoLibrary, p));
    EXPECT_TRUE(p.log.empty());
    // The other two failures also turn it off, and each logs one error box.
    EXPECT_FALSE(PreOpenGLInit(GLProbe::PixelFormatFailed, p));
    EXPECT_FALSE(PreOpenGLInit(GLProbe::InitFailed, p));
    ASSERT_EQ(p.log.size(), 2u);
    EXPECT_EQ(p.log[0].title, "Routely Error");
    // rfind from position 0 checks only the start of the text, so the message may carry more after
    // it.
    EXPECT_EQ(p.log[0].text.rfind("InitPixelFormat failed!", 0), 0u);
    EXPECT_EQ(p.log[1].text.rfind("OpenGL init failed!", 0), 0u);
}
