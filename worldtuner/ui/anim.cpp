/*
 * Builds a window for morphing between loaded worlds. Worlds are loaded into a file view whose
 * selected branch appears in a tag view. "Morph Frames" builds a tAnimation from the first two
 * loaded worlds, and the grid below shows each morphed property's value at every frame. The
 * property list is filled in the same order as the animation's Props, so a list row picks the
 * property whose endpoints and frame range go into the edit boxes. Saving writes one world file
 * per frame, and "Dump morph" writes a diffs file for all loaded worlds.
 */
#include "ui/anim.h"
#include "common/numtext.h"
#include "common/qt/qtprompter.h"
#include "tagfile/tagfile.h"
#include "ui/tagtreeview.h"
#include "ui/tgfileview.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

using common::qs;
using common::ss;

namespace worldtuner::ui {

namespace {

// Item data role holding a QColor for cells of colour properties; fillGrid sets it and
// FrameCellDelegate paints it.
constexpr int kColourRole = Qt::UserRole + 7;

// Colour cells: the right third painted in the frame's colour.
class FrameCellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the normal text first, then covers the right third with the colour; cells with
    // nothing under kColourRole are left as drawn. For a cell at x 0 with width 90, right() is 89,
    // so the fill starts at 59.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, index);
        QVariant c = index.data(kColourRole);
        if (!c.isValid()) return;
        QRect r = option.rect;
        r.setLeft(r.right() - r.width() / 3);
        p->fillRect(r, c.value<QColor>());
    }
};

} // namespace

TAnim::TAnim(common::Prompter& prompter, QWidget* parent) : QMainWindow(parent), prompter_(prompter) {
    setObjectName("Anim");
    setWindowTitle("Anim");
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    auto* split = new QSplitter(Qt::Horizontal, central);
    WorldDisplay1 = new tTGFileView(split);
    WorldDisplay1->setObjectName("WorldDisplay1");
    WorldDisplay1->setDragEnabled(false);
    TagView = new tTagTreeView(split);
    TagView->setObjectName("TagView");
    WorldDisplay1->PropertiesView = TagView;
    split->addWidget(WorldDisplay1);
    split->addWidget(TagView);
    v->addWidget(split, 1);

    auto* g = new QGridLayout;
    g->addWidget(new QLabel("Frames:", central), 0, 0);
    FramesBox = new QSpinBox(central);
    FramesBox->setObjectName("FramesBox");
    // Frame count from 1 to 4999, starting at 10; MorphFramesClick reads it as the animation's
    // Length.
    FramesBox->setRange(1, 4999);
    FramesBox->setValue(10);
    g->addWidget(FramesBox, 0, 1);
    PropBox = new QComboBox(central);
    PropBox->setObjectName("PropBox");
    PropBox->setEditable(true);
    PropBox->setEditText("WATR.LEVL (Waterlevel)");
    PropBox->setMinimumContentsLength(24);
    g->addWidget(PropBox, 0, 2, 1, 4);
    g->addWidget(new QLabel("From:", central), 1, 0);
    FromBox = new QLineEdit(central);
    FromBox->setObjectName("FromBox");
    g->addWidget(FromBox, 1, 1);
    g->addWidget(new QLabel("To:", central), 1, 2);
    ToBox = new QLineEdit(central);
    ToBox->setObjectName("ToBox");
    g->addWidget(ToBox, 1, 3);
    StartFrameBox = new QLineEdit(central);
    StartFrameBox->setObjectName("StartFrameBox");
    EndFrameBox = new QLineEdit(central);
    EndFrameBox->setObjectName("EndFrameBox");
    g->addWidget(StartFrameBox, 1, 4);
    g->addWidget(EndFrameBox, 1, 5);
    v->addLayout(g);
    auto* lower = new QSplitter(Qt::Horizontal, central);
    ListBox1 = new QListWidget(lower);
    ListBox1->setObjectName("ListBox1");
    FrameView = new QTableWidget(lower);
    FrameView->setObjectName("FrameView");
    FrameView->setItemDelegate(new FrameCellDelegate(FrameView));
    FrameView->verticalHeader()->setVisible(false);
    // The grid is display only; fillGrid rebuilds it whole each time.
    FrameView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lower->addWidget(ListBox1);
    lower->addWidget(FrameView);
    // The frame grid takes three times the list's share of extra width.
    lower->setStretchFactor(1, 3);
    v->addWidget(lower, 1);
    setCentralWidget(central);

    QMenu* file = menuBar()->addMenu("&File");
    LoadWorldAction = file->addAction("&Load World...");
    SaveAction = file->addAction("&Save...");
    RenderAction = file->addAction("&Render!");
    QMenu* animate = menuBar()->addMenu("&Animate");
    MorphAction = animate->addAction("&Morph Frames");
    DumpAction = animate->addAction("Dump morph");
    QMenu* view = menuBar()->addMenu("&View");
    WorldtunerAction = view->addAction("&Worldtuner");

    // Wraps a member-function pointer in a slot that calls it and shows any std::exception as an
    // error message, so a failing load, save, morph or dump ends in a message box. Any arguments
    // the signal carries, such as the row from currentRowChanged, are dropped.
    auto guarded = [this](auto f) {
        return [this, f] {
            try {
                (this->*f)();
            } catch (const std::exception& e) {
                prompter_.message("Worldtuner", e.what(), common::Icon::Error);
            }
        };
    };
    connect(LoadWorldAction, &QAction::triggered, this, guarded(&TAnim::LoadWorldClick));
    connect(SaveAction, &QAction::triggered, this, guarded(&TAnim::SaveClick));
    connect(MorphAction, &QAction::triggered, this, guarded(&TAnim::MorphFramesClick));
    connect(DumpAction, &QAction::triggered, this, guarded(&TAnim::DumpMorphClick));
    // ShowMain is optional; when it is unset the action does nothing.
    connect(WorldtunerAction, &QAction::triggered, this, [this] {
        if (ShowMain) ShowMain();
    });
    connect(ListBox1, &QListWidget::currentRowChanged, this, guarded(&TAnim::ListBox1Click));
    // Selecting an item in the file view shows the selected tree's branch in the tag view.
    connect(WorldDisplay1, &QTreeWidget::currentItemChanged, this,
            [this] { TagView->ShowBranch(WorldDisplay1->SelectedTree()); });
    // Choosing an entry keeps only its path, so "WATR.LEVL (Waterlevel)" becomes "WATR.LEVL".
    connect(PropBox, &QComboBox::textActivated, this, [this](const QString& t) {
        // The path is the text before the first blank.
        PropBox->setEditText(t.section(' ', 0, 0));
    });
    resize(760, 560);
}

TAnim::~TAnim() = default;

// Parses the file first, then keeps it only when its Kind is kWorld and its root is a tWorldTree;
// otherwise the parsed file is dropped with a warning and the view is left unchanged.
bool TAnim::LoadWorld(const std::string& path) {
    auto file = std::make_unique<tTagFile>(path, &prompter_);
    if (file->Kind != kWorld || !dynamic_cast<tWorldTree*>(file->Root.get())) {
        prompter_.message("Anim", "Only world files are supported at present.", common::Icon::Warning);
        return false;
    }
    // The view takes ownership of the file; its item is relabelled "Frame N", where N is the
    // view's top-level item count after the file is shown.
    QTreeWidgetItem* item = WorldDisplay1->ShowFile(std::move(file));
    item->setText(0, "Frame " + qs(common::formatInt(WorldDisplay1->topLevelItemCount())));
    WorldDisplay1->setCurrentItem(item);
    return true;
}

void TAnim::LoadWorldClick() {
    common::FileDialog d;
    d.title = "Load World";
    d.filter = "Terragen World Files (*.tgw)|*.tgw|All Files (*.*)|*.*";
    d.defaultExt = "tgw";
    // A cancelled dialog loads nothing; the bool from LoadWorld is not used here.
    if (auto f = prompter_.openFile(d)) LoadWorld(*f);
}

void TAnim::MorphFramesClick() {
    std::vector<tTagFile*> worlds = WorldDisplay1->Files();
    // Needs two loaded worlds; only the first two take part, the first as base and the second as
    // morph target.
    if (worlds.size() < 2) {
        prompter_.message("Anim", "You need to have at least two worlds loaded to create a morph.",
                          common::Icon::Information);
        return;
    }
    // Commits text typed in the spin box but not yet confirmed, so value() sees it.
    FramesBox->interpretText();
    auto anim = std::make_unique<tAnimation>(worlds[0]->Root.get());
    anim->Length = static_cast<float>(FramesBox->value());
    anim->AddMorph(worlds[1]->Root.get());
    // The old animation is replaced only after the new one is fully built.
    Animation = std::move(anim);
    ListBox1->clear();
    // Rows are added in Props order; ListBox1Click relies on a row index equalling the Props
    // index.
    for (const tMorphProp& p : Animation->Props)
        ListBox1->addItem(tagText(p.Path));
    PropBox->clear();
    // The property box offers every property of the base tree and replaces earlier entries.
    for (const std::string& line : PropertyList(Animation->Base))
        PropBox->addItem(tagText(line));
    fillGrid();
}

// Rebuilds the whole grid from Animation: column 0 holds the frame number, and one column follows
// for each morphed property.
void TAnim::fillGrid() {
    FrameView->clear();
    // No animation leaves an empty grid.
    if (!Animation) {
        FrameView->setRowCount(0);
        FrameView->setColumnCount(0);
        return;
    }
    const auto& props = Animation->Props;
    // Rows run from frame 0 to the rounded Length inclusive, so a Length of 10 gives 11 rows.
    const int frames = static_cast<int>(std::lround(Animation->Length));
    FrameView->setColumnCount(static_cast<int>(props.size()) + 1);
    FrameView->setRowCount(frames + 1);
    QStringList headers{"Frame"};
    FrameView->setColumnWidth(0, 50);
    for (std::size_t i = 0; i < props.size(); ++i) {
        headers << tagText(props[i].Path);
        // A property whose start leaf holds fewer than 5 data values gets a column 80 wide; any
        // other gets 130.
        FrameView->setColumnWidth(static_cast<int>(i) + 1,
                                  props[i].StartLeaf->GetData().size() < 5 ? 80 : 130);
    }
    FrameView->setHorizontalHeaderLabels(headers);
    for (int f = 0; f <= frames; ++f) {
        FrameView->setItem(f, 0, new QTableWidgetItem(qs(common::formatInt(f))));
        for (std::size_t i = 0; i < props.size(); ++i) {
            auto* cell = new QTableWidgetItem(tagText(FrameValueCaption(*Animation, props[i], f)));
            // For colour properties the interpolated data go through a scratch tRGBLeaf to get its
            // packed colour. Its lowest byte is taken as red, the next as green and the third as
            // blue for the cell's swatch.
            if (dynamic_cast<tRGBLeaf*>(props[i].StartLeaf)) {
                tRGBLeaf colour("");
                colour.SetData(Animation->Interpolate(props[i], f));
                std::uint32_t c = colour.GetColor();
                cell->setData(kColourRole,
                              QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
            }
            FrameView->setItem(f, static_cast<int>(i) + 1, cell);
        }
    }
}

void TAnim::ListBox1Click() {
    int row = ListBox1->currentRow();
    // The row is -1 when the list is empty or cleared; a row past the end of Props is ignored as
    // well.
    if (!Animation || row < 0 || row >= static_cast<int>(Animation->Props.size())) return;
    const tMorphProp& p = Animation->Props[static_cast<std::size_t>(row)];
    PropBox->setEditText(tagText(p.Path));
    // Shows a leaf's first value: floats with two decimals and short integers as whole numbers.
    // Other leaf types and empty data give an empty box.
    auto first = [](tTagLeaf* leaf) -> QString {
        if (auto* s = dynamic_cast<tSinglesLeaf*>(leaf)) {
            auto v = s->GetSingles();
            return v.empty() ? QString() : qs(common::formatFixed(v[0], 2));
        }
        if (auto* i = dynamic_cast<tShortsLeaf*>(leaf)) {
            auto v = i->GetInts();
            return v.empty() ? QString() : qs(common::formatInt(v[0]));
        }
        return {};
    };
    FromBox->setText(first(p.StartLeaf));
    ToBox->setText(first(p.EndLeaf));
    StartFrameBox->setText(qs(common::formatGeneral(p.StartFrame)));
    EndFrameBox->setText(qs(common::formatGeneral(p.EndFrame)));
}

void TAnim::SaveClick() {
    if (!Animation) {
        prompter_.message("Anim", "Please create an animation first.", common::Icon::Information);
        return;
    }
    common::FileDialog d;
    d.title = "Save";
    d.filter = "World Files (*.tgw)|*.tgw|All Files (*.*)|*.*";
    d.defaultExt = "tgw";
    auto name = prompter_.saveFile(d);
    // A cancelled save dialog writes nothing.
    if (!name) return;
    // Writes one file for each i from 1 to the rounded Length. Each name is built from i and the
    // total n, and SaveFrame gets the zero-based index i - 1, so a Length of 10 writes ten files
    // with indices 0 to 9.
    const int n = static_cast<int>(std::lround(Animation->Length));
    for (int i = 1; i <= n; ++i)
        Animation->SaveFrame(FrameFileName(*name, i, n), i - 1);
}

// Works on every loaded file, not only the two used in a morph, and needs no animation.
void TAnim::DumpMorphClick() {
    std::vector<NamedTree> worlds;
    for (tTagFile* f : WorldDisplay1->Files())
        worlds.push_back({f->FileName, f->Root.get()});
    // An empty DiffsFolder means the process's current working directory.
    std::string folder = DiffsFolder.empty() ? std::filesystem::current_path().string() : DiffsFolder;
    WriteDiffsFile(folder, worlds);
    prompter_.message("Anim", kDiffsWritten, common::Icon::Information);
}

} // namespace worldtuner::ui
