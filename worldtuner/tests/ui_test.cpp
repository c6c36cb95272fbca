// The main window driven through its controls, offscreen.
#include "common/numtext.h"
#include "common/qt/qtprompter.h"
#include "common/testing/files.h"
#include "fixtures.h"
#include "terrain/terramap.h"
#include "ui/anim.h"
#include "ui/dialogs.h"
#include "ui/placement.h"
#include "ui/previewimage.h"
#include "ui/previewwindow.h"
#include "ui/renderview.h"
#include "ui/tagtreeview.h"
#include "ui/terrainviewer.h"
#include "ui/tgfileview.h"
#include "ui/tune.h"
#include "view/viewmodel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

using namespace fx;
using namespace worldtuner;
using namespace worldtuner::ui;

namespace {

// A scripted prompter that also lets a test look at the window while a
// message is up.
struct PeekingPrompter : common::ScriptedPrompter {
    std::function<void(const std::string&)> onMessage;
    // The folder each file dialog starts in.
    std::vector<std::string> dialogFolders;
    std::optional<std::string> openFile(const common::FileDialog& d) override {
        dialogFolders.push_back(d.initialDir);
        return ScriptedPrompter::openFile(d);
    }
    std::optional<std::string> saveFile(const common::FileDialog& d) override {
        dialogFolders.push_back(d.initialDir);
        return ScriptedPrompter::saveFile(d);
    }
    std::vector<std::string> openFiles(const common::FileDialog& d) override {
        dialogFolders.push_back(d.initialDir);
        return ScriptedPrompter::openFiles(d);
    }
    void message(const std::string& title, const std::string& text, common::Icon icon) override {
        if (onMessage) onMessage(text);
        ScriptedPrompter::message(title, text, icon);
    }
    // Runs while a question is up, as the user thinks it over (the window's
    // timers go on meanwhile, as under a real box).
    std::function<void(const std::string&)> onAsk;
    common::Answer ask(const std::string& title, const std::string& text, common::Buttons buttons,
                       common::Icon icon) override {
        if (onAsk) onAsk(text);
        return ScriptedPrompter::ask(title, text, buttons, icon);
    }
};

struct Window : ::testing::Test {
    void SetUp() override {
        setenv("FAKE_TERRAGEN_DELAY_MS", "100", 1);
        env.WorkDir = dir.str();
        TTune::Setup s;
        s.prompter = &prompter;
        s.env = &env;
        s.iniPath = dir.file("wt.ini");
        tune = std::make_unique<TTune>(s);
        tune->show();
    }
    void TearDown() override { tune.reset(); }

    std::string write(const std::string& name, const std::string& bytes) {
        suitetest::writeText(dir.file(name), bytes);
        return dir.file(name);
    }
    // File > Open... with the given files chosen in the dialog.
    void open(const std::vector<std::string>& names) {
        std::string joined;
        for (const auto& n : names)
            joined += n + "\n";
        prompter.files.push_back(joined);
        tune->OpenAction->trigger();
    }
    // n worlds waiting to render as frames 0 to n-1 (frame1.tgw ...), opened.
    std::vector<std::string> openWaitingFrames(int n) {
        std::vector<std::string> names;
        for (int i = 1; i <= n; ++i) {
            tTagFile f = loadImage(worldFile(World{}), dir.file("frame" + std::to_string(i) + ".tgw"));
            auto* w = static_cast<tWorldTree*>(f.Root.get());
            w->SetRenderPath("Waiting");
            w->SetFrameNumber(i - 1);
            f.Save();
            names.push_back(f.FileName);
        }
        open(names);
        return names;
    }
    tTagFile* file(int i) { return tune->TerraFiles1->FileOf(tune->TerraFiles1->topLevelItem(i)); }
    QTreeWidgetItem* item(const tTagTree* node) { return tune->TerraFiles1->ItemFor(node); }
    void select(const tTagTree* node) {
        QTreeWidgetItem* i = item(node);
        ASSERT_NE(i, nullptr);
        tune->TerraFiles1->setCurrentItem(i);
        tune->TerraFiles1->scrollToItem(i);
    }
    // Selects a tag of the tag view by the end of its display path.
    QTreeWidgetItem* selectTag(const std::string& path) {
        for (QTreeWidgetItemIterator it(tune->TagView1); *it; ++it)
            if (std::string p = DisplayPath(tune->TagView1->NodeOf(*it));
                p == path || (p.size() > path.size() && p.ends_with("." + path))) {
                tune->TagView1->setCurrentItem(*it);
                return *it;
            }
        return nullptr;
    }
    std::vector<std::string> shownTags() {
        std::vector<std::string> out;
        for (QTreeWidgetItemIterator it(tune->TagView1); *it; ++it)
            out.push_back(DisplayPath(tune->TagView1->NodeOf(*it)));
        return out;
    }
    void drop(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
        tTGFileView* view = tune->TerraFiles1;
        view->setCurrentItem(dragged);
        view->scrollToItem(target);
        ASSERT_EQ(view->itemAt(view->visualItemRect(target).center()), target);
        QPoint at = view->visualItemRect(target).center();
        QMimeData mime;
        mime.setData("application/x-worldtuner-node", QByteArray());
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent dropEvent(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &dropEvent);
    }

    suitetest::TempDir dir;
    RenderEnvironment env;
    PeekingPrompter prompter;
    std::unique_ptr<TTune> tune;
};

Layer twoLayers() {
    Layer root;
    root.name = "Base";
    Layer a, b;
    a.name = "Grass";
    b.name = "Rock";
    root.children = {a, b};
    return root;
}

} // namespace

TEST_F(Window, OpeningAWorldAndATerrainTogether) {
    std::string world = write("valley.tgw", worldFile(World{}));
    std::string terrain = write("hills.ter", terrainFile(3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 64, 0));
    open({world, terrain});
    ASSERT_EQ(tune->TerraFiles1->topLevelItemCount(), 1);
    ASSERT_EQ(tune->TerrainFiles->topLevelItemCount(), 1);
    EXPECT_EQ(tune->TerraFiles1->topLevelItem(0)->text(0), "valley.tgw");
    EXPECT_EQ(tune->TerrainFiles->currentItem(), tune->TerrainFiles->topLevelItem(0));
    EXPECT_EQ(tune->TerrainFiles->topLevelItem(0)->text(0), "hills.ter");
    // The world is selected: its page group, its render buttons and the terrain page.
    EXPECT_EQ(tune->TerraFiles1->currentItem(), tune->TerraFiles1->topLevelItem(0));
    EXPECT_EQ(tune->TuneGroups->currentWidget(), tune->WorldGroup);
    EXPECT_TRUE(tune->RenderImageButton->isEnabled());
    EXPECT_TRUE(tune->RenderTerrainButton->isEnabled());
    EXPECT_EQ(tune->TerrainSize->text(), "3 by 3");
    EXPECT_FALSE(tune->CurrentTerrain->isHidden());
    EXPECT_EQ(tune->TerraFiles1->NodeKind(tune->TerraFiles1->topLevelItem(0)), 1);
    EXPECT_EQ(tune->TerrainFiles->NodeKind(tune->TerrainFiles->topLevelItem(0)), 4);

    // A broken file stops the loading with its error; what was loaded stays.
    std::string broken = write("broken.tgw", "TERRAGENWORLD2  ");
    std::string later = write("later.srf", surfaceFile(Layer{}));
    open({broken, later});
    ASSERT_FALSE(prompter.log.empty());
    EXPECT_NE(prompter.log.back().text.find("Defective file: too short for header."), std::string::npos);
    EXPECT_EQ(tune->TerraFiles1->topLevelItemCount(), 1);
}

TEST_F(Window, LoadDirectoryAndDroppedFilesReportBrokenFiles) {
    write("a.tgw", worldFile(World{}));
    write("b.srf", surfaceFile(Layer{}));
    write("broken.tgw", "TERRAGENWORLD2  ");
    write("hills.ter", terrainFile(3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 64, 0));
    tune->LoadDirectoryAction->trigger();
    ASSERT_EQ(tune->TerraFiles1->topLevelItemCount(), 2);
    EXPECT_EQ(tune->TerraFiles1->topLevelItem(0)->text(0), "a.tgw");
    EXPECT_EQ(tune->TerraFiles1->topLevelItem(1)->text(0), "b.srf");
    // The folder asked for (the start folder offered), then the broken file's message.
    ASSERT_EQ(prompter.log.size(), 2u);
    EXPECT_EQ(prompter.log[0].kind, "folder");
    EXPECT_EQ(prompter.log[0].text, env.CurrentDir());
    EXPECT_EQ(prompter.log[1].text.rfind("Error loading broken.tgw: ", 0), 0u) << prompter.log[1].text;
    EXPECT_NE(prompter.log[1].text.find("Defective file: too short for header."), std::string::npos);
    QTest::mouseClick(tune->LoadDirButton, Qt::LeftButton);
    EXPECT_EQ(tune->TerrainFiles->topLevelItemCount(), 1);
    // The messages alone from here on (the two folder questions go).
    std::erase_if(prompter.log, [](const auto& r) { return r.kind != "message"; });
    ASSERT_EQ(prompter.log.size(), 1u);

    // Files dropped onto a list from outside are opened; a broken one says why.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.file("broken.tgw")))});
    QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tune->TerrainFiles->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tune->TerrainFiles->viewport(), &drop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.log.size() == 2; }));
    EXPECT_NE(prompter.log[1].text.find("Defective file: too short for header."), std::string::npos);
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(write("c.srf", surfaceFile(Layer{}))))});
    QDragEnterEvent enter2(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tune->TerrainFiles->viewport(), &enter2);
    QDropEvent drop2(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tune->TerrainFiles->viewport(), &drop2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tune->TerraFiles1->topLevelItemCount() == 3; }));
}

TEST_F(Window, ACutShortTerrainIsNamedInItsError) {
    const std::string ter = terrainFile(2, 2, {1, 2, 0x0A1B, -128}, 64, 0);
    const std::string path = write("cut.ter", ter.substr(0, ter.size() - 2));
    open({path});
    ASSERT_FALSE(prompter.log.empty());
    EXPECT_EQ(prompter.log.back().kind, "message");
    EXPECT_EQ(prompter.log.back().text,
              "Error loading file " + path + " Unknown tag in terrain file: \\x80\\xFFEO");
    EXPECT_EQ(tune->TerrainFiles->topLevelItemCount(), 0);
}

TEST_F(Window, SiblingLayersEnableTheirCommands) {
    open({write("two.srf", surfaceFile(twoLayers()))});
    tTagTree* root = file(0)->Root.get();
    tTagTree* first = root->Find("SRFL1");
    tTagTree* second = root->Find("SRFL2");
    select(first);
    EXPECT_TRUE(tune->DownButton->isEnabled());
    EXPECT_TRUE(tune->BlendNextAction->isEnabled());
    EXPECT_FALSE(tune->UpButton->isEnabled());
    EXPECT_FALSE(tune->MoveUpAction->isEnabled());
    EXPECT_TRUE(tune->DeleteButton->isEnabled());
    EXPECT_TRUE(tune->ComplicateAction->isEnabled());
    EXPECT_FALSE(tune->BlendChildAction->isEnabled());
    EXPECT_EQ(tune->TuneGroups->currentWidget(), tune->SurfaceGroup);
    select(second);
    EXPECT_TRUE(tune->UpButton->isEnabled());
    EXPECT_FALSE(tune->DownButton->isEnabled());
    // The parent holds child layers; the file node allows no layer commands.
    select(root);
    EXPECT_TRUE(tune->BlendChildAction->isEnabled());
    EXPECT_TRUE(tune->DeleteChildrenAction->isEnabled());
    tune->TerraFiles1->setCurrentItem(tune->TerraFiles1->topLevelItem(0));
    EXPECT_FALSE(tune->DeleteButton->isEnabled());
    EXPECT_FALSE(tune->DownButton->isEnabled());
    EXPECT_TRUE(tune->SaveAsAction->isEnabled());

    // "Down" swaps the two layers and keeps the moved one selected.
    select(first);
    QTest::mouseClick(tune->DownButton, Qt::LeftButton);
    EXPECT_EQ(root->Find("SRFL2"), first);
    EXPECT_EQ(tune->TerraFiles1->SelectedTree(), first);
    EXPECT_TRUE(tune->UpButton->isEnabled());
}

TEST_F(Window, DraggingLayersMovesWithinAFileAndCopiesAcross) {
    open({write("a.srf", surfaceFile(twoLayers())), write("b.srf", surfaceFile(twoLayers()))});
    tTagTree* a = file(0)->Root.get();
    tTagTree* b = file(1)->Root.get();
    tTagTree* grassA = a->Find("SRFL1");
    tTagTree* rockB = b->Find("SRFL2");

    // Across files: a copy becomes the first child of the target layer.
    drop(item(grassA), item(rockB));
    EXPECT_EQ(a->Find("SRFL1"), grassA); // the source keeps its layer
    auto* rock = static_cast<tTagBranch*>(rockB);
    ASSERT_TRUE(IsSurface(rock->Head));
    EXPECT_NE(rock->Head, grassA);
    EXPECT_EQ(rock->Head->Caption(false), "Grass");
    EXPECT_TRUE(rock->Expanded);
    EXPECT_EQ(tune->TerraFiles1->SelectedTree(), rock->Head);

    // Within a file: the layer moves.
    tTagTree* rockA = a->Find("SRFL2");
    drop(item(grassA), item(rockA));
    EXPECT_EQ(static_cast<tTagBranch*>(rockA)->Head, grassA);
    EXPECT_EQ(grassA->Parent, rockA);
    EXPECT_EQ(a->Find("SRFL"), rockA); // one layer left at the top
    EXPECT_EQ(tune->TerraFiles1->SelectedTree(), grassA);

    // A layer cannot be dropped inside itself, and file nodes cannot be dragged.
    EXPECT_FALSE(tune->TerraFiles1->DropAllowed(item(rockA), item(grassA)));
    EXPECT_FALSE(tune->TerraFiles1->DropAllowed(tune->TerraFiles1->topLevelItem(0), item(rockB)));
}

TEST_F(Window, TagFilterShowsOnlyTheCloudProperties) {
    open({write("w.tgw", worldFile(World{}))});
    tune->PageControl1->setCurrentWidget(tune->EditSheet);
    EXPECT_EQ(tune->TagView1->topLevelItemCount(), 4); // WLDG, WATR, ATLI, ANIM; never SRFL
    QTest::keyClicks(tune->TagFilter, "ATLI.CLDL");
    EXPECT_EQ(shownTags(),
              (std::vector<std::string>{"ATLI", "ATLI.CLDL", "ATLI.CLDL.GFSZ", "ATLI.CLDL.OFFS"}));
    tune->TagFilter->clear();
    EXPECT_EQ(tune->TagView1->topLevelItemCount(), 4);
}

TEST_F(Window, SetStoresFloatAndColourValues) {
    open({write("w.tgw", worldFile(World{}))});
    tTagTree* root = file(0)->Root.get();

    QTreeWidgetItem* levl = selectTag("WATR.LEVL");
    ASSERT_NE(levl, nullptr);
    EXPECT_EQ(tune->CurrentItem->title(), "Item: " + levl->text(0));
    EXPECT_EQ(tune->panelText(7), "4 bytes: 00 00 00 00 ");
    ASSERT_EQ(tune->ValueGrid->rowCount(), 1);
    EXPECT_EQ(tune->ValueGrid->item(0, 0)->text(), "0.0000");
    EXPECT_TRUE(tune->SetButton->isEnabled());
    EXPECT_FALSE(tune->PickColourButton->isEnabled());
    tune->ValueGrid->item(0, 0)->setText("12.5");
    QTest::mouseClick(tune->SetButton, Qt::LeftButton);
    EXPECT_EQ(root->GetSingle("WATR.LEVL", 0), 12.5f);
    ASSERT_NE(tune->TagView1->currentItem(), nullptr);
    EXPECT_EQ(tune->TagView1->SelectedNode(), root->Find("WATR.LEVL"));
    EXPECT_NE(tune->TagView1->currentItem()->text(0).indexOf("12.500"), -1);
    EXPECT_EQ(tune->WaterSlider->value(), -125); // the selection handler ran again

    // A typing error leaves the value as it was.
    tune->ValueGrid->item(0, 0)->setText("twelve");
    QTest::mouseClick(tune->SetButton, Qt::LeftButton);
    EXPECT_EQ(root->GetSingle("WATR.LEVL", 0), 12.5f);
    EXPECT_NE(prompter.log.back().text.find("twelve"), std::string::npos);

    ASSERT_NE(selectTag("WATR.DIFC"), nullptr);
    EXPECT_TRUE(tune->PickColourButton->isEnabled());
    ASSERT_EQ(tune->ValueGrid->rowCount(), 3);
    tune->ValueGrid->item(2, 0)->setText("200");
    QTest::mouseClick(tune->SetButton, Qt::LeftButton);
    EXPECT_EQ(static_cast<tShortsLeaf*>(root->Find("WATR.DIFC"))->GetInts(),
              (std::vector<std::int32_t>{10, 20, 200}));
    // "Pick Colour" stores the chosen colour.
    tune->chooseColour = [](unsigned) { return std::optional<unsigned>(1 + 256 * 2 + 65536 * 3); };
    QTest::mouseClick(tune->PickColourButton, Qt::LeftButton);
    EXPECT_EQ(static_cast<tShortsLeaf*>(root->Find("WATR.DIFC"))->GetInts(),
              (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(tune->ValueGrid->item(0, 0)->text(), "1");
}

TEST_F(Window, ValuesTypedIntoTheGridAreStoredByEnter) {
    World w;
    w.levl = 3;
    open({write("w.tgw", worldFile(w))});
    tTagTree* root = file(0)->Root.get();
    struct Case {
        const char* tag;
        int row;
        const char* typed;
    };
    // Qt's own warnings about the grid's editor are caught too.
    static std::vector<std::string> warnings;
    warnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { warnings.push_back(m.toStdString()); });
    for (const Case& c : {Case{"WATR.LEVL", 0, "12.5"}, Case{"WATR.DIFC", 2, "200"}}) {
        ASSERT_NE(selectTag(c.tag), nullptr) << c.tag;
        QTableWidgetItem* cell = tune->ValueGrid->item(c.row, 0);
        ASSERT_NE(cell, nullptr) << c.tag;
        tune->ValueGrid->setCurrentItem(cell);
        tune->ValueGrid->editItem(cell);
        QWidget* editor = tune->ValueGrid->indexWidget(tune->ValueGrid->currentIndex());
        ASSERT_NE(editor, nullptr) << c.tag;
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(tune->TagView1->SelectedNode(), root->Find(c.tag)) << c.tag;
        EXPECT_EQ(tune->ValueGrid->item(c.row, 0)->text().toDouble(), std::stod(c.typed)) << c.tag;
    }
    EXPECT_EQ(root->GetSingle("WATR.LEVL", 0), 12.5f);
    EXPECT_EQ(static_cast<tShortsLeaf*>(root->Find("WATR.DIFC"))->GetInts()[2], 200);
    QTest::qWait(20);
    qInstallMessageHandler(previous);
    for (const std::string& w : warnings)
        EXPECT_EQ(w.find("commitData"), std::string::npos) << w;
    for (const auto& m : prompter.log)
        EXPECT_NE(m.kind, "message") << m.text;
    // The grid of a colour takes the colour, with black or white text by its lightness.
    struct Shade {
        int r, g, b;
        QColor text;
    };
    for (const Shade& sh :
         {Shade{20, 60, 90, Qt::white}, Shade{128, 128, 128, Qt::black}, Shade{240, 240, 200, Qt::black}}) {
        ASSERT_NE(selectTag("WATR.DIFC"), nullptr);
        tune->chooseColour = [sh](unsigned) {
            return std::optional<unsigned>(sh.r + 256 * sh.g + 65536 * sh.b);
        };
        QTest::mouseClick(tune->PickColourButton, Qt::LeftButton);
        QTableWidgetItem* cell = tune->ValueGrid->item(0, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->background().color(), QColor(sh.r, sh.g, sh.b));
        EXPECT_EQ(cell->foreground().color(), sh.text) << sh.r;
    }
}

TEST_F(Window, WaterSliderThumbStandsHighForHighWater) {
    World w;
    w.levl = -20;
    open({write("w.tgw", worldFile(w))}); // selects the world
    const auto level = [&] { return -tune->WaterSlider->value() / 10.0; };
    EXPECT_EQ(level(), -20.0);
    QSlider* s = tune->WaterSlider;
    // A click high on the groove and the Up key raise the water; a click low lowers it.
    QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() / 2, 2));
    const double afterHigh = level();
    EXPECT_GT(afterHigh, -20.0);
    QTest::keyClick(s, Qt::Key_Up);
    EXPECT_GT(level(), afterHigh);
    const double beforeLow = level();
    QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() / 2, s->height() - 3));
    EXPECT_LT(level(), beforeLow);
    EXPECT_EQ(tune->StatusPanels[1]->text(),
              "Water: " + QString::fromStdString(common::formatFixed(level(), 2)));
}

TEST_F(Window, NoPreviewKeepsTheSelectedTerrainOffThePreview) {
    std::vector<int> e(17 * 17);
    for (std::size_t i = 0; i < e.size(); ++i)
        e[i] = static_cast<int>(i % 17) * 256;
    const std::string terrain = write("ramp.ter", terrainFile(17, 17, e, 256, 0));
    tTerraPreview& p = tune->TerraPreview1->Preview;
    tune->NoPreviewAction->trigger();
    ASSERT_TRUE(tune->NoPreviewAction->isChecked());
    tune->PreviewChoice->setCurrentIndex(3); // "Selected Terrain"
    open({terrain});
    ASSERT_NE(tune->SelectedTerrain(), nullptr);
    QTest::qWait(60);
    EXPECT_EQ(p.Terrain, nullptr);
    EXPECT_TRUE(tune->TerraPreview1->picture().isNull());

    // With a preview quality chosen again, the choice box shows the terrain.
    tune->DetailedPreviewAction->trigger();
    tune->PreviewChoice->setCurrentIndex(0);
    tune->PreviewChoice->setCurrentIndex(3);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !tune->PreviewTimer->isActive() && p.Ready && p.Terrain != nullptr; }, 20000));
    EXPECT_EQ(p.Mode, 3);
    EXPECT_FALSE(tune->TerraPreview1->picture().isNull());
}

TEST_F(Window, LayersAreRenamedInPlace) {
    open({write("two.srf", surfaceFile(twoLayers()))});
    tTagTree* grass = file(0)->Root->Find("SRFL1");
    select(grass);
    tune->TerraFiles1->editItem(item(grass), 0);
    auto* editor = tune->TerraFiles1->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Meadow");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(grass->GetText("NAME"), std::string("Meadow\0", 7));
    ASSERT_NE(item(grass), nullptr);
    EXPECT_EQ(item(grass)->text(0), "Meadow");
    // File nodes are not renamed.
    EXPECT_FALSE(tune->TerraFiles1->topLevelItem(0)->flags() & Qt::ItemIsEditable);
}

TEST_F(Window, TextLeavesAreEditedInTheTagView) {
    open({write("two.srf", surfaceFile(twoLayers()))});
    tune->PageControl1->setCurrentWidget(tune->EditSheet);
    select(file(0)->Root->Find("SRFL1"));
    QTreeWidgetItem* name = selectTag("NAME");
    ASSERT_NE(name, nullptr);
    tune->TagView1->setFocus();
    QTest::keyClick(tune->TagView1, Qt::Key_F2);
    EXPECT_EQ(name->text(0), "Grass"); // the raw text while editing
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (editor = tune->TagView1->findChild<QLineEdit*>()) != nullptr; }));
    editor->selectAll();
    QTest::keyClicks(editor, "Moss");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(20);
    tTagTree* layer = file(0)->Root->Find("SRFL1");
    EXPECT_EQ(layer->GetText("NAME"), std::string("Moss\0", 5));
    // The file node is refreshed once the edit has closed (later on a slow machine).
    EXPECT_TRUE(QTest::qWaitFor([&] { return item(layer) && item(layer)->text(0) == "Moss"; }))
        << (item(layer) ? item(layer)->text(0).toStdString() : "no item");
    // The status bar counts the bytes the name holds now.
    tune->TagView1->setCurrentItem(nullptr);
    ASSERT_NE(selectTag("NAME"), nullptr);
    EXPECT_EQ(tune->panelText(7).toStdString(), "5 bytes: 4D 6F 73 73 00 ");
}

TEST_F(Window, ComparingAFileWithItself) {
    std::string path = write("w.tgw", worldFile(World{}));
    open({path});
    prompter.files.push_back(path);
    tune->CompareAction->trigger();
    ASSERT_EQ(prompter.log.back().title, "Select file to compare with:");
    auto* view = tune->findChild<TTextView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "Result of comparison");
    EXPECT_EQ(view->Memo1->toPlainText().toStdString(),
              path + " || " + path + "\n(No values in second file differ from those in first file.)\n");
}

TEST_F(Window, ComplicateWithAutomaticCoverage) {
    open({write("two.srf", surfaceFile(twoLayers()))});
    tTagTree* grass = file(0)->Root->Find("SRFL1");
    select(grass);
    tune->runDialog = [](QDialog& d) {
        auto* c = dynamic_cast<TComplicate*>(&d);
        if (!c) return false;
        EXPECT_TRUE(c->AutoCoverage->isChecked());
        EXPECT_FALSE(c->Sliders[TComplicate::Coverage]->isEnabled());
        c->AutoCoverage->setChecked(false);
        EXPECT_TRUE(c->Sliders[TComplicate::Coverage]->isEnabled());
        QTest::mouseClick(c->AutoCoverage, Qt::LeftButton, {}, QPoint(5, c->AutoCoverage->height() / 2));
        EXPECT_TRUE(c->AutoCoverage->isChecked());
        c->CountBox->setValue(2);
        return true;
    };
    tune->ComplicateAction->trigger();
    auto* g = static_cast<tTagBranch*>(grass);
    ASSERT_TRUE(IsSurface(g->Head) && IsSurface(g->Head->Next));
    EXPECT_EQ(g->Head->GetText("NAME"), std::string("Grass2\0", 7));
    EXPECT_FLOAT_EQ(g->Head->GetSingle("DENS.COVR", 0), 1.0f / 2);
    EXPECT_FLOAT_EQ(g->Head->Next->GetSingle("DENS.COVR", 0), 1.0f / 3);
    // The new sublayers are shown below the layer, which stays selected.
    EXPECT_EQ(tune->TerraFiles1->SelectedTree(), grass);
    EXPECT_EQ(item(grass)->childCount(), 2);
}

TEST_F(Window, FrameSeriesOnTwoRenderers) {
    tune->OptionsDlg->Options.TerragenPath = FAKE_TERRAGEN;
    const std::vector<std::string> names = openWaitingFrames(3);
    ASSERT_EQ(tune->TerraFiles1->topLevelItemCount(), 3);
    auto colour = [&](int i) { return tune->TerraFiles1->topLevelItem(i)->foreground(0).color(); };
    const QColor waiting(0, 0, 255), rendering(128, 128, 0), done(0, 128, 0);
    EXPECT_EQ(colour(0), waiting);
    EXPECT_EQ(tune->TerraFiles1->topLevelItem(0)->text(0), "frame1.tgw (0)");

    // When the queue runs dry, the log already shows every frame it rendered.
    int dry = 0;
    prompter.onMessage = [&](const std::string& text) {
        if (text != "No more frames to render.") return;
        ++dry;
        // Told only when the last frame is done: nothing renders behind the box.
        EXPECT_FALSE(tune->Frames->FrameRenderer1.Enabled || tune->Frames->FrameRenderer2.Enabled);
        EXPECT_FALSE(tune->Frames->FrameRenderer1.RenamePending ||
                     tune->Frames->FrameRenderer2.RenamePending);
        std::string log;
        for (const std::string& l : tune->Frames->Log)
            log += (log.empty() ? "" : "\n") + l;
        EXPECT_EQ(tune->AnimLog->toPlainText().toStdString(), log);
    };
    tune->DualProcessorAction->trigger();
    QTest::mouseClick(tune->StartFramesButton, Qt::LeftButton);
    EXPECT_EQ(colour(0), rendering);
    EXPECT_EQ(colour(1), rendering);
    EXPECT_EQ(colour(2), waiting);
    EXPECT_NE(tune->AnimLog->toPlainText().indexOf("Rendering " + common::qs(names[0]) + " with terrain: "),
              -1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return colour(0) == done && colour(1) == done && colour(2) == done; }, 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tune->FrameTimer->isActive(); }, 5000));
    EXPECT_NE(tune->AnimLog->toPlainText().indexOf("World file "), -1);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(std::filesystem::exists(dir.file("frame" + std::to_string(i) + ".bmp"))) << i;
    EXPECT_EQ(prompter.log.back().text, "No more frames to render.");
    EXPECT_EQ(dry, 1); // once, for the whole queue
}

// While the user is asked whether to stop the frame queue, nothing moves
// on behind the question: no further frame starts, and no end-of-queue box
// comes up over it. Cancel goes on with the queue; OK stops it at once.
TEST_F(Window, StoppingTheFrameQueueHoldsItWhileTheUserIsAsked) {
    tune->OptionsDlg->Options.TerragenPath = FAKE_TERRAGEN;
    const std::vector<std::string> names = openWaitingFrames(4);
    auto colour = [&](int i) { return tune->TerraFiles1->topLevelItem(i)->foreground(0).color(); };
    const QColor waiting(0, 0, 255), done(0, 128, 0);
    tune->DualProcessorAction->trigger();
    QTest::mouseClick(tune->StartFramesButton, Qt::LeftButton);
    ASSERT_TRUE(tune->FrameTimer->isActive());
    std::vector<std::string> duringQuestion;
    prompter.onMessage = [&](const std::string& text) {
        if (prompter.log.empty() || prompter.log.back().kind != "ask") return;
        duringQuestion.push_back(text);
    };
    // The user thinks it over for as long as the running frames take and
    // more (a moment longer than the queue's polls take to see them done).
    prompter.onAsk = [&](const std::string&) {
        // (Waits the whole time unless something moves on, which it must not.)
        (void)QTest::qWaitFor([&] { return colour(2) != waiting || !duringQuestion.empty(); }, 4000);
        EXPECT_EQ(colour(2), waiting);
        EXPECT_EQ(colour(3), waiting);
    };
    prompter.answers.push_back(common::Answer::Cancel);
    tune->StopRenderAction->trigger();
    EXPECT_TRUE(duringQuestion.empty()) << duringQuestion.front();
    // Cancelled: the queue goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return colour(2) != waiting; }, 10000));
    prompter.onAsk = nullptr;
    prompter.answers.push_back(common::Answer::Ok);
    tune->StopRenderAction->trigger();
    EXPECT_TRUE(duringQuestion.empty()) << duringQuestion.front();
    EXPECT_FALSE(tune->FrameTimer->isActive());
    // Done, or waiting again when it was stopped while it rendered.
    int finished = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(colour(i) == done || colour(i) == waiting) << i;
        finished += colour(i) == done ? 1 : 0;
    }
    EXPECT_GE(finished, 1);
}

// A frame whose file is closed while Terragen renders it: the queue lets go
// of the freed world, and the file opened next is not marked by the late render.
TEST_F(Window, ClosingAFrameWhileItRenders) {
    tune->OptionsDlg->Options.TerragenPath = FAKE_TERRAGEN;
    const std::string other = write("other.tgw", worldFile(World{}));
    int n = 0;
    for (QAction* close : {tune->CloseAllAction, tune->CloseAction}) {
        SCOPED_TRACE(close->text().toStdString());
        const std::string frame = dir.file("frame" + std::to_string(++n) + ".tgw");
        tTagFile f = loadImage(worldFile(World{}), frame);
        static_cast<tWorldTree*>(f.Root.get())->SetRenderPath("Waiting");
        f.Save();
        open({frame});
        const tTagTree* rendering = file(0)->Root.get();
        QTest::mouseClick(tune->StartFramesButton, Qt::LeftButton);
        ASSERT_TRUE(tune->FrameTimer->isActive());
        close->trigger();
        ASSERT_EQ(tune->TerraFiles1->topLevelItemCount(), 0);
        // A world made now often takes the freed world's memory: a late mark
        // would land on it.
        auto probe = std::make_unique<tWorldTree>("(World file)");
        const bool sameMemory = probe.get() == rendering;
        open({other});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tune->FrameTimer->isActive(); }, 10000));
        auto* world = dynamic_cast<tWorldTree*>(file(0)->Root.get());
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(world->RenderPath(), "");
        EXPECT_EQ(probe->RenderPath(), "") << "probe in the closed world's memory: " << sameMemory;
        for (const auto& m : prompter.log)
            if (m.kind == "message") {
                EXPECT_EQ(m.text, "No more frames to render.");
            }
        EXPECT_TRUE(std::filesystem::exists(dir.file("frame" + std::to_string(n) + ".bmp")));
        tune->CloseAllAction->trigger();
    }
    EXPECT_NE(tune->AnimLog->toPlainText().indexOf("World file "), -1);
}

// The error box of a failed start gives the focus back to the main window;
// the render window, which waits on, must still come out in front.
TEST_F(Window, RenderWindowStaysInFrontAfterAFailedStart) {
    tune->OptionsDlg->Options.TerragenPath = dir.file("no-such-terragen");
    open({write("w.tgw", worldFile(World{}))});
    tune->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tune.get()));
    prompter.onMessage = [&](const std::string&) { tune->activateWindow(); };
    QTest::mouseClick(tune->RenderImageButton, Qt::LeftButton);
    ASSERT_FALSE(prompter.log.empty());
    EXPECT_EQ(prompter.log.back().text, "Couldn't execute Terragen");
    ASSERT_EQ(tune->RenderViews.size(), 1u);
    auto* view = tune->RenderViews.front();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activeWindow() == static_cast<QWidget*>(view); }, 2000));
    view->close();
}

TEST_F(Window, WaterSliderRedrawsThePreviewOverTheTerrain) {
    // A slope from -20 to 60 units along the first grid index.
    std::vector<int> e(33 * 33);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x)
            e[static_cast<std::size_t>(y * 33 + x)] = (x * 80 / 32 - 20) * 256;
    std::string terrain = write("slope.ter", terrainFile(33, 33, e, 256, 0));
    open({write("two.srf", surfaceFile(twoLayers())), terrain});
    select(file(0)->Root.get());
    tune->PreviewChoice->setCurrentIndex(3); // "Selected Terrain"
    tTerraPreview& p = tune->TerraPreview1->Preview;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tune->PreviewTimer->isActive() && p.Ready; }, 20000));
    EXPECT_EQ(p.Mode, 4);
    EXPECT_EQ(tune->PreviewDescription->text().toStdString(),
              "This terrain's altitude ranges between about -20.00 and 60.00 units.");
    // -round((60 + 6) x 10) .. -round((-20 - 2) x 10)
    EXPECT_EQ(tune->WaterSlider->minimum(), -660);
    EXPECT_EQ(tune->WaterSlider->maximum(), 220);
    const QImage dry = tune->TerraPreview1->picture();
    ASSERT_FALSE(dry.isNull());

    // While a drawing runs the timer waits; once the preview is ready it draws.
    const auto drawings = p.DrawingNumber;
    p.Ready = false;
    tune->WaterSlider->setValue(-200); // water at 20 units
    EXPECT_EQ(tune->StatusPanels[1]->text().toStdString(), "Water: 20.00");
    QTest::qWait(60);
    EXPECT_EQ(p.DrawingNumber, drawings);
    EXPECT_TRUE(tune->PreviewTimer->isActive());
    p.Ready = true;
    QTest::qWaitFor([&] { return p.DrawingNumber == drawings + 1; }, 20000);
    ASSERT_EQ(p.DrawingNumber, drawings + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tune->PreviewTimer->isActive(); }, 20000));
    EXPECT_FLOAT_EQ(p.WaterLevel, 20.0f);
    // The low part of the terrain (left) is under water now: its colours
    // are halved and the blue is 100 more; the high part keeps its colour.
    const QImage wet = tune->TerraPreview1->picture();
    const int y = wet.height() / 2;
    const QRgb before = dry.pixel(60, y); // 7 units high
    EXPECT_EQ(wet.pixel(60, y), qRgb(qRed(before) / 2, qGreen(before) / 2, qBlue(before) / 2 + 100));
    EXPECT_EQ(wet.pixel(wet.width() - 10, y), dry.pixel(dry.width() - 10, y));

    // The mouse over the picture shows the altitude under it.
    QTest::mouseMove(tune->TerraPreview1, QPoint(0, 70));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tune->StatusPanels[0]->text().startsWith("Alt: "); }, 20000));
    EXPECT_EQ(tune->StatusPanels[0]->text().toStdString(), "Alt: -20.00");

    // "Big Preview" draws into the big window, square and at most 800.
    tune->BigPreview->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !tune->PreviewTimer->isActive() && tune->PreviewWindow->isVisible(); }, 20000));
    QTest::qWaitFor([&] { return tune->PreviewWindow->windowTitle() == QString("Preview Window"); }, 20000);
    ASSERT_EQ(tune->PreviewWindow->windowTitle(), QString("Preview Window"));
    const QImage big = tune->PreviewWindow->TerraPreview->picture();
    ASSERT_FALSE(big.isNull());
    EXPECT_EQ(big.width(), big.height());
    EXPECT_LE(big.width(), 800);
    EXPECT_EQ(tune->PreviewWindow->TerraPreview->Preview.WaterLevel, 20.0f);
    tune->PreviewWindow->resize(500, 700);
    QTest::qWaitFor([&] { return tune->PreviewWindow->TerraPreview->width() == 500; }, 20000);
    ASSERT_EQ(tune->PreviewWindow->TerraPreview->width(), 500);
    EXPECT_EQ(tune->PreviewWindow->TerraPreview->height(), 500);
    QTest::qWaitFor([&] { return tune->PreviewWindow->TerraPreview->picture().width() == 500; }, 20000);
    ASSERT_EQ(tune->PreviewWindow->TerraPreview->picture().width(), 500);
    for (const auto& m : prompter.log)
        EXPECT_NE(m.kind, "message") << m.text; // no error on the way
}

TEST_F(Window, TheSmallPreviewFollowsTheSelectionWhileBigPreviewIsOn) {
    // Two terrains that look different: a slope rising east and one rising north.
    std::vector<int> east(33 * 33), north(33 * 33);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x) {
            east[static_cast<std::size_t>(y * 33 + x)] = x * 500;
            north[static_cast<std::size_t>(y * 33 + x)] = y * 500;
        }
    open({write("east.ter", terrainFile(33, 33, east, 256, 0)),
          write("north.ter", terrainFile(33, 33, north, 256, 0))});
    ASSERT_EQ(tune->TerrainFiles->topLevelItemCount(), 2);
    tune->PreviewChoice->setCurrentIndex(3); // "Selected Terrain"
    tTerraPreview& small = tune->TerraPreview1->Preview;
    tTerraPreview& big = tune->PreviewWindow->TerraPreview->Preview;
    auto show = [&](int i) {
        tune->TerrainFiles->setCurrentItem(tune->TerrainFiles->topLevelItem(i));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !tune->PreviewTimer->isActive() && small.Ready && big.Ready; }));
        return tune->TerraPreview1->picture();
    };
    std::vector<QImage> alone = {show(0), show(1)};
    ASSERT_FALSE(alone[0].isNull());
    ASSERT_NE(alone[0], alone[1]);

    tune->BigPreview->setChecked(true);
    for (int i : {0, 1, 0}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(show(i), alone[static_cast<std::size_t>(i)]);
        EXPECT_EQ(small.Terrain, big.Terrain);
        EXPECT_FALSE(tune->PreviewWindow->TerraPreview->picture().isNull());
    }
    for (const auto& m : prompter.log)
        EXPECT_NE(m.kind, "message") << m.text;
}

TEST_F(Window, TheTerrainViewerShowsTheWater) {
    // A slope from 10 to 60 units along the first grid index: dry at level 0.
    std::vector<int> e(33 * 33);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x)
            e[static_cast<std::size_t>(y * 33 + x)] = (x * 50 / 32 + 10) * 256;
    open({write("slope.ter", terrainFile(33, 33, e, 256, 0))});
    tune->TerrainFiles->setCurrentItem(tune->TerrainFiles->topLevelItem(0));
    tune->WaterSlider->setValue(-300); // water at 30 units
    tune->EditTerrainClick();
    auto* viewer = tune->findChild<TTerrainViewer*>();
    ASSERT_TRUE(viewer && viewer->isVisible());
    const auto isWater = [](QRgb c) { return qBlue(c) >= 100 && qBlue(c) > qRed(c) + 50; };
    QImage wet = viewer->TerraPreview->picture();
    ASSERT_FALSE(wet.isNull());
    const int y = wet.height() / 2;
    EXPECT_TRUE(isWater(wet.pixel(10, y)));                // 10 units: under water
    EXPECT_FALSE(isWater(wet.pixel(wet.width() - 10, y))); // 60 units: dry

    // Moving the water level draws the viewer again.
    tune->WaterSlider->setValue(0); // down to the slider's end (9 units) at most
    EXPECT_FLOAT_EQ(viewer->WaterLevel(), -tune->WaterSlider->value() / 10.0f);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !isWater(viewer->TerraPreview->picture().pixel(10, y)); }, 20000));
    viewer->close();
}

namespace {

std::string savedImage(tTagFile* f) {
    return str(f->Image());
}

// Types a value into row 0 of the grid for a tag and presses "Set".
void setValue(Window& w, const std::string& tag, const std::string& text, int row = 0) {
    // Selected afresh: the grid shows the stored values, not what was typed before.
    w.tune->TagView1->setCurrentItem(nullptr);
    ASSERT_NE(w.selectTag(tag), nullptr) << tag;
    w.tune->ValueGrid->item(row, 0)->setText(QString::fromStdString(text));
    QTest::mouseClick(w.tune->SetButton, Qt::LeftButton);
}

} // namespace

TEST_F(Window, UnsavedEditsAreMarkedAndAskedForBeforeTheyAreLost) {
    World edited;
    edited.levl = 12.5f;
    const std::string original = worldFile(World{});
    enum Action { LoadDirectory, Exit, CloseWindow, Close, CloseAll, OpenAgain };
    const char* names[] = {"Load Directory", "Exit",      "closing the window",
                           "Close",          "Close All", "Open again"};
    for (Action action : {LoadDirectory, Exit, CloseWindow, Close, CloseAll, OpenAgain}) {
        for (common::Answer answer : {common::Answer::Cancel, common::Answer::No, common::Answer::Yes}) {
            SCOPED_TRACE(std::string(names[action]) + " answered " +
                         (answer == common::Answer::Cancel ? "Cancel"
                          : answer == common::Answer::No   ? "Discard"
                                                           : "Save"));
            TearDown();
            SetUp();
            const std::string path = write("w.tgw", original);
            open({path});
            EXPECT_FALSE(tune->IsModified(file(0)));
            EXPECT_EQ(tune->TerraFiles1->topLevelItem(0)->text(0), "w.tgw");
            setValue(*this, "WATR.LEVL", "12.5");
            ASSERT_TRUE(tune->IsModified(file(0)));
            EXPECT_EQ(tune->TerraFiles1->topLevelItem(0)->text(0), "w.tgw *");
            EXPECT_TRUE(tune->windowTitle().startsWith("w.tgw * - Worldtuner"))
                << tune->windowTitle().toStdString();
            prompter.log.clear();
            prompter.answers = {answer};
            switch (action) {
            case LoadDirectory:
                tune->LoadDirectoryAction->trigger();
                break;
            case Exit:
                tune->ExitAction->trigger();
                break;
            case CloseWindow:
                tune->close();
                break;
            case Close:
                tune->CloseAction->trigger();
                break;
            case CloseAll:
                tune->CloseAllAction->trigger();
                break;
            case OpenAgain:
                open({path});
                break;
            }
            std::vector<std::string> questions;
            for (const auto& r : prompter.log)
                if (r.kind == "ask") questions.push_back(r.text);
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_NE(questions[0].find(path), std::string::npos) << questions[0];
            EXPECT_NE(questions[0].find("not saved"), std::string::npos);
            // Nothing is written unless the user says Save.
            EXPECT_EQ(suitetest::readText(path),
                      answer == common::Answer::Yes ? worldFile(edited) : original);
            if (answer == common::Answer::Cancel) {
                EXPECT_TRUE(tune->isVisible());
                ASSERT_EQ(tune->TerraFiles1->topLevelItemCount(), 1);
                EXPECT_TRUE(tune->IsModified(file(0)));
                EXPECT_EQ(file(0)->Root->GetSingle("WATR.LEVL", 0), 12.5f);
                continue;
            }
            if (action == Exit || action == CloseWindow) {
                EXPECT_FALSE(tune->isVisible());
            }
            if (action == LoadDirectory || action == OpenAgain) {
                // The file is read again from the disk, as it was left there.
                ASSERT_EQ(tune->TerraFiles1->topLevelItemCount(), 1);
                EXPECT_FALSE(tune->IsModified(file(0)));
                EXPECT_EQ(savedImage(file(0)), suitetest::readText(path));
            }
            if (action == Close || action == CloseAll) {
                EXPECT_EQ(tune->TerraFiles1->topLevelItemCount(), 0);
            }
        }
    }
}

TEST_F(Window, UndoAndRedoWalkThroughEveryEditBackToTheLoadedFile) {
    const std::string path = write("two.srf", surfaceFile(twoLayers()));
    open({path});
    tTagFile* f = file(0);
    const std::string loaded = savedImage(f);
    EXPECT_EQ(tune->UndoAction->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(tune->RedoAction->shortcut(), QKeySequence("Ctrl+Shift+Z"));
    EXPECT_FALSE(tune->UndoAction->isEnabled());
    std::vector<std::string> states{loaded};
    std::vector<QString> undoTexts;
    auto step = [&](const std::function<void()>& edit) {
        edit();
        states.push_back(savedImage(file(0)));
        EXPECT_NE(states.back(), states[states.size() - 2]);
        undoTexts.push_back(tune->UndoAction->text());
    };
    tune->PageControl1->setCurrentWidget(tune->EditSheet);
    step([&] {
        select(file(0)->Root->Find("SRFL1"));
        setValue(*this, "DENS.COVR", "0.25");
    });
    step([&] {
        tune->chooseColour = [](unsigned) { return std::optional<unsigned>(1 + 256 * 2 + 65536 * 3); };
        ASSERT_NE(selectTag("TERM.DIFC"), nullptr);
        QTest::mouseClick(tune->PickColourButton, Qt::LeftButton);
    });
    step([&] {
        tune->runDialog = [](QDialog& d) {
            if (auto* c = dynamic_cast<TComplicate*>(&d)) c->CountBox->setValue(2);
            return true;
        };
        tune->ComplicateAction->trigger();
    });
    step([&] {
        select(file(0)->Root->Find("SRFL1"));
        QTest::mouseClick(tune->DownButton, Qt::LeftButton);
    });
    step([&] {
        select(file(0)->Root->Find("SRFL2"));
        QTest::mouseClick(tune->DeleteButton, Qt::LeftButton);
    });
    step([&] {
        tTagTree* rock = file(0)->Root->Find("SRFL");
        ASSERT_NE(rock, nullptr);
        ASSERT_NE(item(rock), nullptr);
        drop(item(rock), tune->TerraFiles1->topLevelItem(0));
    });
    EXPECT_EQ(undoTexts[0], "&Undo Set Coverage");
    EXPECT_EQ(undoTexts[1], "&Undo Pick Colour");
    EXPECT_EQ(undoTexts[2], "&Undo Complicate");
    EXPECT_EQ(tune->TerraFiles1->topLevelItem(0)->text(0), "two.srf *");
    // Back, step by step, to the file as it was loaded: the mark goes with the last step.
    for (std::size_t i = states.size() - 1; i-- > 0;) {
        EXPECT_EQ(tune->UndoAction->text(), undoTexts[i]);
        tune->UndoAction->trigger();
        EXPECT_EQ(savedImage(file(0)), states[i]) << "undo to state " << i;
        EXPECT_EQ(tune->TerraFiles1->topLevelItem(0)->text(0), i == 0 ? "two.srf" : "two.srf *");
        EXPECT_EQ(tune->TerraFiles1->FileOf(tune->TerraFiles1->currentItem()), f);
    }
    EXPECT_FALSE(tune->UndoAction->isEnabled());
    EXPECT_FALSE(tune->IsModified(f));
    for (std::size_t i = 1; i < states.size(); ++i) {
        tune->RedoAction->trigger();
        EXPECT_EQ(savedImage(file(0)), states[i]) << "redo to state " << i;
    }
    EXPECT_TRUE(tune->IsModified(f));
    // Saved, the file shows no mark; an undo after the save marks it again.
    prompter.files.push_back(path);
    tune->SaveAsAction->trigger();
    EXPECT_EQ(suitetest::readText(path), states.back());
    EXPECT_FALSE(tune->IsModified(f));
    EXPECT_EQ(tune->TerraFiles1->topLevelItem(0)->text(0), "two.srf");
    tune->UndoAction->trigger();
    EXPECT_TRUE(tune->IsModified(f));
    tune->RedoAction->trigger();
    EXPECT_FALSE(tune->IsModified(f));
}

TEST_F(Window, HalveScaleOnTwoSurfacesAppliesWholeOrNotAtAll) {
    Layer a, b;
    a.altl1 = 40;
    b.altl1 = 80;
    World w;
    w.levl = 10;
    w.layer = a;
    open({write("two.tgw", "TERRAGENWORLD2  " + worldBody(w) + surface(b))});
    tune->TerraFiles1->setCurrentItem(tune->TerraFiles1->topLevelItem(0));
    EXPECT_EQ(tune->TuneGroups->currentWidget(), tune->WorldGroup);
    prompter.log.clear();
    QTest::mouseClick(tune->HalveScaleButton, Qt::LeftButton);
    tTagTree* root = file(0)->Root.get();
    EXPECT_TRUE(prompter.log.empty()) << (prompter.log.empty() ? "" : prompter.log[0].text);
    EXPECT_FLOAT_EQ(root->GetSingle("WATR.LEVL", 0), 5);
    EXPECT_FLOAT_EQ(root->GetSingle("SRFL1.DENS.ALTL", 1), 20);
    EXPECT_FLOAT_EQ(root->GetSingle("SRFL2.DENS.ALTL", 1), 40);
    EXPECT_EQ(tune->UndoAction->text(), "&Undo Halve Scale");
    tune->UndoAction->trigger();
    EXPECT_FLOAT_EQ(file(0)->Root->GetSingle("WATR.LEVL", 0), 10);

    // A world without a surface layer: a true message, and nothing changed.
    open({write("bare.tgw", "TERRAGENWORLD2  " + tag("WATR", tag("LEVL", f32(4))) + tag("WLDG", ""))});
    tTagFile* bare = nullptr;
    for (int i = 0; i < tune->TerraFiles1->topLevelItemCount(); ++i)
        if (file(i)->FileName.ends_with("bare.tgw")) {
            bare = file(i);
            tune->TerraFiles1->setCurrentItem(tune->TerraFiles1->topLevelItem(i));
        }
    ASSERT_NE(bare, nullptr);
    const std::string before = savedImage(bare);
    prompter.log.clear();
    for (int press = 0; press < 2; ++press)
        QTest::mouseClick(tune->HalveScaleButton, Qt::LeftButton);
    ASSERT_EQ(prompter.log.size(), 2u);
    EXPECT_NE(prompter.log[0].text.find("no surface layer"), std::string::npos) << prompter.log[0].text;
    EXPECT_EQ(savedImage(bare), before);
    EXPECT_FALSE(tune->IsModified(bare));
}

TEST_F(Window, ValuesOutsideTheTagsTypeAreRefused) {
    open({write("w.tgw", worldFile(World{}))});
    tTagFile* f = file(0);
    const std::string before = savedImage(f);
    struct Case {
        const char* tag;
        int row;
        const char* text;
        const char* range;
    } cases[] = {
        {"WATR.LEVL", 0, "1e40", "-3.4e38 to 3.4e38"},
        {"WATR.LEVL", 0, "-1e39", "-3.4e38 to 3.4e38"},
        {"WATR.LEVL", 0, "1e-50", "0 or a floating point value from 1.2e-38 to 3.4e38"},
        {"WATR.LEVL", 0, "-3e-39", "0 or a floating point value from 1.2e-38 to 3.4e38"},
        {"WATR.DIFC", 1, "70000", "-32768 to 32767"},
        {"WATR.DIFC", 2, "-32768.6", "-32768 to 32767"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        prompter.log.clear();
        setValue(*this, c.tag, c.text, c.row);
        ASSERT_EQ(prompter.log.size(), 1u);
        EXPECT_NE(prompter.log[0].text.find(std::string("'") + c.text + "' is out of range"),
                  std::string::npos)
            << prompter.log[0].text;
        EXPECT_NE(prompter.log[0].text.find(c.range), std::string::npos) << prompter.log[0].text;
        EXPECT_EQ(savedImage(f), before);
        EXPECT_FALSE(tune->IsModified(f));
    }
    // The ends of the range are taken, and 0 written small.
    setValue(*this, "WATR.DIFC", "32767", 1);
    EXPECT_EQ(f->Root->GetInt("WATR.DIFC", 1), 32767);
    setValue(*this, "WATR.LEVL", "1.2e-38");
    EXPECT_EQ(f->Root->GetSingle("WATR.LEVL", 0), 1.2e-38f);
    setValue(*this, "WATR.LEVL", "0e-50");
    EXPECT_EQ(f->Root->GetSingle("WATR.LEVL", 0), 0.0f);
}

TEST_F(Window, EveryMenuHasUniqueAccessLetters) {
    auto letterOf = [](const QString& text) -> QChar {
        for (int i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != '&') continue;
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return text[i + 1].toLower();
        }
        return {};
    };
    auto check = [&](const QString& where, const QList<QAction*>& actions) {
        std::map<QChar, QString> seen;
        for (QAction* a : actions) {
            if (a->isSeparator()) continue;
            const QString text = a->menu() ? a->menu()->title() : a->text();
            const QChar c = letterOf(text);
            if (c.isNull()) continue;
            EXPECT_EQ(seen.count(c), 0u)
                << where.toStdString() << ": " << text.toStdString() << " and " << seen[c].toStdString();
            seen[c] = text;
        }
    };
    for (QMainWindow* w : std::initializer_list<QMainWindow*>{tune.get(), tune->findChild<TTerrainViewer*>(),
                                                              tune->findChild<TAnim*>()}) {
        ASSERT_NE(w, nullptr);
        check(w->objectName() + " menu bar", w->menuBar()->actions());
        for (QMenu* m : w->menuBar()->findChildren<QMenu*>())
            check(m->title(), m->actions());
    }
}

TEST_F(Window, HelpOpensTheHelpPagesOrSaysWhereTheyAre) {
    EXPECT_EQ(tune->HelpAction->shortcut(), QKeySequence(Qt::Key_F1));
    std::vector<std::string> opened;
    bool browser = true;
    tune->openPage = [&](const std::string& page) {
        opened.push_back(page);
        return browser;
    };
    // Beside the program first, else where an installation puts the pages.
    tune->ProgramDir = dir.file("bin");
    std::filesystem::create_directories(dir.file("share/doc/worldtuner"));
    write("share/doc/worldtuner/index.html", "<html></html>");
    tune->HelpAction->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(std::filesystem::path(opened[0]),
              std::filesystem::path(dir.file("share/doc/worldtuner/index.html")));
    std::filesystem::create_directories(dir.file("bin/worldtuner-help"));
    write("bin/worldtuner-help/index.html", "<html></html>");
    tune->HelpAction->trigger();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], dir.file("bin/worldtuner-help/index.html"));
    EXPECT_TRUE(prompter.log.empty());
    // Without a browser the user is told where the pages are.
    browser = false;
    tune->HelpAction->trigger();
    ASSERT_EQ(prompter.log.size(), 1u);
    EXPECT_NE(prompter.log[0].text.find(dir.file("bin/worldtuner-help")), std::string::npos)
        << prompter.log[0].text;
    // Without pages, where they belong.
    tune->ProgramDir = dir.file("elsewhere/bin");
    tune->HelpAction->trigger();
    ASSERT_EQ(prompter.log.size(), 2u);
    EXPECT_NE(prompter.log[1].text.find(dir.file("elsewhere/bin/worldtuner-help")), std::string::npos)
        << prompter.log[1].text;
}

TEST(FirstStart, AnEmptyHomeStartsWithoutAnyMessage) {
    suitetest::TempDir home;
    const char* oldHome = std::getenv("HOME");
    const std::string saved = oldHome ? oldHome : "";
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    unsetenv("XDG_CONFIG_HOME");
    for (const std::string& h : {home.str(), std::string()}) {
        SCOPED_TRACE("HOME=" + h);
        setenv("HOME", h.c_str(), 1);
        common::ScriptedPrompter prompter;
        RenderEnvironment env;
        env.WorkDir = home.str();
        TTune::Setup s;
        s.prompter = &prompter;
        s.env = &env;
        auto tune = std::make_unique<TTune>(s);
        tune->show();
        QTest::qWait(50);
        EXPECT_TRUE(prompter.log.empty()) << prompter.log[0].text;
        EXPECT_EQ(tune->OptionsDlg->TerragenPathBox->text(), "terragen.exe");
    }
    setenv("HOME", saved.c_str(), 1);
    if (!savedXdg.empty()) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
}

// The program's windows opened one after another on screens of several sizes:
// each opens inside the screen's available area, at least at its least size,
// and clear of the main window and of the windows opened before it while the
// screen has room for that. Per window the expected outcome: 'C' clear of all,
// 'M' clear of the main window only, 'O' over the main window but clear of the
// others, 'X' over both where the screen is full.
TEST(Placement, WindowsOpenInsideTheScreenClearOfTheMainWindowAndOfEachOther) {
    struct Opening {
        const char* name;
        QSize wanted;
        QSize least;
        bool square;
    };
    // Frame sizes (client area and decorations): the Big Preview keeps its
    // picture square under a 50 pixel title and status bar; the Anim window
    // opens no smaller than 480 x 360, where its lists can be worked in.
    const Opening windows[] = {
        {"Big Preview", QSize(808, 850), QSize(328, 370), true},
        {"Anim", QSize(768, 588), QSize(488, 388), false},
        {"terrain viewer", QSize(708, 748), QSize(408, 328), false},
        {"render view 1", QSize(528, 448), QSize(408, 368), false},
        {"render view 2", QSize(528, 448), QSize(408, 368), false},
    };
    const QSize mainSize(873, 640);
    auto centred = [&](const QRect& screen) {
        return QRect(screen.topLeft() + QPoint((screen.width() - mainSize.width()) / 2,
                                               (screen.height() - mainSize.height()) / 2),
                     mainSize);
    };
    struct Case {
        QRect screen;
        QRect main;
        std::string expected;
        const char* only = nullptr; // the one window opened, else all in turn
    } cases[] = {
        // The window manager centres the main window: no room beside it.
        {QRect(0, 0, 1366, 768), centred(QRect(0, 0, 1366, 768)), "OOOOO"},
        {QRect(0, 0, 1366, 768), QRect(QPoint(0, 0), mainSize), "CMOOO"},
        {QRect(0, 0, 1600, 1000), centred(QRect(0, 0, 1600, 1000)), "COOOX"},
        {QRect(0, 0, 1920, 1080), centred(QRect(0, 0, 1920, 1080)), "CCCCO"},
        // A panel at the top; the main window against the left edge.
        {QRect(0, 30, 1920, 1050), QRect(QPoint(0, 30), mainSize), "CCMMM"},
        // A main window across the whole width, high on the screen.
        {QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 300), "CCMMX"},
        // The Anim window alone beside a centred main window: at its least
        // size over a corner of the main window where no side has room.
        {QRect(0, 0, 1366, 768), centred(QRect(0, 0, 1366, 768)), "O", "Anim"},
        {QRect(0, 0, 1600, 1000), centred(QRect(0, 0, 1600, 1000)), "O", "Anim"},
        {QRect(0, 0, 1920, 1080), centred(QRect(0, 0, 1920, 1080)), "C", "Anim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.width()) + "x" + std::to_string(c.screen.height()) +
                     " main at " + std::to_string(c.main.x()) + "," + std::to_string(c.main.y()));
        std::vector<QRect> open;
        std::string outcome;
        for (const Opening& w : windows) {
            if (c.only && std::string(w.name) != c.only) continue;
            SCOPED_TRACE(w.name);
            const QRect r =
                PlaceClearOf(c.screen, c.main, open, w.wanted, w.least, w.square, w.square ? 42 : 0);
            EXPECT_TRUE(c.screen.contains(r))
                << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
            EXPECT_GE(r.width(), w.least.width());
            EXPECT_GE(r.height(), w.least.height());
            EXPECT_LE(r.width(), w.wanted.width());
            EXPECT_LE(r.height(), w.wanted.height());
            if (w.square) {
                EXPECT_EQ(r.height(), r.width() + 42);
            }
            bool overOthers = false;
            for (const QRect& o : open)
                overOthers = overOthers || r.intersects(o);
            outcome += r.intersects(c.main) ? (overOthers ? 'X' : 'O') : (overOthers ? 'M' : 'C');
            open.push_back(r);
        }
        EXPECT_EQ(outcome, c.expected);
    }
    // A screen smaller than the window: cut to the screen, never off it.
    const QRect tiny(0, 0, 640, 480);
    const QRect r = PlaceClearOf(tiny, QRect(0, 0, 640, 480), {}, QSize(808, 850), QSize(328, 370), true, 42);
    EXPECT_TRUE(tiny.contains(r));
}

// The windows opened through their commands on a 1600 x 1000 screen with the
// main window in its middle, where the window manager puts it.
TEST_F(Window, WindowsOpenClearOfTheMainWindowAndOfEachOther) {
    tune->OptionsDlg->Options.TerragenPath = FAKE_TERRAGEN;
    const QRect screen(0, 0, 1600, 1000);
    tune->ScreenArea = screen;
    const QSize mainSize = tune->frameGeometry().size();
    tune->move((screen.width() - mainSize.width()) / 2, (screen.height() - mainSize.height()) / 2);
    QTest::qWaitFor(
        [&] {
            return tune->frameGeometry().topLeft() ==
                   QPoint((screen.width() - mainSize.width()) / 2, (screen.height() - mainSize.height()) / 2);
        },
        20000);
    ASSERT_EQ(tune->frameGeometry().topLeft(),
              QPoint((screen.width() - mainSize.width()) / 2, (screen.height() - mainSize.height()) / 2));
    const std::string world = write("w.tgw", worldFile(World{}));
    std::vector<int> e(9, 0);
    open({world, write("t.ter", terrainFile(3, 3, e, 256, 0))});
    tune->TerraFiles1->setCurrentItem(tune->TerraFiles1->topLevelItem(0));

    std::vector<std::pair<std::string, QWidget*>> opened;
    auto expectPlaced = [&](const std::string& name, QWidget* w, bool clearOfMain) {
        SCOPED_TRACE(name);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        const QRect r = w->frameGeometry();
        const std::string at = std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                               std::to_string(r.width()) + "x" + std::to_string(r.height());
        EXPECT_TRUE(screen.contains(r)) << at;
        EXPECT_EQ(r.intersects(tune->frameGeometry()), !clearOfMain) << at;
        for (const auto& [other, o] : opened)
            EXPECT_FALSE(r.intersects(o->frameGeometry())) << at << " over " << other;
        opened.emplace_back(name, w);
    };
    tune->BigPreview->setChecked(true);
    expectPlaced("Big Preview", tune->PreviewWindow, true);
    tune->CreateAnimationAction->trigger();
    expectPlaced("Anim", tune->Anim, false); // no room for it beside the main window
    tune->TerrainFiles->setCurrentItem(tune->TerrainFiles->topLevelItem(0));
    tune->PageControl1->setCurrentWidget(tune->TerrainSheet);
    QTest::mouseClick(tune->EditTerrainButton, Qt::LeftButton);
    expectPlaced("terrain viewer", tune->TerrainViewer, false);
    QTest::mouseClick(tune->RenderImageButton, Qt::LeftButton);
    ASSERT_EQ(tune->RenderViews.size(), 1u);
    expectPlaced("render view", tune->RenderViews.front(), false);
    for (const auto& [name, w] : opened)
        EXPECT_GE(w->width(), 320) << name;
    tune->RenderViews.front()->close();
}

// The Anim window opened from its menu beside a main window in the middle of
// the screen, where the window manager puts it: where no side has room for
// it, it keeps a size its lists can be worked in and covers a corner of the
// main window rather than shrinking to its least size; never off the screen.
TEST_F(Window, TheAnimWindowOpensAtAWorkableSizeBesideACentredMainWindow) {
    const QSize workable(480, 360);
    struct Case {
        QSize screen;
        bool clearOfMain;
        double mostCovered; // the part of the main window it may hide
    } cases[] = {
        {QSize(1366, 768), false, 0.15},
        {QSize(1600, 1000), false, 0.05},
        {QSize(1920, 1080), true, 0},
    };
    for (const Case& c : cases) {
        const QRect screen(QPoint(0, 0), c.screen);
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
        tune->Anim->hide();
        tune->Anim->resize(760, 560); // as the program makes it
        tune->ScreenArea = screen;
        const QSize mainSize = tune->frameGeometry().size();
        const QPoint centred((screen.width() - mainSize.width()) / 2,
                             (screen.height() - mainSize.height()) / 2);
        tune->move(centred);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tune->frameGeometry().topLeft() == centred; }, 20000));
        tune->CreateAnimationAction->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tune->Anim));
        const QRect r = tune->Anim->frameGeometry();
        const QRect main = tune->frameGeometry();
        const std::string at = std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                               std::to_string(r.width()) + "x" + std::to_string(r.height());
        EXPECT_TRUE(screen.contains(r)) << at;
        EXPECT_GE(tune->Anim->width(), workable.width()) << at;
        EXPECT_GE(tune->Anim->height(), workable.height()) << at;
        EXPECT_EQ(r.intersects(main), !c.clearOfMain) << at;
        const QRect covered = r.intersected(main);
        const double part = covered.isEmpty() ? 0.0
                                              : double(covered.width()) * covered.height() /
                                                    (double(main.width()) * main.height());
        EXPECT_LE(part, c.mostCovered) << at;
    }
}

TEST_F(Window, ATerrainLimitsTheWaterSliderButKeepsTheUsersLevel) {
    // A terrain from 0 to 8 units: its slider reaches about 8.8 units at most.
    std::vector<int> e(9, 0);
    for (int i = 0; i < 9; ++i)
        e[static_cast<std::size_t>(i)] = i * 256;
    std::string terrain = write("low.ter", terrainFile(3, 3, e, 256, 0));
    World w;
    w.levl = 50;
    open({write("w.tgw", worldFile(w)), terrain});
    tune->TerraFiles1->setCurrentItem(tune->TerraFiles1->topLevelItem(0));
    tune->PreviewChoice->setCurrentIndex(3); // "Selected Terrain"
    tTerraPreview& p = tune->TerraPreview1->Preview;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tune->PreviewTimer->isActive() && p.Ready; }, 20000));
    EXPECT_EQ(tune->WaterSlider->minimum(), -88);
    EXPECT_EQ(tune->WaterSlider->value(), -88); // the slider stops at its end
    EXPECT_DOUBLE_EQ(tune->WaterLevel, 50);     // the level stays where the world has it
    tune->PreviewTimer->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tune->PreviewTimer->isActive() && p.Ready; }, 20000));
    EXPECT_FLOAT_EQ(p.WaterLevel, 50.0f);
}

TEST_F(Window, FileDialogsStartInTheFolderUsedLast) {
    std::filesystem::create_directories(dir.file("maps"));
    const std::string world = write("maps/w.tgw", worldFile(World{}));
    prompter.dialogFolders.clear();
    open({world});
    ASSERT_EQ(prompter.dialogFolders.size(), 1u);
    EXPECT_EQ(prompter.dialogFolders[0], env.CurrentDir()); // the start folder at first
    prompter.files.push_back(std::nullopt);
    tune->SaveAsAction->trigger();
    prompter.files.push_back(std::nullopt);
    tune->OpenWorldAction->trigger();
    ASSERT_EQ(prompter.dialogFolders.size(), 3u);
    EXPECT_EQ(prompter.dialogFolders[1], dir.file("maps"));
    EXPECT_EQ(prompter.dialogFolders[2], dir.file("maps"));
}

TEST_F(Window, LoadDirectoryAsksWhichFolder) {
    std::filesystem::create_directories(dir.file("maps"));
    write("maps/m.tgw", worldFile(World{}));
    write("top.tgw", worldFile(World{}));
    prompter.folders.push_back(dir.file("maps"));
    tune->LoadDirectoryAction->trigger();
    ASSERT_EQ(prompter.log.size(), 1u);
    EXPECT_EQ(prompter.log[0].kind, "folder"); // a folder chooser
    EXPECT_EQ(prompter.log[0].title, "Load Directory");
    EXPECT_EQ(prompter.log[0].text, env.CurrentDir()); // starting in the start folder
    ASSERT_EQ(tune->TerraFiles1->topLevelItemCount(), 1);
    EXPECT_EQ(file(0)->FileName, dir.file("maps/m.tgw"));
    // Cancelled: the list stays as it is.
    prompter.folders.push_back(std::nullopt);
    tune->LoadDirectoryAction->trigger();
    EXPECT_EQ(tune->TerraFiles1->topLevelItemCount(), 1);
    // A folder that is not there is said so, and the list stays.
    prompter.folders.push_back(dir.file("nowhere"));
    tune->LoadDirectoryAction->trigger();
    EXPECT_NE(prompter.log.back().text.find("nowhere does not exist"), std::string::npos)
        << prompter.log.back().text;
    EXPECT_EQ(tune->TerraFiles1->topLevelItemCount(), 1);
    // Offered is the start folder.
    tune->LoadDirectoryAction->trigger();
    EXPECT_EQ(tune->TerraFiles1->topLevelItemCount(), 1);
    EXPECT_EQ(file(0)->FileName, dir.file("top.tgw"));
}

// The status bar tells of the files in the list: once they are gone, the
// water level they set and the tags they showed go with them.
TEST_F(Window, TheStatusBarForgetsTheFilesThatLeaveTheList) {
    std::filesystem::create_directories(dir.file("next"));
    World next;
    next.levl = -3;
    write("next/n.tgw", worldFile(next));
    write("next/n.srf", surfaceFile(Layer{}));
    for (const char* command : {"Load Directory", "Close All"}) {
        SCOPED_TRACE(command);
        World w;
        w.levl = 12.5;
        open({write("w.tgw", worldFile(w))}); // selects the world
        EXPECT_EQ(tune->panelText(1).toStdString(), "Water: 12.50");
        QTreeWidgetItem* tag = selectTag("WATR.LEVL");
        ASSERT_NE(tag, nullptr);
        EXPECT_FALSE(tune->panelText(7).isEmpty());
        tune->PageControl1->setCurrentWidget(tune->EditSheet);
        tune->TagView1->scrollToItem(tag);
        const QRect rect = tune->TagView1->visualItemRect(tag);
        QTest::mouseMove(tune->TagView1->viewport(), rect.bottomRight() + QPoint(0, rect.height() * 3));
        QTest::mouseMove(tune->TagView1->viewport(), rect.center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return tune->panelText(5).endsWith("LEVL"); }))
            << tune->panelText(5).toStdString();

        if (std::string(command) == "Load Directory") {
            prompter.folders.push_back(dir.file("next"));
            tune->LoadDirectoryAction->trigger();
            ASSERT_EQ(tune->TerraFiles1->topLevelItemCount(), 2);
        } else {
            tune->CloseAllAction->trigger();
            ASSERT_EQ(tune->TerraFiles1->topLevelItemCount(), 0);
        }
        EXPECT_EQ(tune->TerraFiles1->currentItem(), nullptr);
        // The level of the start, for the status bar, the slider and the previews alike.
        EXPECT_EQ(tune->panelText(1).toStdString(), "Water: 0.00");
        EXPECT_EQ(tune->WaterSlider->value(), 0);
        EXPECT_EQ(tune->WaterLevel, 0.0);
        for (int panel : {5, 6, 7})
            EXPECT_EQ(tune->panelText(panel).toStdString(), "") << "panel " << panel;
        if (tune->TerraFiles1->topLevelItemCount()) {
            // A world chosen from the new list shows its own level.
            for (int i = 0; i < 2; ++i)
                if (tune->TerraFiles1->topLevelItem(i)->text(0) == "n.tgw")
                    tune->TerraFiles1->setCurrentItem(tune->TerraFiles1->topLevelItem(i));
            EXPECT_EQ(tune->panelText(1).toStdString(), "Water: -3.00");
            tune->CloseAllAction->trigger();
        }
    }
}

// Closing one world: what is selected next shows its own water level, and a
// selection that is no world the level of the start.
TEST_F(Window, ClosingAWorldTakesItsWaterLevelAlong) {
    struct Case {
        const char* name;
        std::vector<std::string> alsoOpen; // files besides the world to close
        double level;
        const char* water;
    } cases[] = {
        {"a surface stays", {"s.srf"}, 0, "Water: 0.00"},
        {"nothing stays", {}, 0, "Water: 0.00"},
        {"another world stays", {"n.tgw"}, -3, "Water: -3.00"},
    };
    World next;
    next.levl = -3;
    write("n.tgw", worldFile(next));
    write("s.srf", surfaceFile(Layer{}));
    World w;
    w.levl = 12.5;
    const std::string closed = write("w.tgw", worldFile(w));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (const std::string& n : c.alsoOpen)
            names.push_back(dir.file(n));
        names.push_back(closed);
        open(names);
        QTreeWidgetItem* world = nullptr;
        for (int i = 0; i < tune->TerraFiles1->topLevelItemCount(); ++i)
            if (tune->TerraFiles1->topLevelItem(i)->text(0) == "w.tgw")
                world = tune->TerraFiles1->topLevelItem(i);
        ASSERT_NE(world, nullptr);
        tune->TerraFiles1->setCurrentItem(world);
        ASSERT_EQ(tune->panelText(1).toStdString(), "Water: 12.50");
        tune->CloseAction->trigger();
        ASSERT_EQ(tune->TerraFiles1->topLevelItemCount(), int(c.alsoOpen.size()));
        EXPECT_EQ(tune->panelText(1).toStdString(), c.water);
        EXPECT_EQ(tune->WaterLevel, c.level);
        EXPECT_EQ(tune->TerrainViewer->WaterLevel(), float(c.level));
        if (c.level == 0) {
            EXPECT_EQ(tune->WaterSlider->value(), 0);
        }
        tune->CloseAllAction->trigger();
    }
}

TEST_F(Window, TerrainFlipsAreEditsThatUndoRedoAndAskBeforeTheyAreLost) {
    // A terrain rising east, a little more in the south: every flip shows.
    std::vector<int> e(9 * 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            e[static_cast<std::size_t>(y * 9 + x)] = x * 900 + (8 - y) * 200;
    const std::string path = write("rise.ter", terrainFile(9, 9, e, 256, 0));
    const std::string original = suitetest::readText(path);
    open({path});
    QTreeWidgetItem* node = tune->TerrainFiles->topLevelItem(0);
    tTagFile* t = tune->TerrainFiles->FileOf(node);
    auto heights = [&] { return GetMap(dynamic_cast<tMapTree*>(t->Root.get()))->Heights; };
    const std::vector<float> loaded = heights();
    tune->EditTerrainClick();
    ASSERT_TRUE(tune->TerrainViewer->isVisible());
    tune->PageControl1->setCurrentWidget(tune->TerrainSheet);

    struct Step {
        QPushButton* button;
        const char* undoText;
    };
    std::vector<std::vector<float>> states{loaded};
    for (const Step& s : {Step{tune->FlipNSButton, "&Undo Flip Terrain North-South"},
                          Step{tune->FlipEWButton, "&Undo Flip Terrain East-West"}}) {
        QTest::mouseClick(s.button, Qt::LeftButton);
        states.push_back(heights());
        EXPECT_NE(states.back(), states[states.size() - 2]);
        EXPECT_EQ(tune->UndoAction->text(), s.undoText);
        EXPECT_EQ(node->text(0), "rise.ter *");
        EXPECT_TRUE(tune->IsModified(t));
    }
    // Undo and Redo: the heights of every step, the viewer and the
    // preview on the tree the file holds, the mark with the last step.
    for (int i = 1; i >= 0; --i) {
        tune->UndoAction->trigger();
        EXPECT_EQ(heights(), states[static_cast<std::size_t>(i)]) << "undo to " << i;
        EXPECT_EQ(tune->TerrainViewer->Terrain(), t->Root.get());
        EXPECT_EQ(tune->TerraPreview1->Preview.Terrain, t->Root.get());
    }
    EXPECT_FALSE(tune->IsModified(t));
    EXPECT_EQ(node->text(0), "rise.ter");
    tune->RedoAction->trigger();
    EXPECT_EQ(heights(), states[1]);
    EXPECT_EQ(tune->TerrainViewer->Terrain(), t->Root.get());
    EXPECT_EQ(node->text(0), "rise.ter *");

    // Save Terrain leaves it unmarked; a failed save changes nothing.
    prompter.files.push_back(dir.file("nowhere/rise.ter"));
    tune->SaveTerrainAction->trigger();
    EXPECT_EQ(prompter.log.back().kind, "message");
    EXPECT_EQ(t->FileName, path);
    EXPECT_TRUE(tune->IsModified(t));
    prompter.files.push_back(path);
    tune->SaveTerrainAction->trigger();
    EXPECT_FALSE(tune->IsModified(t));
    EXPECT_NE(suitetest::readText(path), original);
    tune->UndoAction->trigger();
    EXPECT_TRUE(tune->IsModified(t));
    EXPECT_EQ(heights(), loaded);

    // Closing the window asks for the terrain too; Cancel keeps it open.
    const std::string saved = suitetest::readText(path);
    prompter.log.clear();
    prompter.answers = {common::Answer::Cancel};
    tune->close();
    ASSERT_EQ(prompter.log.size(), 1u);
    EXPECT_NE(prompter.log[0].text.find(path), std::string::npos) << prompter.log[0].text;
    EXPECT_TRUE(tune->isVisible());
    EXPECT_EQ(suitetest::readText(path), saved);
    prompter.answers = {common::Answer::Yes};
    tune->close();
    EXPECT_FALSE(tune->isVisible());
    tTagFile back(path, nullptr);
    const std::vector<float> written = GetMap(dynamic_cast<tMapTree*>(back.Root.get()))->Heights;
    ASSERT_EQ(written.size(), loaded.size());
    for (std::size_t i = 0; i < loaded.size(); ++i)
        EXPECT_NEAR(written[i], loaded[i], 0.01f) << i;
}

TEST_F(Window, ClosingTheWindowStopsADrawingUnderWay) {
    open({write("two.srf", surfaceFile(twoLayers()))});
    select(file(0)->Root.get());
    tTerraPreview& big = tune->PreviewWindow->TerraPreview->Preview;
    tune->BigPreview->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !tune->PreviewTimer->isActive() && big.Ready && tune->PreviewWindow->isVisible(); },
        20000));
    // The next drawing: the window is closed after its first pass.
    int passes = 0;
    const auto showPass = big.ProcessMessages;
    big.ProcessMessages = [&] {
        if (++passes == 1) tune->close();
        showPass();
    };
    tune->PreviewTimer->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes > 0 && big.Ready; }, 20000));
    EXPECT_FALSE(tune->isVisible());
    EXPECT_EQ(passes, 1); // not the eight passes left
    big.ProcessMessages = showPass;
}

// Commands that rebuild the tag view keep what the user made of it: the
// selected tag (and its values in the grid), the collapsed branches and the
// scroll position.
TEST_F(Window, TheTagViewKeepsItsSelectionAcrossCommandsThatRebuildIt) {
    const std::string path = write("w.tgw", worldFile(World{}));
    open({path});
    tune->PageControl1->setCurrentWidget(tune->EditSheet);
    tune->TerraFiles1->setCurrentItem(tune->TerraFiles1->topLevelItem(0));
    tTagTreeView* view = tune->TagView1;
    auto shownItem = [&](const std::string& displayPath) -> QTreeWidgetItem* {
        for (QTreeWidgetItemIterator it(view); *it; ++it)
            if (DisplayPath(view->NodeOf(*it)) == displayPath) return *it;
        return nullptr;
    };
    // The user folds the water away, picks the haze height and scrolls down.
    ASSERT_NE(shownItem("WATR"), nullptr);
    shownItem("WATR")->setExpanded(false);
    ASSERT_NE(selectTag("ATLI.GHAZ.HHH "), nullptr);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    const int scroll = view->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);
    const int rows = tune->ValueGrid->rowCount();
    ASSERT_GT(rows, 0);

    const std::vector<std::pair<std::string, std::function<void()>>> commands{
        {"Save As",
         [&] {
             prompter.files.push_back(dir.file("copy.tgw"));
             tune->SaveAsAction->trigger();
         }},
        {"Halve Scale", [&] { tune->HalveScaleButton->click(); }},
        {"Undo", [&] { tune->UndoAction->trigger(); }},
        {"Redo", [&] { tune->RedoAction->trigger(); }},
        {"Save As again",
         [&] {
             prompter.files.push_back(path);
             tune->SaveAsAction->trigger();
         }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        command();
        QApplication::processEvents();
        ASSERT_NE(view->currentItem(), nullptr);
        EXPECT_EQ(DisplayPath(view->SelectedNode()), "ATLI.GHAZ.HHH ");
        EXPECT_EQ(tune->ValueGrid->rowCount(), rows); // its values are shown, ready to be set
        EXPECT_TRUE(tune->SetButton->isEnabled());
        ASSERT_NE(shownItem("WATR"), nullptr);
        EXPECT_FALSE(shownItem("WATR")->isExpanded());
        EXPECT_TRUE(shownItem("ATLI")->isExpanded());
        EXPECT_EQ(view->verticalScrollBar()->value(), scroll);
    }
    for (const auto& m : prompter.log)
        EXPECT_NE(m.kind, "message") << m.text;
    EXPECT_EQ(suitetest::readText(path), savedImage(file(0))); // saved halved
    EXPECT_NE(suitetest::readText(path), suitetest::readText(dir.file("copy.tgw")));
}

// A file named relative to the working folder (as on the command line) is
// saved in its place and renders beside it, like any other.
TEST_F(Window, AFileOpenedByARelativeNameIsSavedInItsPlace) {
    const std::string path = write("w.tgw", worldFile(World{}));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.str());
    tune->OpenFiles({"w.tgw"});
    std::filesystem::current_path(before);
    ASSERT_EQ(tune->TerraFiles1->topLevelItemCount(), 1);
    EXPECT_EQ(file(0)->FileName, path);
    EXPECT_EQ(tune->TerraFiles1->topLevelItem(0)->text(0), "w.tgw");
    const std::string loaded = suitetest::readText(path);
    tune->TerraFiles1->setCurrentItem(tune->TerraFiles1->topLevelItem(0));
    tune->HalveScaleButton->click();
    ASSERT_TRUE(tune->IsModified(file(0)));
    prompter.log.clear();
    prompter.answers.push_back(common::Answer::Yes); // Save
    tune->CloseAction->trigger();
    ASSERT_EQ(prompter.log.size(), 1u);
    EXPECT_EQ(prompter.log[0].kind, "ask"); // no save dialog
    EXPECT_EQ(tune->TerraFiles1->topLevelItemCount(), 0);
    EXPECT_NE(suitetest::readText(path), loaded);
}
