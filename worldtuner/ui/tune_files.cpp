// The main window's file commands: opening, loading a folder, saving,
// closing, comparing and writing text dumps.
#include "ui/tune.h"

#include "batch/tunescript.h"
#include "common/qt/qtprompter.h"
#include "ui/dialogs.h"
#include "ui/tagtreeview.h"
#include "ui/tgfileview.h"
#include "view/viewmodel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QUndoStack>
#include <filesystem>

using common::qs;
using common::ss;

namespace worldtuner::ui {

namespace {

// Pairs of description and pattern, all separated by "|". The filter indexes used in this window
// count pairs from 1: 1 world, 2 surface, 3 terrain, 4 atmosphere, 5 all Terragen files, 6
// repository, 7 all files.
const char* const kOpenFilter =
    "Terragen world files (*.tgw)|*.tgw|Surface map files (*.srf)|*.srf|Terrain files (*.ter)|*.ter|"
    "Atmosphere files (*.atm)|*.atm|All Terragen files (*.srf, *.tgw, *.atm, *.ter)|*.srf; *.tgw; *.atm; "
    "*.ter|Surface map repository (*.smr)|*.smr|All files (*.*)|*.*";

} // namespace

common::FileDialog TTune::openDialog(int filterIndex, const std::string& defaultExt) const {
    common::FileDialog d;
    d.title = "Open";
    d.filter = kOpenFilter;
    d.filterIndex = filterIndex;
    // Keeps the text after the first dot, so "*.srf" gives "srf". With no dot, find gives npos,
    // npos + 1 wraps to 0, and the whole string is kept.
    d.defaultExt = defaultExt.substr(defaultExt.find('.') + 1);
    // The folder used last, else the start folder.
    d.initialDir = lastFolder_.empty() ? env_.CurrentDir() : lastFolder_;
    return d;
}

void TTune::rememberFolder(const std::string& chosen) {
    // "maps/a.srf" gives "maps", while a bare "a.srf" gives an empty folder and keeps the previous
    // one.
    const std::string folder = std::filesystem::path(chosen).parent_path().string();
    if (!folder.empty()) lastFolder_ = folder;
}

tTagFile* TTune::openFileNamed(const std::string& path) const {
    std::error_code ec;
    // weakly_canonical also resolves paths whose tail does not exist; any error means the file is
    // treated as not open.
    const auto wanted = std::filesystem::weakly_canonical(path, ec);
    if (ec) return nullptr;
    for (tTagFile* f : TerraFiles1->Files()) {
        std::error_code e2;
        // Files without a folder, such as a new "newfile.srf", are never matched, so opening a
        // file of that name from disk does not replace them.
        if (std::filesystem::path(f->FileName).has_parent_path() &&
            std::filesystem::weakly_canonical(f->FileName, e2) == wanted && !e2)
            return f;
    }
    return nullptr;
}

// ---------------------------------------------------------------- files

QTreeWidgetItem* TTune::LoadFile(const std::string& name) {
    // The constructor reads the file, with the prompter for any questions it asks.
    auto file = std::make_unique<tTagFile>(name, &prompter_);
    if (file->Kind == kTerrain) {
        // Terrains go to the terrain list and are made current there. Other files are added to
        // TerraFiles1 unselected; OpenFiles picks the selection.
        QTreeWidgetItem* item = TerrainFiles->ShowFile(std::move(file));
        TerrainFiles->setCurrentItem(item);
        return item;
    }
    return TerraFiles1->ShowFile(std::move(file));
}

void TTune::OpenFiles(const std::vector<std::string>& names) {
    QTreeWidgetItem* first = nullptr;
    std::vector<QTreeWidgetItem*> added;
    try {
        for (const std::string& given : names) {
            // A name relative to the working folder (from the command line)
            // is kept whole: saves and renders go beside the file.
            std::error_code ec;
            std::filesystem::path whole = std::filesystem::absolute(given, ec);
            // When absolute fails, or the name is empty, the name is used as given. Otherwise
            // "data/../maps/a.tgw" run from "/work" becomes "/work/maps/a.tgw".
            const std::string n = ec || given.empty() ? given : whole.lexically_normal().string();
            // A file that is open already is read again in its place, after
            // its unsaved changes have been dealt with.
            if (tTagFile* open = openFileNamed(n)) {
                // Cancelling stops the remaining names. The files already loaded are still
                // selected and sorted below.
                if (!ConfirmClose({open})) break;
                QTreeWidgetItem* node = TerraFiles1->FileNodeFor(open);
                // The tag view and previews are emptied only when the current selection lies in
                // the file being closed.
                if (TerraFiles1->FileNodeOf(TerraFiles1->currentItem()) == node) {
                    TagView1->ShowBranch(nullptr);
                    ClearPreviews();
                }
                TerraFiles1->CloseFile(node);
            }
            QTreeWidgetItem* item = LoadFile(n);
            // Only file nodes of TerraFiles1 are collected, so terrains, shown in the other list,
            // are neither expanded nor selected here.
            if (TerraFiles1->FileNodeOf(item) == item && item->treeWidget() == TerraFiles1) {
                added.push_back(item);
                if (!first) first = item;
            }
        }
    } catch (...) {
        // An error stops the remaining files; those loaded stay open.
        if (first) TerraFiles1->setCurrentItem(first);
        TerraFiles1->SortFiles();
        throw;
    }
    for (QTreeWidgetItem* i : added)
        i->setExpanded(added.size() == 1);
    if (first) TerraFiles1->setCurrentItem(first);
    TerraFiles1->SortFiles();
}

void TTune::FileOpenClick(int filterIndex, const std::string& defaultExt) {
    // An empty list means the dialog was cancelled.
    std::vector<std::string> names = prompter_.openFiles(openDialog(filterIndex, defaultExt));
    if (names.empty()) return;
    rememberFolder(names.front());
    OpenFiles(names);
}

void TTune::FileNewClick() {
    auto file = std::make_unique<tTagFile>();
    // The name has no folder, so SaveFile sends it to Save As and openFileNamed never matches it.
    file->FileName = "newfile.srf";
    file->Header = kSurfaceHeader;
    file->Kind = kSurfaceMap;
    TerraFiles1->setCurrentItem(TerraFiles1->ShowFile(std::move(file)));
}

void TTune::CompareWithClick() {
    tTagFile* file = SelectedFile();
    if (!file) WT_FAIL("No file selected.");
    if (!file->Root) WT_FAIL("Selected file has no body.");
    common::FileDialog d = openDialog(5, "*.srf");
    d.title = "Select file to compare with:";
    auto other = prompter_.openFile(d);
    if (!other) return;
    rememberFolder(*other);
    // The second file is read into a local object, not added to the lists, and is destroyed when
    // the method returns.
    tTagFile second(*other, &prompter_);
    if (!second.Root) throw Error("File " + second.FileName + " has no body.");
    std::string text = CompareText(file->FileName, file->Root.get(), second.FileName, second.Root.get());
    auto* view = new TTextView(prompter_, this);
    // The view deletes itself when closed, so nothing else has to free it.
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->Memo1->setPlainText(tagText(text));
    placeWindow(view, QSize(400, 300));
    view->show();
}

std::optional<std::string> TTune::askFolder(const std::string& title) {
    auto folder = prompter_.chooseFolder(title, env_.CurrentDir());
    // An empty choice counts as cancelled. A chosen path that is not a folder raises an error.
    if (!folder || folder->empty()) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_directory(*folder, ec))
        throw Error("The folder " + *folder + " does not exist.");
    return folder;
}

void TTune::LoadDirectoryClick() {
    // Which folder: the start folder is offered.
    const auto folder = askFolder("Load Directory");
    // Open files are closed only after a folder is chosen, and cancelling at any unsaved file
    // leaves everything open.
    if (!folder || !closeAllFiles()) return;
    const std::string dir = *folder;
    // World files are loaded before surface maps; any file of terrain kind goes to the terrain
    // list.
    for (const char* ext : {".tgw", ".srf"})
        for (auto& f : LoadDirectory(dir, ext, &prompter_)) {
            if (f->Kind == kTerrain)
                TerrainFiles->ShowFile(std::move(f));
            else
                TerraFiles1->ShowFile(std::move(f));
        }
    TerraFiles1->SortFiles();
    TerraFiles1Change();
}

void TTune::LoadDirButtonClick() {
    // Unlike LoadDirectoryClick, no open files are closed; the folder's terrains are added to the
    // terrain list.
    const auto folder = askFolder("Load Dir");
    if (!folder) return;
    for (auto& f : LoadDirectory(*folder, ".ter", &prompter_)) {
        if (f->Kind == kTerrain)
            TerrainFiles->ShowFile(std::move(f));
        else
            TerraFiles1->ShowFile(std::move(f));
    }
    TerrainFiles->SortFiles();
}

void TTune::SaveAsClick() {
    if (tTagFile* file = SelectedFile()) saveFileAs(file);
}

bool TTune::saveFileAs(tTagFile* file) {
    // Starts as a surface map save, with filter 2 and extension "srf"; worlds and atmospheres
    // change both, and other kinds raise an error before any dialog appears.
    common::FileDialog d = openDialog(2, "*.srf");
    d.title = "Save As";
    switch (file->Kind) {
    case kWorld:
        d.filterIndex = 1;
        d.defaultExt = "tgw";
        break;
    case kAtmosphere:
        d.filterIndex = 4;
        d.defaultExt = "atm";
        break;
    case kSurfaceMap:
        break;
    default:
        throw Error("I can't save this type of file.");
    }
    d.fileName = file->FileName;
    auto name = prompter_.saveFile(d);
    if (!name) return false;
    rememberFolder(*name);
    // The file keeps its old name when the write fails.
    tTagFile copy;
    copy.FileName = common::withDefaultExt(*name, d.defaultExt);
    copy.Header = file->Header;
    copy.Kind = file->Kind;
    // The tree is moved into a temporary file so Save writes it under the new name. It is moved
    // back on failure and on success alike, and only a successful write renames the file and marks
    // it clean.
    copy.Root = std::move(file->Root);
    try {
        copy.Save();
    } catch (...) {
        file->Root = std::move(copy.Root);
        throw;
    }
    file->Root = std::move(copy.Root);
    file->FileName = copy.FileName;
    UndoStackOf(file)->setClean();
    TerraFiles1->RefreshFile(TerraFiles1->FileNodeFor(file));
    UpdateTitle();
    return true;
}

void TTune::CloseClick() {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    if (!item) return;
    // The current item may be any node of a file; FileOf gives the file it belongs to.
    tTagFile* file = TerraFiles1->FileOf(item);
    if (!ConfirmClose({file})) return;
    // The water level shown is the level of the world last chosen: a world
    // closed takes its level with it, and the selection that follows shows
    // its own or the level of the start.
    const bool world = file && ViewOfSelection(file, file->Root.get(), true).World;
    TagView1->ShowBranch(nullptr);
    ClearPreviews();
    TerraFiles1->CloseFile(item);
    if (world) forgetWaterLevel();
    TerraFiles1Change();
}

void TTune::CloseAllClick() {
    if (closeAllFiles()) TerraFiles1Change();
}

bool TTune::closeAllFiles() {
    // Only the files of TerraFiles1 are asked about and closed; the terrain list is left as it is.
    if (!ConfirmClose(TerraFiles1->Files())) return false;
    TagView1->ShowBranch(nullptr);
    ClearPreviews();
    TerraFiles1->CloseAll();
    forgetWaterLevel();
    return true;
}

void TTune::forgetWaterLevel() {
    // The water level came from a world that is closed now: the previews
    // and the status bar go back to the level of the start until a world is
    // chosen or the slider moves.
    WaterSlider->setValue(WaterSliderPosition(0, WaterSlider->minimum(), WaterSlider->maximum()));
    SetWaterLevel(0);
}

void TTune::LayerSaveAsClick() {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    tTagTree* node = TerraFiles1->SelectedTree();
    if (item && TerraFiles1->IsFileNode(item)) {
        // A file node saves the file's root under the file's own header (a
        // new empty surface map as its header alone); the open file keeps its name.
        tTagFile* file = TerraFiles1->FileOf(item);
        // The filter index and extension follow the file's kind: a world gives 1 and "*.tgw", an
        // atmosphere 4 and "*.atm", anything else 2 and "*.srf".
        common::FileDialog d = openDialog(file->Kind == kWorld        ? 1
                                          : file->Kind == kAtmosphere ? 4
                                                                      : 2,
                                          file->Kind == kWorld        ? "*.tgw"
                                          : file->Kind == kAtmosphere ? "*.atm"
                                                                      : "*.srf");
        d.title = "Save As";
        auto name = prompter_.saveFile(d);
        if (!name) return;
        rememberFolder(*name);
        tTagFile out;
        out.FileName = common::withDefaultExt(*name, d.defaultExt);
        out.Header = file->Header;
        out.Kind = file->Kind;
        // A clone of the root is written, so the open file's tree is not moved into the new file.
        if (file->Root) out.Root = file->Root->Clone(true);
        out.Save();
        return;
    }
    if (!item || !node) return;
    // The question is asked only for layers LayerSaveNeedsConfirmation picks; anything but Ok
    // stops the save.
    if (LayerSaveNeedsConfirmation(node) &&
        prompter_.ask("Worldtuner", kLayerSaveQuestion, common::Buttons::OkCancel, common::Icon::Question) !=
            common::Answer::Ok)
        return;
    common::FileDialog d = openDialog(2, "*.srf");
    d.title = "Save As";
    // An "ATLI" node is offered as an atmosphere file, with filter 4 and extension "atm".
    if (node->Name == "ATLI") {
        d.filterIndex = 4;
        d.defaultExt = "atm";
    }
    auto name = prompter_.saveFile(d);
    if (!name) return;
    rememberFolder(*name);
    SaveLayerAs(node, common::withDefaultExt(*name, d.defaultExt));
}

void TTune::WriteTextClick() {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    if (!item) return;
    // A file node is dumped through the file's own overload; any other node only as its branch.
    std::string text = TerraFiles1->IsFileNode(item) ? TextDump(*TerraFiles1->FileOf(item))
                                                     : TextDump(TerraFiles1->BranchOf(item));
    saveTextAs(prompter_, "Write to Text File", text);
}

void TTune::WriteSurfaceInfoClick() {
    tTagTree* node = TerraFiles1->SelectedTree();
    // Nodes that are not surfaces are ignored without a message.
    if (!IsSurface(node)) return;
    saveTextAs(prompter_, "Write Surface Info to Text File", SurfaceInfo(node));
}

} // namespace worldtuner::ui
