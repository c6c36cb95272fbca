/*
 * Drives the main window TfrmMain through gtest and Qt's test helpers, checking captions, palette,
 * strata engine state, the saved state file and the messages the window shows. Each test builds
 * the window in a temporary program folder that holds copies of the two shipped language files. A
 * scripted prompter stands in for message boxes and file dialogs, and its log records every
 * question. The runSlider and openUrl hooks are swapped for lambdas so that slider dialogs and the
 * browser never block. Calling open() again replaces the window, so a test can reopen it and see
 * what the previous instance wrote to settings.dat.
 */
#include "ui/mainwindow.h"

#include "common/bmp.h"
#include "common/fileio.h"
#include "common/ini.h"
#include "common/testing/files.h"
#include "common/testing/textroom.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

using namespace bandloom;
using namespace bandloom::ui;
namespace fs = std::filesystem;

namespace {
class WindowTest : public ::testing::Test {
  protected:
    // copy_file is called without an error_code, so it throws if the tests are not run from a
    // folder that contains language/. It also throws if the target already exists.
    void SetUp() override {
        fs::create_directories(dir / "language");
        // The shipped language files (the tests run in the source folder).
        fs::copy_file("language/deutsch.bll", dir / "language" / "deutsch.bll");
        fs::copy_file("language/english.bll", dir / "language" / "english.bll");
    }
    // The window goes before its folder.
    void TearDown() override { window.reset(); }
    // make_unique builds the new window before the assignment destroys the old one. A reference
    // returned by an earlier open() dangles after the next call. Tests that need the old window's
    // saved state call close() before reopening.
    TfrmMain& open(std::vector<std::string> args = {}) {
        TfrmMain::Options o;
        o.programDir = dir.string();
        // Keeping the state file inside the temporary folder means no test reads or writes the
        // real settings.
        o.statePath = (dir / "settings.dat").string();
        // The prompter is declared before window, so it outlives every window that points at it.
        o.prompter = &prompter;
        o.showSplash = false;
        // The args are handed over like a command line; one test puts "-style fusion" before a
        // settings file to show that the file is still found.
        o.args = std::move(args);
        window = std::make_unique<TfrmMain>(o);
        return *window;
    }
    // Must run before open(), because the window reads settings.dat while it is being constructed.
    void writeState(const std::string& text) {
        common::writeFileAtomic((dir / "settings.dat").string(), text);
    }
    std::string p(const std::string& name) const { return (dir / name).string(); }

    // Members are initialised in declaration order, so tmp exists before dir copies its path. The
    // window is declared last and is therefore destroyed first.
    suitetest::TempDir tmp{"bandloom-ui"};
    const fs::path dir = tmp.dir();
    common::ScriptedPrompter prompter;
    std::unique_ptr<TfrmMain> window;
};

// The first entry of the count list is 2, so n=4 selects index 2. Changing the index also hides or
// shows the colour panels and refreshes the palette.
void setCount(TfrmMain& w, int n) {
    w.listCol->setCurrentIndex(n - 2);
}
} // namespace

// These are the defaults with no state file: German texts, two colours, no undo, no preview and
// the random-distance mode.
TEST_F(WindowTest, StartsWithGermanCaptionsAndTwoColours) {
    TfrmMain& w = open();
    EXPECT_TRUE(prompter.log.empty());
    EXPECT_EQ(w.windowTitle(), "Bandloom 2.0");
    EXPECT_EQ(w.lblHeight->text(), "Höhe:");
    EXPECT_EQ(w.cmdClBlend->text(), "Überblenden - Farbe 1 => Farbe 2");
    EXPECT_EQ(w.mProgramm->title(), "&Programm");
    EXPECT_EQ(w.PageControl1->tabText(1), "Farbstreuung");
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    EXPECT_EQ(w.listCol->currentText(), "2");
    EXPECT_EQ(w.palette().size(), 2u);
    EXPECT_FALSE(w.mUndo->isEnabled());
    EXPECT_FALSE(w.sbPreview->isEnabled());
    EXPECT_TRUE(w.mRandomDistance->isChecked());
    EXPECT_FALSE(w.mRandomOrder->isChecked());
    EXPECT_FALSE(w.mDispMapGenerator->isEnabled());
    EXPECT_TRUE(w.imgPreview->isHidden());
    ASSERT_NE(w.findChild<QAction*>("MM0"), nullptr);
    EXPECT_TRUE(w.findChild<QAction*>("MM0")->isChecked());
}

TEST_F(WindowTest, CountListShowsAndHidesPanelsAndKeepsColours) {
    TfrmMain& w = open();
    setCount(w, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(w.colorPanels[i]->isHidden()) << i;
    // With a count of 4, panels 0 to 3 are shown and panel 4 is the first hidden one.
    EXPECT_TRUE(w.colorPanels[4]->isHidden());
    w.colorPanels[2]->setColor(rgb(1, 2, 3));
    w.colorPanels[3]->setColor(rgb(4, 5, 6));
    setCount(w, 2);
    EXPECT_TRUE(w.colorPanels[2]->isHidden());
    EXPECT_TRUE(w.colorPanels[3]->isHidden());
    EXPECT_EQ(w.palette().size(), 2u);
    setCount(w, 4);
    EXPECT_EQ(w.palette()[2], rgb(1, 2, 3));
    EXPECT_EQ(w.palette()[3], rgb(4, 5, 6));
}

TEST_F(WindowTest, ScatterButtonsAndBlend) {
    TfrmMain& w = open();
    setCount(w, 2);
    // All ten panels are set to white, hidden ones included, so any change made by a scatter
    // button is visible.
    for (ColorPanel* c : w.colorPanels)
        c->setColor(rgb(255, 255, 255));
    w.pColor1->setColor(rgb(40, 90, 160));
    w.pColor2->setColor(rgb(200, 50, 50));
    w.cmdCl1Mutate->click();
    EXPECT_NE(w.colorPanels[0]->color(), rgb(255, 255, 255));
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(w.colorPanels[i]->color(), rgb(255, 255, 255)) << i;
    w.cmdCl2Mutate->click();
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(w.colorPanels[i]->color(), rgb(255, 255, 255)) << i;

    setCount(w, 4);
    w.pColor1->setColor(rgb(0, 0, 0));
    w.pColor2->setColor(rgb(255, 255, 255));
    // The blend spreads from pColor1 to pColor2 over the four shown panels, with the end colours
    // at both ends.
    w.cmdClBlend->click();
    EXPECT_EQ(w.palette(),
              (std::vector<Color>{rgb(0, 0, 0), rgb(64, 64, 64), rgb(128, 128, 128), rgb(255, 255, 255)}));
}

TEST_F(WindowTest, GradientRepeatIsCorrectedToKeepStopsApart) {
    TfrmMain& w = open();
    setCount(w, 10);
    // Ten colours with a height of 300 and a repeat of 20 are expected to make the window lower
    // the repeat to 15 before generating.
    w.cmdRandomColorsClick();
    w.spinHeight->setValue(300);
    w.spinRepeat->setValue(20);
    w.cmdGenerateGradient->click();
    EXPECT_EQ(w.spinRepeat->value(), 15);
    EXPECT_EQ(w.engine().StrataHeight(), 300);
    EXPECT_TRUE(w.lblNoStrata->isHidden());
    EXPECT_FALSE(w.imgPreview->isHidden());
    EXPECT_TRUE(w.sbPreview->isEnabled());
    // The status line reports the height and the unchanged default width of 20.
    EXPECT_EQ(w.statusPanel0->text(), "Höhe: 300 - Breite: 20");
}

TEST_F(WindowTest, EqualColoursAreRefusedAndUndoFollowsTheEdits) {
    TfrmMain& w = open();
    for (ColorPanel* c : w.colorPanels)
        c->setColor(rgb(9, 9, 9));
    // Colours set directly on the panels reach the palette only through UpdateColorList.
    w.UpdateColorList();
    w.cmdGenerateStrata->click();
    ASSERT_EQ(prompter.texts().size(), 1u);
    // Identical colours make the generator show text 56 and leave the engine without strata.
    EXPECT_EQ(prompter.texts()[0], w.text(56).toStdString());
    EXPECT_EQ(w.engine().StrataHeight(), 0);
    EXPECT_FALSE(w.lblNoStrata->isHidden());

    w.colorPanels[1]->setColor(rgb(200, 9, 9));
    w.UpdateColorList();
    w.spinHeight->setValue(200);
    w.cmdGenerateStrata->click();
    // A fresh generation leaves undo off. Only the invert edit turns it on, and undoing that only
    // edit turns it off again.
    EXPECT_FALSE(w.mUndo->isEnabled());
    const Strata first = w.engine().strata();
    w.mInvert->trigger();
    EXPECT_TRUE(w.mUndo->isEnabled());
    w.mUndo->trigger();
    EXPECT_EQ(w.engine().strata(), first);
    EXPECT_FALSE(w.mUndo->isEnabled());
    EXPECT_FALSE(w.sbPreview->isEnabled()); // 200 rows fit the view
}

TEST_F(WindowTest, SliderDialogsAndTheirValues) {
    TfrmMain& w = open();
    QLocale::setDefault(QLocale(QLocale::German));
    w.tbHue->setValue(10);
    EXPECT_EQ(w.lblHV->text(), "0,40");
    QLocale::setDefault(QLocale::c());

    w.engine().setStrata(Strata{3, {rgb(128, 64, 200), rgb(10, 20, 30)}});
    std::vector<std::string> captions;
    int position = -1;
    // The hook receives the prepared dialog, so the test can read its starting position and press
    // OK instead of running it modally.
    w.runSlider = [&](TOKBottomDlg& d) {
        captions.push_back(d.windowTitle().toStdString());
        position = d.tbValue->value();
        d.OKBtn->click();
        return d.result();
    };
    w.mGammaClick();
    EXPECT_EQ(position, 200);
    EXPECT_EQ(captions.back(), "Gamma-Korrektur");
    // The gamma dialog opens at 200, and OK applies that gamma to every row.
    EXPECT_EQ(w.engine().strata().rows[0], GammaColor(rgb(128, 64, 200), 1 / 2.0 - 0.135));

    // The slider is moved but Cancel is pressed, so the strata must stay as they were.
    w.runSlider = [&](TOKBottomDlg& d) {
        d.tbValue->setValue(3);
        d.CancelBtn->click();
        return d.result();
    };
    const Strata before = w.engine().strata();
    w.mSmoothClick();
    EXPECT_EQ(w.engine().strata(), before);

    const Color r0 = before.rows[0], r1 = before.rows[1];
    // The position is read before it is set. The expected 1 shows that the cancelled 3 was not
    // kept for the next opening.
    w.runSlider = [&](TOKBottomDlg& d) {
        position = d.tbValue->value();
        d.tbValue->setValue(1);
        d.OKBtn->click();
        return d.result();
    };
    w.mSmoothClick();
    EXPECT_EQ(position, 1);
    // After a smoothing step of 1, the first row is the sum of row 0 and row 1 divided by three,
    // not by two.
    EXPECT_EQ(w.engine().strata().rows[0],
              rgb((red(r0) + red(r1)) / 3, (green(r0) + green(r1)) / 3, (blue(r0) + blue(r1)) / 3));
}

TEST_F(WindowTest, LanguagesFromTheMenu) {
    TfrmMain& w = open();
    ASSERT_EQ(w.languages().size(), 2u);
    QAction* mm1 = w.findChild<QAction*>("MM1");
    ASSERT_NE(mm1, nullptr);
    EXPECT_EQ(mm1->text(), "&English");
    // Triggering the English item swaps the check mark, all captions and the numbered text table.
    mm1->trigger();
    EXPECT_TRUE(mm1->isChecked());
    EXPECT_FALSE(w.findChild<QAction*>("MM0")->isChecked());
    EXPECT_EQ(w.lblHeight->text(), "Height:");
    EXPECT_EQ(w.mExit->text(), "E&xit");
    EXPECT_EQ(w.text(65), "Cancel");
    w.spinHeight->setValue(150);
    w.cmdGenerateGradient->click();
    EXPECT_EQ(w.statusPanel0->text(), "Height: 150 - Width: 20");
    // close() writes the chosen language file name to settings.dat, and the ini check reads it
    // back.
    w.close();
    common::IniFile ini;
    ASSERT_TRUE(ini.load((dir / "settings.dat").string()));
    EXPECT_EQ(ini.readString("settings", "language"), "english.bll");

    // The next start takes the language from the state file.
    TfrmMain& again = open();
    EXPECT_TRUE(again.findChild<QAction*>("MM1")->isChecked());
    EXPECT_EQ(again.lblWidth->text(), "Width:");
}

TEST_F(WindowTest, HelpOpensThePagesOfTheCurrentLanguage) {
    // Pages for both shipped languages, as the build and the package lay them out.
    const fs::path help = dir / "bandloom-help";
    for (const char* language : {"deutsch", "english"}) {
        fs::create_directories(help / language);
        common::writeFileAtomic((help / language / "index.html").string(), std::string("<html></html>"));
    }
    TfrmMain& w = open();
    // The help folder is found beside the language folder, as bandloom-help in the program folder.
    EXPECT_EQ(w.helpFolder, QString::fromStdString(help.string()));
    std::vector<QUrl> opened;
    const std::function<bool(const QUrl&)> browser = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    // Replacing openUrl records the URL instead of starting a browser.
    w.openUrl = browser;
    auto page = [&](const char* language) {
        return QUrl::fromLocalFile(QString::fromStdString((help / language / "index.html").string()));
    };
    EXPECT_EQ(w.mHelpContents->text(), "Bandloom-&Hilfe");
    EXPECT_EQ(w.mHelpContents->shortcut(), QKeySequence(Qt::Key_F1));
    w.show();
    w.activateWindow();
    // The window must be active, or the F1 key press would not reach the help action's shortcut.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.back(), page("deutsch"));

    // After the switch to English, both the help caption and the page opened follow the new
    // language.
    w.findChild<QAction*>("MM1")->trigger();
    EXPECT_EQ(w.mHelpContents->text(), "Bandloom &Help");
    w.mHelpContents->trigger();
    EXPECT_EQ(opened.back(), page("english"));

    // A language without pages of its own gets the German ones; a file of the classic 78 texts
    // keeps the built-in caption of the help item.
    std::string classic = "[fileinfo]\r\nname=Klassisch\r\nlength=78\r\n[text]\r\n";
    for (int i = 1; i <= 78; ++i)
        classic += "S" + std::to_string(i) + "=t" + std::to_string(i) + "\r\n";
    common::writeFileAtomic((dir / "language" / "klassisch.bll").string(), classic);
    // The state file selects the classic language, which has no help pages of its own.
    writeState("[settings]\r\nlanguage=klassisch.bll\r\n");
    TfrmMain& other = open();
    ASSERT_EQ(other.currentLanguage().fileName, "klassisch.bll");
    EXPECT_EQ(other.mHelpContents->text(), "Bandloom-&Hilfe");
    // The new window has its own hook, so the recorder must be installed again.
    other.openUrl = browser;
    other.mHelpContents->trigger();
    EXPECT_EQ(opened.back(), page("deutsch"));
    EXPECT_TRUE(prompter.log.empty());

    // No pages at all: the message names the page looked for.
    fs::remove_all(help);
    // With the folder gone, the only message shown must contain the German page's full path.
    other.mHelpContents->trigger();
    ASSERT_EQ(prompter.log.size(), 1u);
    EXPECT_NE(prompter.log[0].text.find((help / "deutsch" / "index.html").string()), std::string::npos);
}

TEST_F(WindowTest, InfoBoxShowsTheLicence) {
    TfrmMain& w = open();
    auto* licence = w.frmInfo->findChild<QLabel*>("lblLicence");
    ASSERT_NE(licence, nullptr);
    // The licence label has to mention the MIT licence.
    EXPECT_NE(licence->text().indexOf("MIT licence"), -1);
}

TEST_F(WindowTest, MissingLanguageFileFallsBackToTheFirst) {
    writeState("[settings]\r\nlanguage=klingon.bll\r\n");
    TfrmMain& w = open();
    // The unknown file name checks neither menu item, yet the first language file, deutsch.bll, is
    // still used.
    EXPECT_FALSE(w.findChild<QAction*>("MM0")->isChecked());
    EXPECT_FALSE(w.findChild<QAction*>("MM1")->isChecked());
    EXPECT_EQ(w.currentLanguage().fileName, "deutsch.bll");
}

TEST_F(WindowTest, ShortLanguageFileEndsTheProgram) {
    // The file declares 5 texts but holds only S1, which is written with a single byte for the
    // umlaut.
    common::writeFileAtomic((dir / "language" / "kurz.bll").string(),
                            std::string("[fileinfo]\r\nname=Kurz\r\nlength=5\r\n[text]\r\nS1=H\xF6he!\r\n"));
    writeState("[settings]\r\nlanguage=kurz.bll\r\n");
    TfrmMain& w = open();
    // A language file that is too short closes the window at start. The error text is English,
    // because the language could not be loaded.
    EXPECT_TRUE(w.closedAtStart());
    ASSERT_FALSE(prompter.texts().empty());
    EXPECT_EQ(prompter.texts().back(), "Language File Error!");
    EXPECT_EQ(w.lblHeight->text(), "Höhe!"); // applied up to where the texts ran out
}

TEST_F(WindowTest, NoLanguageFilesKeepsTheBuiltInTexts) {
    fs::remove_all(dir / "language");
    // An installed copy of the suite lends its language files to every program folder.
    if (!LanguageFolder(dir.string()).empty())
        GTEST_SKIP() << "language files installed in " << LanguageFolder(dir.string());
    TfrmMain& w = open();
    // Without language files the window stays open, shows one English message, keeps its built-in
    // German caption and leaves the language menu empty.
    EXPECT_FALSE(w.closedAtStart());
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"No language files found!"}));
    EXPECT_EQ(w.lblNoStrata->text(), "Es wurde noch keine Strata erzeugt");
    EXPECT_TRUE(w.mLanguage->actions().isEmpty());
}

TEST_F(WindowTest, StateFileWithoutColoursUnderRandomStart) {
    writeState("[settings]\r\nleft=50\r\ntop=60\r\nhue=7\r\ncoloption=0\r\ncolors=5\r\n"
               "col1=#000000\r\ncol2=#000000\r\ncol3=#000000\r\ncol4=#000000\r\ncol5=#000000\r\n");
    // With coloption 0 the saved colours are ignored: the count of 5 is kept but the palette is
    // random, so not all of it is black.
    TfrmMain& w = open();
    EXPECT_EQ(w.palette().size(), 5u);
    EXPECT_EQ(w.tbHue->value(), 7);
    EXPECT_NE(std::count(w.palette().begin(), w.palette().end(), rgb(0, 0, 0)), 5);
    w.close();
    common::IniFile ini;
    ASSERT_TRUE(ini.load((dir / "settings.dat").string()));
    EXPECT_EQ(ini.readInt("settings", "colors", 0), 5);
    // Under the random start, closing saves the colour count but no colour entries.
    EXPECT_FALSE(ini.hasKey("settings", "col1"));

    // With coloption 1 the saved colours are restored exactly, in order.
    writeState("[settings]\r\ncoloption=1\r\ncolors=3\r\ncol1=#80FF00\r\ncol2=#000000\r\ncol3=#0000FF\r\n");
    TfrmMain& last = open();
    EXPECT_EQ(last.palette(), (std::vector<Color>{rgb(128, 255, 0), rgb(0, 0, 0), rgb(0, 0, 255)}));
    EXPECT_EQ(last.colOption(), 1);
    // The panels beyond the saved palette stay white until shown.
    setCount(last, 5);
    EXPECT_EQ(last.palette()[3], rgb(255, 255, 255));
    EXPECT_EQ(last.palette()[4], rgb(255, 255, 255));
}

TEST_F(WindowTest, OptionsDialogKeepsTheLastPaletteForTheNextStart) {
    TfrmMain& w = open();
    setCount(w, 3);
    w.colorPanels[0]->setColor(rgb(1, 2, 3));
    w.UpdateColorList();
    bool shownRandom = false;
    // A zero-delay timer fires only once the options dialog's modal loop is running, so it can
    // read the dialog and press OK from inside it.
    QTimer::singleShot(0, [&] {
        shownRandom = w.frmOptions->rbRandom->isChecked();
        w.frmOptions->rbLast->setChecked(true);
        w.frmOptions->OKBtn->click();
    });
    w.mOptionsMenu->trigger();
    // The dialog opens on the random option because colOption was still 0.
    EXPECT_TRUE(shownRandom);
    EXPECT_EQ(w.colOption(), 1);
    const std::vector<Color> palette = w.palette();
    w.close();
    TfrmMain& next = open();
    EXPECT_EQ(next.palette(), palette);
}

TEST_F(WindowTest, SettingsFromTheCommandLineAndTheMenus) {
    common::writeFileAtomic(p("three.bl2"), std::string("[settings]\r\ncolors=3\r\nheight=120\r\n"));
    TfrmMain& w = open({"-style", "fusion", p("three.bl2")});
    // The settings file given on the command line sets the height and three colours. The width
    // keeps its default of 20, and the colours are white.
    EXPECT_EQ(w.spinHeight->value(), 120);
    EXPECT_EQ(w.spinWidth->value(), 20);
    EXPECT_EQ(w.palette(), (std::vector<Color>(3, rgb(255, 255, 255))));

    // Saving over an existing file asks first; No keeps it.
    prompter.files = {p("three.bl2")};
    prompter.answers = {common::Answer::No};
    w.mSaveSettings->trigger();
    std::string text;
    ASSERT_TRUE(common::readTextFile(p("three.bl2"), text));
    EXPECT_EQ(text.find("col1"), std::string::npos);
    EXPECT_EQ(prompter.log.back().text, w.text(61).toStdString());

    setCount(w, 5);
    // A name without an extension is saved with ".bl2" added.
    prompter.files = {p("five")};
    w.mSaveSettings->trigger();
    common::IniFile ini;
    ASSERT_TRUE(ini.load(p("five.bl2")));
    EXPECT_EQ(ini.readInt("settings", "colors", 0), 5);
    EXPECT_TRUE(ini.hasKey("settings", "col5"));

    setCount(w, 2);
    prompter.files = {p("five.bl2")};
    // Loading the five-colour file raises the count from 2 back to 5.
    w.mLoadSettings->trigger();
    EXPECT_EQ(w.palette().size(), 5u);
}

TEST_F(WindowTest, StrataFilesAndClipboard) {
    TfrmMain& w = open();
    prompter.files = {p("none.bmp")};
    // Saving with no strata only shows text 62.
    w.mSaveStrata24->trigger();
    EXPECT_EQ(prompter.texts().back(), w.text(62).toStdString());

    // In the 9 by 50 image only column 0 carries colour (red 200, green equal to the row). Loading
    // gives a strata height of 50, which fits the view, so the preview scroll bar stays off.
    common::Image32 pic(9, 50, common::makeRgb(0, 0, 0));
    for (int y = 0; y < 50; ++y)
        pic.at(0, y) = common::makeRgb(200, y, 0);
    ASSERT_TRUE(common::writeBmp24(p("fifty.bmp"), pic));
    prompter.files = {p("fifty.bmp")};
    w.mLoadFromFile->trigger();
    EXPECT_EQ(w.engine().StrataHeight(), 50);
    EXPECT_EQ(w.spinHeight->value(), 100); // the field keeps its minimum
    EXPECT_EQ(w.spinWidth->value(), 20);
    EXPECT_FALSE(w.sbPreview->isEnabled());

    // Yes answers the grey-conversion question asked by 8-bit saves, and "grey" is saved as
    // grey.bmp.
    prompter.answers = {common::Answer::Yes};
    prompter.files = {p("grey")};
    w.mSaveStrata8->trigger();
    common::Image32 back;
    ASSERT_TRUE(common::readBmp(p("grey.bmp"), back));
    EXPECT_EQ(back.height, 50);
    for (Color c : w.engine().strata().rows)
        EXPECT_TRUE(red(c) == green(c) && green(c) == blue(c));
    // Row 10 came from rgb(200, 10, 0), so its preview pixel must show that colour's grey value.
    EXPECT_EQ(w.imgPreview->pixmap().toImage().pixel(5, 10),
              QColor(GrayOf(rgb(200, 10, 0)), GrayOf(rgb(200, 10, 0)), GrayOf(rgb(200, 10, 0))).rgb());

    QApplication::clipboard()->clear();
    const Strata before = w.engine().strata();
    // Pasting from an empty clipboard shows text 55 and changes nothing.
    w.PastefromClipboard1->trigger();
    EXPECT_EQ(prompter.texts().back(), w.text(55).toStdString());
    w.mCopytoClipboard->trigger();
    w.mInvert->trigger();
    // Pasting the strata copied before the inversion restores them.
    w.PastefromClipboard1->trigger();
    EXPECT_EQ(w.engine().strata(), before);
}

namespace {
// The access letter of a menu text, or 0 when it has none.
QChar accessLetter(const QString& t) {
    // The bound i + 1 < size ignores a trailing '&'. "&&" is an escaped ampersand and is skipped,
    // so "Save && &Load" gives 'l'. Letters are lower-cased, so "&E" and "&e" count as the same
    // letter.
    for (int i = 0; i + 1 < t.size(); ++i) {
        if (t[i] != '&') continue;
        if (t[i + 1] != '&') return t[i + 1].toLower();
        ++i;
    }
    return QChar();
}

// Every item of the menu and its sub-menus has an access letter, none twice
// in one menu.
void expectAccessLetters(const QMenu* menu) {
    QString seen;
    // Each sub-menu gets its own set of seen letters through the recursion, and separators are
    // skipped.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const QChar c = accessLetter(a->text());
        EXPECT_FALSE(c.isNull()) << a->text().toStdString();
        EXPECT_FALSE(seen.contains(c)) << a->text().toStdString();
        seen += c;
        if (a->menu()) expectAccessLetters(a->menu());
    }
}

const char* const kLanguages[] = {"MM0", "MM1"}; // Deutsch, English
} // namespace

TEST_F(WindowTest, EveryTextFitsItsControlInBothLanguages) {
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        TfrmMain& w = open();
        w.findChild<QAction*>(language)->trigger();
        w.show();
        // The widest status line: the longest height and width.
        w.spinHeight->setValue(10000);
        w.spinWidth->setValue(100);
        w.cmdGenerateGradient->click();
        QApplication::processEvents();
        EXPECT_EQ(w.statusPanel0->text(), w.text(1) + " 10000 - " + w.text(2) + " 100");
        EXPECT_EQ(suitetest::clippedTexts(w), std::vector<std::string>{});

        // The dialogs, each as its menu item fills it.
        std::vector<std::string> clipped;
        // The dialog is shown only long enough to measure its texts and is never accepted, so the
        // strata stay unchanged.
        w.runSlider = [&](TOKBottomDlg& d) {
            d.show();
            for (const std::string& c : suitetest::clippedTexts(d))
                clipped.push_back(c);
            d.hide();
            return -1.0;
        };
        w.mAddStripes->trigger();
        w.mSmooth->trigger();
        w.mGamma->trigger();
        for (QDialog* d : std::initializer_list<QDialog*>{w.frmOptions, w.frmInfo}) {
            // d is captured by value because the loop variable changes. The timer runs inside the
            // modal loop that the trigger on the next line starts.
            QTimer::singleShot(0, [&, d] {
                for (const std::string& c : suitetest::clippedTexts(*d))
                    clipped.push_back(c);
                d->reject();
            });
            (d == w.frmOptions ? w.mOptionsMenu : w.mInfo)->trigger();
        }
        EXPECT_EQ(clipped, std::vector<std::string>{});
        w.close();
    }
}

TEST_F(WindowTest, MenusHaveAccessLettersAndOpenFromTheKeyboard) {
    // One window switches language in place, and the access letters are checked in each language.
    TfrmMain& w = open();
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        w.findChild<QAction*>(language)->trigger();
        QString bar;
        for (QAction* top : w.menuBar()->actions()) {
            const QChar c = accessLetter(top->text());
            EXPECT_FALSE(c.isNull()) << top->text().toStdString();
            EXPECT_FALSE(bar.contains(c)) << top->text().toStdString();
            bar += c;
            expectAccessLetters(top->menu());
        }
    }
    // The shortcuts stay.
    EXPECT_EQ(w.mCopytoClipboard->shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(w.mUndo->shortcut(), QKeySequence(QKeySequence::Undo));

    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // F10 activates the first menu, Programm.
    QTest::keyClick(&w, Qt::Key_F10);
    EXPECT_EQ(w.menuBar()->activeAction(), w.mProgramm->menuAction());
    // Two Escape presses leave the menu bar.
    QTest::keyClick(w.mProgramm, Qt::Key_Escape);
    QTest::keyClick(w.mProgramm, Qt::Key_Escape);
    // Alt with the Edit menu's letter (English: "&Edit").
    QTest::keyClick(&w, Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(w.menuBar()->activeAction(), w.mEdit->menuAction());
    QTest::keyClick(w.mEdit, Qt::Key_Escape);
}

TEST_F(WindowTest, RememberedPositionOffTheScreensGivesACentredWindow) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();

    writeState("[settings]\r\nleft=50\r\ntop=60\r\n");
    // A position that is on screen is restored exactly.
    EXPECT_EQ(open().pos(), QPoint(50, 60));

    // The three points lie far to the right and above the screen, to the left of it, and at the
    // very bottom edge.
    const QPoint offScreen[] = {{5000, -300}, {-700, 40}, {40, area.bottom() - 5}};
    for (QPoint p : offScreen) {
        writeState("[settings]\r\nleft=" + std::to_string(p.x()) + "\r\ntop=" + std::to_string(p.y()) +
                   "\r\n");
        TfrmMain& w = open();
        SCOPED_TRACE(std::to_string(p.x()) + "," + std::to_string(p.y()));
        // A 20-pixel strip at the top of the window must lie inside the available area. The
        // window's centre must be within 8 pixels of the area's centre horizontally and 24 pixels
        // vertically.
        EXPECT_TRUE(area.contains(QRect(w.pos(), QSize(w.width(), 20))));
        EXPECT_LE(std::abs(w.pos().x() + w.width() / 2 - area.center().x()), 8);
        EXPECT_LE(std::abs(w.pos().y() + w.height() / 2 - area.center().y()), 24);
    }
}

TEST_F(WindowTest, StrataSavesAskOnceBeforeReplacingAFile) {
    TfrmMain& w = open();
    setCount(w, 3);
    w.cmdRandomColors->click();
    w.cmdGenerateStrata->click();
    // The text is not a BMP, so reading the file back shows whether it was replaced.
    const std::string original = "not a strata, but the user's file";
    for (QAction* save : {w.mSaveStrata24, w.mSaveStrata8}) {
        SCOPED_TRACE(save->objectName().toStdString());
        common::writeFileAtomic(p("old.bmp"), original);
        // Clearing the log means only the questions of this round are counted.
        prompter.log.clear();
        // 8-bit saves first ask about the grey conversion.
        auto saveAnswering = [&](common::Answer replace) {
            prompter.answers = {replace};
            // The grey question comes first in 8-bit saves, so the replace answer is the second
            // one in the queue.
            if (save == w.mSaveStrata8) prompter.answers.push_front(common::Answer::Yes);
            prompter.files = {p("old.bmp")};
            save->trigger();
        };
        saveAnswering(common::Answer::No);
        std::string kept;
        ASSERT_TRUE(common::readTextFile(p("old.bmp"), kept));
        EXPECT_EQ(kept, original);
        const auto asks = std::count_if(prompter.log.begin(), prompter.log.end(), [&](const auto& r) {
            return r.kind == "ask" && r.text == w.text(61).toStdString();
        });
        // Each save asks the replace question (text 61) exactly once.
        EXPECT_EQ(asks, 1);

        saveAnswering(common::Answer::Yes);
        common::Image32 back;
        // After Yes, the file must now read as a BMP.
        EXPECT_TRUE(common::readBmp(p("old.bmp"), back));
    }
    // A new file is written without a question.
    prompter.log.clear();
    prompter.files = {p("new")};
    w.mSaveStrata24->trigger();
    EXPECT_TRUE(common::fileExists(p("new.bmp")));
    // The only log entry for a new file is the save dialog itself, with no replace question.
    EXPECT_TRUE(prompter.log.size() == 1 && prompter.log[0].kind == "save");
}
