// The frame queue on a farm, driven through the "Animation" page's controls
// offscreen, with the stand-in Terragen on this computer's processors.
#include "common/qt/qtprompter.h"
#include "common/testing/files.h"
#include "fixtures.h"
#include "render/farmqueue.h"
#include "ui/dialogs.h"
#include "ui/farmpanel.h"
#include "ui/tgfileview.h"
#include "ui/tune.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace fx;
using namespace worldtuner;
using namespace worldtuner::ui;

namespace {

namespace fs = std::filesystem;

struct FarmWindow : ::testing::Test {
    void SetUp() override {
        setenv("FAKE_TERRAGEN_DELAY_MS", "200", 1);
        env.WorkDir = dir.str();
        TTune::Setup s;
        s.prompter = &prompter;
        s.env = &env;
        s.iniPath = dir.file("wt.ini");
        tune = std::make_unique<TTune>(s);
        tune->show();
        tune->OptionsDlg->Options.TerragenPath = FAKE_TERRAGEN;
        tune->PageControl1->setCurrentWidget(tune->AnimationSheet);
        panel = tune->FarmPanel;
    }
    void TearDown() override {
        tune.reset();
        unsetenv("FAKE_TERRAGEN_ABORT");
    }
    // Frames waiting to be rendered, opened in the window.
    void openFrames(int n) {
        std::string joined;
        for (int i = 1; i <= n; ++i) {
            World w;
            w.levl = static_cast<float>(i);
            tTagFile f = loadImage(worldFile(w), dir.file("frame" + std::to_string(i) + ".tgw"));
            static_cast<tWorldTree*>(f.Root.get())->SetRenderPath("Waiting");
            f.Save();
            joined += f.FileName + "\n";
        }
        prompter.files.push_back(joined);
        tune->OpenAction->trigger();
        ASSERT_EQ(tune->TerraFiles1->topLevelItemCount(), n);
    }
    QColor colour(int i) { return tune->TerraFiles1->topLevelItem(i)->foreground(0).color(); }
    std::string state(int i) { return panel->FarmFrameList->topLevelItem(i)->text(1).toStdString(); }
    // A radio button takes a click on its circle or its text only.
    void click(QRadioButton* r) { QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2)); }
    void typeInto(QSpinBox* box, const QString& text) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
    }
    std::vector<std::string> generated() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.dir()))
            if (const std::string n = e.path().filename().string(); n.rfind("_wt", 0) == 0 && n != "_wt_farm")
                out.push_back(n);
        std::sort(out.begin(), out.end());
        return out;
    }

    suitetest::TempDir dir;
    RenderEnvironment env;
    common::ScriptedPrompter prompter;
    std::unique_ptr<TTune> tune;
    TFarmPanel* panel = nullptr;
};

const QColor kWaiting(0, 0, 255), kRendering(128, 128, 0), kDone(0, 128, 0);

} // namespace

// The page's choice and the Animate menu's are one: the menu's two choices
// set the first two buttons and back, and a farm is neither.
TEST_F(FarmWindow, ThePagesChoiceFollowsTheMenuAndAFarmIsNeitherOfItsChoices) {
    EXPECT_TRUE(panel->OneRendererRadio->isChecked());
    tune->DualProcessorAction->trigger();
    EXPECT_TRUE(panel->TwoRenderersRadio->isChecked());
    click(panel->SlurmRadio);
    EXPECT_FALSE(tune->SingleProcessorAction->isChecked());
    EXPECT_FALSE(tune->DualProcessorAction->isChecked());
    EXPECT_TRUE(panel->PartitionBox->isEnabled());
    EXPECT_FALSE(panel->LocalAtOnceBox->isEnabled());
    // A partition's name takes only what Slurm takes.
    panel->PartitionBox->setFocus();
    QTest::keyClicks(panel->PartitionBox, "gpu 2;$");
    EXPECT_EQ(panel->PartitionBox->text().toStdString(), "gpu2");
    typeInto(panel->SlurmAtOnceBox, "3");
    auto farm = panel->ChosenFarm();
    ASSERT_TRUE(farm.has_value());
    EXPECT_EQ(common::jobs::farmText(*farm), "slurm:gpu2");
    EXPECT_EQ(farm->atOnce, 3);
    tune->SingleProcessorAction->trigger();
    EXPECT_TRUE(panel->OneRendererRadio->isChecked());
    EXPECT_FALSE(panel->ChosenFarm().has_value());
    click(panel->TwoRenderersRadio);
    EXPECT_TRUE(tune->DualProcessorAction->isChecked());
    EXPECT_FALSE(tune->SingleProcessorAction->isChecked());
}

// The choice is one of the program's options: the window closed and started
// again shows it, each choice over the one before.
TEST_F(FarmWindow, TheChosenFarmIsThereAfterARestart) {
    struct Case {
        const char* name;
        std::function<void()> choose;
        QRadioButton* TFarmPanel::*shown;
        int localAtOnce;
        const char* partition;
        int slurmAtOnce;
    } cases[] = {
        {"Slurm partition, at most 7",
         [&] {
             click(panel->SlurmRadio);
             panel->PartitionBox->setFocus();
             QTest::keyClicks(panel->PartitionBox, "debug");
             typeInto(panel->SlurmAtOnceBox, "7");
         },
         &TFarmPanel::SlurmRadio, -1, "debug", 7},
        {"this computer, at most 3",
         [&] {
             click(panel->LocalFarmRadio);
             typeInto(panel->LocalAtOnceBox, "3");
         },
         &TFarmPanel::LocalFarmRadio, 3, "debug", 7},
        {"Animate > Dual processor", [&] { tune->DualProcessorAction->trigger(); },
         &TFarmPanel::TwoRenderersRadio, 3, "debug", 7},
        {"one renderer", [&] { click(panel->OneRendererRadio); }, &TFarmPanel::OneRendererRadio, 3, "debug",
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.choose();
        ASSERT_TRUE((panel->*c.shown)->isChecked());
        tune->close();
        ASSERT_FALSE(tune->isVisible());
        TearDown();
        SetUp(); // a new window with the same settings file
        EXPECT_TRUE((panel->*c.shown)->isChecked());
        EXPECT_EQ(tune->DualProcessorAction->isChecked(), c.shown == &TFarmPanel::TwoRenderersRadio);
        EXPECT_EQ(tune->SingleProcessorAction->isChecked(), c.shown == &TFarmPanel::OneRendererRadio);
        if (c.localAtOnce > 0) EXPECT_EQ(panel->LocalAtOnceBox->value(), c.localAtOnce);
        EXPECT_EQ(panel->PartitionBox->text().toStdString(), c.partition);
        EXPECT_EQ(panel->SlurmAtOnceBox->value(), c.slurmAtOnce);
        EXPECT_EQ(panel->PartitionBox->isEnabled(), c.shown == &TFarmPanel::SlurmRadio);
        EXPECT_EQ(panel->LocalAtOnceBox->isEnabled(), c.shown == &TFarmPanel::LocalFarmRadio);
    }
    // What is started is what is shown.
    click(panel->SlurmRadio);
    auto farm = panel->ChosenFarm();
    ASSERT_TRUE(farm.has_value());
    EXPECT_EQ(common::jobs::farmText(*farm), "slurm:debug");
    EXPECT_EQ(farm->atOnce, 7);
}

// The count the box offers at first is this computer's processors: it is
// kept in the settings only once the user chooses a count.
TEST_F(FarmWindow, TheOfferedProcessorCountIsNotKeptAsAChoice) {
    click(panel->LocalFarmRadio);
    EXPECT_EQ(tune->Options().Farm.On, worldtuner::FarmChoice::ThisComputer);
    EXPECT_EQ(tune->Options().Farm.ComputerAtOnce, 0);
    typeInto(panel->LocalAtOnceBox, "3");
    EXPECT_EQ(tune->Options().Farm.ComputerAtOnce, 3);
}

TEST_F(FarmWindow, FramesOnThisComputersProcessorsWithAFailedFramesLogAndAbort) {
    openFrames(3);
    setenv("FAKE_TERRAGEN_ABORT", "frame2", 1);
    click(panel->LocalFarmRadio);
    typeInto(panel->LocalAtOnceBox, "2");
    QTest::mouseClick(tune->StartFramesButton, Qt::LeftButton);
    ASSERT_EQ(panel->FarmFrameList->topLevelItemCount(), 3);
    EXPECT_EQ(panel->FarmFrameList->topLevelItem(0)->text(0).toStdString(), "frame1.tgw");
    EXPECT_EQ(colour(2), kRendering);
    EXPECT_TRUE(panel->FarmTimer->isActive());
    // The choice cannot change under a run.
    EXPECT_FALSE(panel->OneRendererRadio->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->FarmTimer->isActive(); }, 20000));

    EXPECT_EQ(state(0), "Done");
    EXPECT_EQ(state(1), "Failed: killed by signal 6 (Aborted)");
    EXPECT_EQ(state(2), "Done");
    EXPECT_EQ(panel->FarmStatus->text().toStdString(), "2 of 3 frames done, 1 failed.");
    // Rendered frames are done, the failed one waits to be rendered again.
    EXPECT_EQ(colour(0), kDone);
    EXPECT_EQ(colour(1), kWaiting);
    EXPECT_EQ(colour(2), kDone);
    EXPECT_TRUE(fs::exists(dir.file("frame1.bmp")));
    EXPECT_FALSE(fs::exists(dir.file("frame2.bmp")));
    EXPECT_TRUE(fs::exists(dir.file("frame3.bmp")));
    ASSERT_FALSE(prompter.log.empty());
    EXPECT_NE(prompter.log.back().text.find("1 of 3 frames failed"), std::string::npos)
        << prompter.log.back().text;
    EXPECT_NE(prompter.log.back().text.find(dir.file("frame2.tgw")), std::string::npos);
    const QString log = tune->AnimLog->toPlainText();
    EXPECT_NE(log.indexOf("* Render of " + common::qs(dir.file("frame2.tgw")) + " failed"), -1)
        << log.toStdString();

    // The failed frame shows its log: what the renderer said before it died.
    panel->FarmFrameList->setCurrentItem(panel->FarmFrameList->topLevelItem(1));
    ASSERT_TRUE(panel->FarmLogButton->isEnabled());
    QTest::mouseClick(panel->FarmLogButton, Qt::LeftButton);
    ASSERT_FALSE(prompter.log.empty());
    const std::string shown = prompter.log.back().text;
    EXPECT_NE(shown.find("fake terragen: cannot render " + dir.file("_wt_frame2.tgw")), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("which failed: killed by signal 6"), std::string::npos) << shown;

    // Started again, only the failed frame renders; Abort while it renders
    // ends its renderer and leaves nothing of it.
    unsetenv("FAKE_TERRAGEN_ABORT");
    setenv("FAKE_TERRAGEN_DELAY_MS", "30000", 1);
    QTest::mouseClick(tune->StartFramesButton, Qt::LeftButton);
    ASSERT_EQ(panel->FarmFrameList->topLevelItemCount(), 1);
    EXPECT_EQ(panel->FarmFrameList->topLevelItem(0)->text(0).toStdString(), "frame2.tgw");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state(0) == "Running"; }, 10000));
    EXPECT_EQ(colour(1), kRendering);
    prompter.answers = {common::Answer::Ok};
    QTest::mouseClick(tune->AbortFramesButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->FarmTimer->isActive(); }, 15000));
    setenv("FAKE_TERRAGEN_DELAY_MS", "200", 1);
    EXPECT_EQ(state(0), "Waiting");
    EXPECT_EQ(colour(1), kWaiting);
    EXPECT_NE(panel->FarmStatus->text().indexOf("the others were cancelled"), -1);
    EXPECT_NE(tune->AnimLog->toPlainText().indexOf("* Render of " + common::qs(dir.file("_wt_frame2.tgw")) +
                                                   " aborted."),
              -1);
    // The world copies of the rendered frames stay (the options say so);
    // nothing of the aborted one does.
    EXPECT_EQ(generated(), (std::vector<std::string>{"_wt_frame1.tgw", "_wt_frame3.tgw"}));
    EXPECT_FALSE(fs::exists(dir.file("frame2.bmp")));
    EXPECT_TRUE(panel->OneRendererRadio->isEnabled());
}

// Frames closed while the farm renders them: the run lets go of the freed
// worlds, and a world opened meanwhile is not marked by the late results.
TEST_F(FarmWindow, ClosingFramesWhileTheFarmRendersThem) {
    setenv("FAKE_TERRAGEN_DELAY_MS", "600", 1);
    openFrames(2);
    click(panel->LocalFarmRadio);
    QTest::mouseClick(tune->StartFramesButton, Qt::LeftButton);
    ASSERT_TRUE(panel->FarmTimer->isActive());
    const tTagTree* first = tune->TerraFiles1->FileOf(tune->TerraFiles1->topLevelItem(0))->Root.get();
    tune->CloseAllAction->trigger();
    ASSERT_EQ(tune->TerraFiles1->topLevelItemCount(), 0);
    // Worlds made now often take the freed worlds' memory: a late mark
    // would land on them.
    std::vector<std::unique_ptr<tWorldTree>> probes;
    for (int i = 0; i < 2; ++i)
        probes.push_back(std::make_unique<tWorldTree>("(World file)"));
    const bool sameMemory = probes[0].get() == first || probes[1].get() == first;
    World w;
    tTagFile other = loadImage(worldFile(w), dir.file("other.tgw"));
    other.Save();
    prompter.files.push_back(other.FileName + "\n");
    tune->OpenAction->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->FarmTimer->isActive(); }, 15000));
    auto* world =
        dynamic_cast<tWorldTree*>(tune->TerraFiles1->FileOf(tune->TerraFiles1->topLevelItem(0))->Root.get());
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->RenderPath(), "");
    for (const auto& p : probes)
        EXPECT_EQ(p->RenderPath(), "") << "a probe in a closed world's memory: " << sameMemory;
    // The frames' pictures are still kept beside their worlds.
    EXPECT_TRUE(fs::exists(dir.file("frame1.bmp")));
    EXPECT_TRUE(fs::exists(dir.file("frame2.bmp")));
    EXPECT_EQ(panel->FarmFrameList->topLevelItem(0)->text(1).toStdString(), "Done");
}
