// The main window's edits: every change of an open file's tree runs as a
// command on that file's undo stack (the tree edits, the layer and terrain
// commands, the values set in the Edit page), and the questions before
// unsaved changes are lost.
#include "ui/tune.h"

#include "common/numtext.h"
#include "common/qt/qtprompter.h"
#include "edit/edit.h"
#include "layers/layerops.h"
#include "terrain/terramap.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/previewimage.h"
#include "ui/previewwindow.h"
#include "ui/tagtreeview.h"
#include "ui/terrainviewer.h"
#include "ui/tgfileview.h"
#include "view/viewmodel.h"

#include <QColorDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUndoCommand>
#include <QUndoGroup>
#include <QUndoStack>
#include <filesystem>

using common::qs;
using common::ss;

namespace worldtuner::ui {

// One edit of a file on its undo stack. The change itself has run when the
// command is pushed; undo and redo swap the file's tree with the one kept.
class EditCommand : public QUndoCommand {
  public:
    // The command takes ownership of the edit and uses the edit's Name as its text, which the
    // group's undo and redo actions show after "Undo" or "Redo". The window is only pointed to,
    // not owned.
    EditCommand(TTune* window, std::unique_ptr<tEdit> edit)
        : QUndoCommand(qs(edit->Name())), window_(window), edit_(std::move(edit)) {}
    void undo() override { step(false); }
    // QUndoStack::push calls redo() at once, but RunEdit has already made the change before
    // pushing. So the first call only clears first_, and only later redos replay the edit.
    void redo() override {
        if (first_) {
            first_ = false;
            return;
        }
        step(true);
    }

  private:
    // The selection is recorded as paths before the swap, because the tree it points into is taken
    // out by Undo or Redo. ShowReplacedTree then follows those paths in the tree the file holds
    // afterwards.
    void step(bool forward) {
        const TTune::SelectionPlace place = window_->PlaceOfSelection(edit_->File());
        if (forward)
            edit_->Redo();
        else
            edit_->Undo();
        window_->ShowReplacedTree(edit_->File(), place);
    }

    TTune* window_;
    std::unique_ptr<tEdit> edit_;
    // True until the push's own call to redo(), which must not apply the edit a second time.
    bool first_ = true;
};

// ---------------------------------------------------------------- edits

QUndoStack* TTune::UndoStackOf(const tTagFile* file) {
    // A null file has no stack. Otherwise one stack per file is made the first time it is asked
    // for and is then reused.
    if (!file) return nullptr;
    auto it = stacks_.find(file);
    if (it != stacks_.end()) return it->second;
    // Parenting the stack to UndoGroup ties its lifetime to the group, and adding it lets the
    // group's undo and redo actions act on it while it is the active stack.
    auto* stack = new QUndoStack(UndoGroup);
    UndoGroup->addStack(stack);
    stacks_[file] = stack;
    // cleanChanged fires when the stack's index reaches or leaves the saved index, for example
    // after a push, after undoing back to the save, or after setClean. The captions and the title
    // are then redrawn for that file.
    connect(stack, &QUndoStack::cleanChanged, this, [this, file] { modifiedChanged(file); });
    return stack;
}

// A file without a stack has never been edited here, so it counts as unmodified; the lookup does
// not create a stack.
bool TTune::IsModified(const tTagFile* file) const {
    auto it = stacks_.find(file);
    return it != stacks_.end() && !it->second->isClean();
}

// Both file lists are told, since the file may sit in either; each only changes a caption it shows
// for that file.
void TTune::modifiedChanged(const tTagFile* file) {
    TerraFiles1->UpdateFileCaption(file);
    TerrainFiles->UpdateFileCaption(file);
    UpdateTitle();
}

void TTune::UpdateTitle() {
    QString title = programCaption_;
    if (tTagFile* f = SelectedFile()) title = TerraFiles1->FileNodeCaption(f) + " - " + title;
    setWindowTitle(title);
}

// Runs change as one undoable edit of file. tEdit::Run performs the change and calls forgetTree
// for each tree it takes out. A null file runs the change directly with nothing recorded, and when
// Run gives no edit nothing is pushed either.
void TTune::RunEdit(tTagFile* file, const std::string& name, const std::function<void()>& change) {
    if (!file) {
        change();
        return;
    }
    // Taken before the change, while the paths still describe the tree the user sees.
    const SelectionPlace place = PlaceOfSelection(file);
    std::unique_ptr<tEdit> edit;
    try {
        edit = tEdit::Run(*file, name, change, [this](const tTagTree* t) { forgetTree(t); });
    } catch (...) {
        ShowReplacedTree(file, place);
        throw;
    }
    if (!edit) return;
    QUndoStack* stack = UndoStackOf(file);
    // push calls redo() once, which EditCommand skips because the change has already run.
    stack->push(new EditCommand(this, std::move(edit)));
    // Undo takes back the edit just made, also when it was a terrain's.
    UndoGroup->setActiveStack(stack);
}

void TTune::forgetTree(const tTagTree* tree) {
    if (!tree) return;
    // Frames is told first, so it drops any use of the tree before the previews and the viewer are
    // checked.
    Frames->Forget(tree);
    // A terrain tree going: nothing may draw it any more.
    if (TerraPreview1->Preview.Terrain == tree || PreviewWindow->TerraPreview->Preview.Terrain == tree)
        ClearPreviews();
    if (TerrainViewer->Terrain() == tree) {
        TerrainViewer->ForgetTerrain();
        // Remembered so that showReplacedTerrain later hands the viewer the file's new tree.
        viewerLostTerrain_ = true;
    }
}

bool TTune::isOpenTerrain(const tTagTree* tree) const {
    // Linear search; a tree counts as open only when it is the root of a file in the terrain list.
    for (tTagFile* f : TerrainFiles->Files())
        if (f->Root.get() == tree) return true;
    return false;
}

void TTune::showReplacedTerrain(tTagFile* file) {
    QTreeWidgetItem* node = TerrainFiles->FileNodeFor(file);
    auto* terrain = dynamic_cast<tMapTree*>(file->Root.get());
    // Worked out before RefreshFile, which rebuilds the file's items, so that the old current item
    // can still be compared with the file node.
    const bool selected =
        TerrainFiles->currentItem() && TerrainFiles->FileNodeOf(TerrainFiles->currentItem()) == node;
    {
        // Signals are blocked only while the items are rebuilt, so selection changes during the
        // rebuild don't run the list's handlers on a half-built tree.
        const QSignalBlocker quiet(TerrainFiles);
        TerrainFiles->RefreshFile(node, nullptr, true);
    }
    // The viewer and the previews showed the tree taken out: they show the
    // file's tree now.
    if (terrain &&
        (viewerLostTerrain_ || (TerrainViewer->Terrain() && !isOpenTerrain(TerrainViewer->Terrain()))))
        TerrainViewer->ReplaceTerrain(terrain);
    // Cleared on every call, so a forgotten terrain leads to at most one replacement.
    viewerLostTerrain_ = false;
    // The terrain page and previews are redrawn only when the selection was inside this file.
    if (selected) {
        ShowTerrainPage();
        PreviewTerrainChanged();
    }
}

// An empty place (InFile false) is returned when the current item of TerraFiles1 is not in this
// file. A file node gives InFile only, a deeper node adds OnNode with its path, and a node
// selected in TagView1 adds OnTag. Paths, not pointers, are kept because undo and redo replace the
// tree objects.
TTune::SelectionPlace TTune::PlaceOfSelection(const tTagFile* file) const {
    SelectionPlace p;
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    if (!file || !item || TerraFiles1->FileOf(item) != file) return p;
    p.InFile = true;
    tTagTree* root = file->Root.get();
    if (!TerraFiles1->IsFileNode(item)) {
        p.OnNode = true;
        p.Node = PathInTree(root, TerraFiles1->BranchOf(item));
    }
    if (tTagTree* t = TagView1->SelectedNode()) {
        p.OnTag = true;
        p.Tag = PathInTree(root, t);
    }
    return p;
}

// Terrain files are redrawn by showReplacedTerrain without using place. For other files, a file
// not holding the selection is only rebuilt.
void TTune::ShowReplacedTree(tTagFile* file, const SelectionPlace& place) {
    if (TerrainFiles->FileNodeFor(file)) {
        showReplacedTerrain(file);
        return;
    }
    QTreeWidgetItem* fileNode = TerraFiles1->FileNodeFor(file);
    if (!fileNode) return;
    tTagTree* root = file->Root.get();
    if (!place.InFile) {
        TerraFiles1->RefreshFile(fileNode, nullptr, true);
        UpdateTitle();
        return;
    }
    // Nothing may point into the tree that was taken out.
    ClearPreviews();
    // Called while the tag view still shows the old branch, so its state is captured before
    // ShowBranch(nullptr) empties it.
    keepTagViewState();
    TagView1->ShowBranch(nullptr);
    // When the path no longer leads anywhere in the new tree, for example after undoing the clone
    // that was selected, NodeAtPath gives no node and the file node is selected instead.
    tTagTree* select = place.OnNode ? NodeAtPath(root, place.Node) : nullptr;
    TerraFiles1->RefreshFile(fileNode, select, true);
    if (!select || !TerraFiles1->ItemFor(select)) TerraFiles1->setCurrentItem(fileNode);
    // Rebuilds the pages for the new current item before the tag selection is restored into the
    // tag view it fills.
    TerraFiles1Change();
    if (place.OnTag)
        if (tTagTree* t = NodeAtPath(root, place.Tag))
            if (QTreeWidgetItem* i = TagView1->ItemFor(t)) TagView1->setCurrentItem(i);
    UpdateTitle();
}

// Files are asked about in order. Discard moves on to the next file, Cancel or a failed save
// returns false, and files saved before that point stay saved. Unmodified files are never asked
// about.
bool TTune::ConfirmClose(const std::vector<tTagFile*>& files) {
    for (tTagFile* f : files) {
        if (!IsModified(f)) continue;
        const common::Answer a = prompter_.ask(
            "Worldtuner", "The file " + f->FileName + " has changes that are not saved.  Save them?",
            common::Buttons::SaveDiscardCancel, common::Icon::Warning);
        if (a == common::Answer::Cancel) return false;
        if (a == common::Answer::Yes) {
            bool saved = false;
            // guard handles an error from SaveFile, so a failed save leaves saved false and stops
            // the close.
            guard([&] { saved = SaveFile(f); });
            if (!saved) return false;
        }
    }
    return true;
}

bool TTune::SaveFile(tTagFile* file) {
    // A terrain is always written under its current name, and its stack is marked clean so the
    // caption loses its modified mark.
    if (file->Kind == kTerrain) {
        SaveTerrain(*file, file->FileName);
        UndoStackOf(file)->setClean();
        ShowTerrainPage();
        return true;
    }
    if (file->Kind != kWorld && file->Kind != kAtmosphere && file->Kind != kSurfaceMap)
        throw Error("I can't save this type of file.");
    // A new file ("newfile.srf") has no folder yet: it is saved under a chosen name.
    if (!std::filesystem::path(file->FileName).has_parent_path()) return saveFileAs(file);
    file->Save();
    // setClean makes the current index the saved one, and cleanChanged then updates the captions.
    UndoStackOf(file)->setClean();
    return true;
}

// ---------------------------------------------------------------- value editing

void TTune::SetClick() {
    tTagTree* node = TagView1->SelectedNode();
    auto* leaf = dynamic_cast<tTagLeaf*>(node);
    // Nothing happens unless a leaf is selected in the tag view and SetButton is enabled.
    if (!leaf || !SetButton->isEnabled()) return;
    // Every row is read before anything is stored, so a typing error leaves the leaf as it was.
    const std::vector<double> values = ReadLeafValues(leaf, CurrentItem->Rows());
    // The lambda runs inside RunEdit before it returns, so capturing leaf and values by reference
    // is enough.
    RunEdit(SelectedFile(), "Set " + leaf->Description(), [&] { StoreLeafValues(leaf, values); });
    // reselect rebuilds the views; the leaf is selected again only when the tag view still has an
    // item for it.
    reselect();
    if (QTreeWidgetItem* i = TagView1->ItemFor(leaf)) TagView1->setCurrentItem(i);
}

// The chooseColour hook, when set, takes the place of the Qt dialog. Cancelling either leaves
// chosen empty, and no edit is made.
void TTune::PickColourClick() {
    auto* rgb = dynamic_cast<tRGBLeaf*>(TagView1->SelectedNode());
    if (!rgb) return;
    std::optional<unsigned> chosen;
    if (chooseColour) {
        chosen = chooseColour(rgb->GetColor());
    } else {
        QColor picked = QColorDialog::getColor(ScreenColour(rgb->GetColor()), this);
        // A cancelled QColorDialog gives an invalid colour; a valid one is packed from its 8-bit
        // red, green and blue.
        if (picked.isValid()) chosen = PackColour(picked.red(), picked.green(), picked.blue());
    }
    if (!chosen) return;
    RunEdit(SelectedFile(), "Pick Colour", [&] { rgb->SetColor(*chosen); });
    reselect();
    if (QTreeWidgetItem* i = TagView1->ItemFor(rgb)) TagView1->setCurrentItem(i);
}

// ---------------------------------------------------------------- layers

void TTune::MoveClick(bool up) {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    // The node must lie at least two levels below its file's node.
    if (!item || !item->parent() || !item->parent()->parent()) return;
    tTagTree* node = TerraFiles1->BranchOf(item);
    if (!node) return;
    // itemAbove and itemBelow follow the list as drawn, so the first layer (no item above) cannot
    // move up and the last visible one cannot move down.
    QTreeWidgetItem* neighbour = up ? TerraFiles1->itemAbove(item) : TerraFiles1->itemBelow(item);
    if (!neighbour) return;
    bool moved = false;
    RunEdit(SelectedFile(), up ? "Move Up" : "Move Down", [&] { moved = MoveLayer(node, up); });
    // The file is rebuilt only when MoveLayer reports a move; focus goes back to the list either
    // way, so the shortcut can be pressed again.
    if (moved) refreshSelectedFile(node);
    TerraFiles1->setFocus();
}

void TTune::CloneClick() {
    tTagTree* node = TerraFiles1->BranchOf(TerraFiles1->currentItem());
    if (!node) return;
    tTagTree* clone = nullptr;
    RunEdit(SelectedFile(), "Clone Layer", [&] { clone = CloneLayer(node); });
    // The file is rebuilt with the original node selected, not the clone.
    if (clone) refreshSelectedFile(node);
}

void TTune::DeleteClick() {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    tTagTree* node = TerraFiles1->BranchOf(item);
    // Only nodes below a file node can be deleted here; file nodes are closed, not deleted.
    if (!node || TerraFiles1->IsFileNode(item)) return;
    QTreeWidgetItem* fileNode = TerraFiles1->FileNodeOf(item);
    tTagFile* file = TerraFiles1->FileOf(item);
    // The tag view and previews are emptied before the change, since they may point into the node
    // being deleted.
    TagView1->ShowBranch(nullptr);
    ClearPreviews();
    tTagTree* next = nullptr;
    RunEdit(file, "Delete", [&] {
        if (file && file->Root.get() == node) {
            // The file's root itself: the file keeps no tree.
            file->Root.reset();
        } else {
            next = DeleteLayer(node);
        }
    });
    // next is the node DeleteLayer gives back for selection. It stays null when the root was
    // removed, and then the file node becomes current.
    TerraFiles1->RefreshFile(fileNode, next);
    if (!TerraFiles1->ItemFor(next)) TerraFiles1->setCurrentItem(fileNode);
    TerraFiles1Change();
}

void TTune::DeleteChildrenClick() {
    tTagTree* node = TerraFiles1->SelectedTree();
    bool deleted = false;
    // Only a surface layer is passed on. A non-surface, or DeleteChildren returning false, ends in
    // the warning with nothing refreshed.
    if (IsSurface(node)) {
        ClearPreviews();
        RunEdit(SelectedFile(), "Delete all Children", [&] { deleted = DeleteChildren(node); });
    }
    if (!deleted) {
        prompter_.message("Worldtuner", "You can only delete the children of a selected surface layer.",
                          common::Icon::Warning);
        return;
    }
    // The previews are cleared again after the change, since the earlier clear ran before the tree
    // changed.
    ClearPreviews();
    refreshSelectedFile(node);
}

void TTune::RescaleClick() {
    tTagTree* node = TerraFiles1->SelectedTree();
    if (!IsSurface(node)) return;
    // Everything the dialog changes until it is closed is one edit.
    RunEdit(SelectedFile(), "Rescale Surface", [&] {
        // The dialog works on node directly. The Forget guard's destructor clears the layer when
        // the lambda ends, also when execDialog throws, so the dialog keeps no pointer into a tree
        // that undo may replace.
        Rescale->SetLayer(node);
        struct Forget {
            TRescale* d;
            ~Forget() { d->SetLayer(nullptr); }
        } forget{Rescale};
        execDialog(*Rescale);
    });
    refreshSelectedFile(node);
}

void TTune::BlendClick(bool child) {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    tTagTree* node = TerraFiles1->SelectedTree();
    // No current item ends quietly, but a current item that is not a surface raises an error
    // before the dialog opens.
    if (!item) return;
    if (!IsSurface(node)) WT_FAIL("Blended source tag not a surface!");
    // The dialog runs before RunEdit, so cancelling it records no edit.
    if (!execDialog(*Blend)) return;
    ClearPreviews();
    RunEdit(SelectedFile(), child ? "Blend with Child" : "Blend with Next",
            [&] { worldtuner::Blend(node, Blend->Steps(), child); });
    refreshSelectedFile(node);
}

void TTune::ComplicateClick() {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    if (!item) WT_FAIL("No surface file is selected.");
    tTagTree* node = TerraFiles1->SelectedTree();
    if (!node) WT_FAIL("No data is attached to node.");
    if (!IsSurface(node)) WT_FAIL("Selected tag is not a surface.");
    // As in BlendClick, the settings are chosen first, and a cancelled dialog leaves the file
    // untouched.
    if (!execDialog(*ComplicateDlg)) return;
    ClearPreviews();
    RunEdit(SelectedFile(), "Complicate", [&] { Complicate(node, ComplicateDlg->Settings()); });
    refreshSelectedFile(node);
}

// ---------------------------------------------------------------- terrain

void TTune::SaveTerrainClick() {
    tTagFile* file = SelectedTerrainFile();
    if (!file) return;
    // Filter 3 is terrain files, and "*.ter" gives the default extension "ter".
    common::FileDialog d = openDialog(3, "*.ter");
    d.title = "Save Terrain";
    d.fileName = file->FileName;
    auto name = prompter_.saveFile(d);
    if (!name) return;
    rememberFolder(*name);
    // A name typed without an extension gets ".ter".
    SaveTerrain(*file, common::withDefaultExt(*name, "ter"));
    UndoStackOf(file)->setClean();
    TerrainFiles->RefreshFile(TerrainFiles->FileNodeFor(file));
    ShowTerrainPage();
}

void TTune::FlipClick(int mode) {
    tTagFile* file = SelectedTerrainFile();
    tMapTree* terrain = SelectedTerrain();
    if (!terrain) return;
    // Mode 0 flips east-west, any other mode north-south. With no terrain file selected, RunEdit
    // applies the flip without recording it.
    RunEdit(file, mode == 0 ? "Flip Terrain East-West" : "Flip Terrain North-South",
            [&] { Flip(GetMap(terrain), mode); });
    PreviewTerrainChanged();
    // The viewer is redrawn only when it shows the flipped terrain.
    if (TerrainViewer->Terrain() == terrain) TerrainViewer->DrawTerrain();
}

void TTune::StorePathClick() {
    tTagFile* terrain = SelectedTerrainFile();
    tTagTree* world = selectedWorldRoot();
    if (!terrain || !world) {
        prompter_.message("Worldtuner", "Please select both a terrain file and a world file first.",
                          common::Icon::Information);
        return;
    }
    // The edit goes on the undo stack of the file selected in TerraFiles1, which holds the world,
    // not on the terrain's.
    RunEdit(SelectedFile(), "Store Path in World", [&] { StorePathInWorld(world, terrain->FileName); });
    refreshSelectedFile();
}

void TTune::EditTerrainClick() {
    if (tMapTree* terrain = SelectedTerrain()) {
        // The viewer is placed only when hidden, so a window the user has moved stays where it is.
        if (!TerrainViewer->isVisible()) placeWindow(TerrainViewer, QSize(400, 300));
        TerrainViewer->ShowTerrain(terrain);
    }
}

void TTune::ScaleWorldClick(double factor) {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    tTagTree* tree = TerraFiles1->SelectedTree();
    if (!item || !dynamic_cast<tWorldTree*>(tree)) throw Error("Please select a world layer first.");
    // Any factor below 1 is named as halving and any other as doubling: 0.5 gives "Halve Scale", 2
    // gives "Double Scale".
    RunEdit(SelectedFile(), factor < 1 ? "Halve Scale" : "Double Scale", [&] { ScaleWorld(tree, factor); });
    reselect();
}

void TTune::StoreCloudClick() {
    tTagTree* tree = TerraFiles1->SelectedTree();
    // Climbs from the selection to the nearest node named "ATLI", the selection included; without
    // one nothing happens.
    while (tree && tree->Name != "ATLI")
        tree = tree->Parent;
    if (!tree) return;
    auto x = common::parseStrict(ss(CloudXBox->text()));
    auto y = common::parseStrict(ss(CloudYBox->text()));
    // Both boxes are checked before RunEdit, so a typing error leaves the tree unchanged.
    if (!x || !y) throw Error("Please type a number in both cloud offset boxes.");
    RunEdit(SelectedFile(), "Store Cloud Offset",
            [&] { StoreCloudOffset(tree, static_cast<float>(*x), static_cast<float>(*y)); });
    reselect();
}

} // namespace worldtuner::ui
