/*
 * Shows open tag files as a tree widget. Each top-level item carries a tTagFile that the view owns
 * in files_, and each lower item carries a tTagTree branch pointer; items_ maps branches back to
 * their items. ShowFile and RefreshFile build child items through fillNode, and RefreshFile,
 * CloseFile and CloseAll keep items_ in step with the items they delete. Drag and drop runs from
 * startDrag through dragMoveEvent and dropEvent into DropOnto, which changes the trees through
 * RunEdit and then rebuilds the affected file nodes instead of letting Qt move items. In-place
 * renames take the same route through FileViewDelegate and renameLayer.
 */
#include "ui/tgfileview.h"
#include "common/textenc.h"
#include "view/viewmodel.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace worldtuner::ui {

namespace {

// kDataRole holds a pointer as quintptr: the tTagFile for top-level items, the branch otherwise.
// kFileRole is set true only on file nodes, and IsFileNode reads it.
constexpr int kDataRole = Qt::UserRole;
constexpr int kFileRole = Qt::UserRole + 1;
// MIME format of drags started here. Its data is empty; the dragged item is taken from dragged_ or
// the current item instead.
const char* const kNodeMime = "application/x-worldtuner-node";

} // namespace

QString tagText(const std::string& bytes) {
    // Bytes that pass the UTF-8 check are used as they are; any others are converted from
    // Windows-1252. Stored text therefore shows correctly in either encoding.
    std::string utf8 = common::isValidUtf8(bytes) ? bytes : common::cp1252ToUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string tagBytes(const QString& text) {
    // Typed text goes back to Windows-1252, so a name that was read as UTF-8 and is saved again
    // ends up in Windows-1252.
    return common::utf8ToCp1252(text.toStdString());
}

// In-place renaming: only surface layers, and their new name goes into NAME.
class FileViewDelegate : public QStyledItemDelegate {
  public:
    explicit FileViewDelegate(tTGFileView* view) : QStyledItemDelegate(view), view_(view) {}
    // Nothing is written into the model. The typed text goes to the view's renameLayer, which
    // changes the layer and the item's text, or does nothing for branches that are not surface
    // layers.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* item = view_->itemFromIndex(index);
        if (line && item) view_->renameLayer(item, line->text());
    }

  private:
    // The owning view; the delegate is created as its child.
    tTGFileView* view_;
};

tTGFileView::tTGFileView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // An editor opens on the platform's edit key or on a click on an already selected item, but
    // only for items that fillNode made editable (surface layers).
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // The delegate routes committed edits to renameLayer instead of into the item model.
    setItemDelegate(new FileViewDelegate(this));
    // Drops arrive at the viewport.
    viewport()->setAcceptDrops(true);
    // Expanding or collapsing a tag node is remembered by its branch.
    auto remember = [this](QTreeWidgetItem* item, bool expanded) {
        // Only tTagBranch nodes record the flag. BranchOf gives null for file nodes, so their
        // expansion is not stored.
        if (auto* b = dynamic_cast<tTagBranch*>(BranchOf(item))) b->Expanded = expanded;
    };
    connect(this, &QTreeWidget::itemExpanded, this, [remember](QTreeWidgetItem* i) { remember(i, true); });
    connect(this, &QTreeWidget::itemCollapsed, this, [remember](QTreeWidgetItem* i) { remember(i, false); });
}

tTGFileView::~tTGFileView() {
    // The items point into the files: remove them first, quietly.
    blockSignals(true);
    clear();
}

QTreeWidgetItem* tTGFileView::ShowFile(std::unique_ptr<tTagFile> file) {
    auto* item = new QTreeWidgetItem;
    // The raw pointer is taken before the unique_ptr moves into files_. The move leaves the
    // tTagFile where it is, so the stored address stays valid until the file is closed.
    item->setData(0, kDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(file.get())));
    item->setData(0, kFileRole, true);
    item->setText(0, FileNodeCaption(file.get()));
    // File nodes lack ItemIsDragEnabled and ItemIsEditable: they can receive drops but cannot be
    // dragged or renamed.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
    tTagFile* f = file.get();
    files_.push_back(std::move(file));
    addTopLevelItem(item);
    // Filled after addTopLevelItem, so the setExpanded calls in fillNode act on items that already
    // belong to the widget.
    fillNode(item, f->Root.get());
    // Recolours every file node, the new one included.
    ApplyFileColours();
    return item;
}

void tTGFileView::fillNode(QTreeWidgetItem* parent, tTagTree* first) {
    // Nodes are built off the view and added in one step, then expanded as
    // their branches say.
    std::vector<QTreeWidgetItem*> toExpand;
    // A recursive generic lambda that receives itself as self, because a lambda cannot name
    // itself. Each level is built completely, grandchildren included, before it is attached with
    // one addChildren call.
    auto build = [&](auto&& self, QTreeWidgetItem* into, const std::vector<FileListNode>& nodes) -> void {
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<qsizetype>(nodes.size()));
        for (const FileListNode& n : nodes) {
            auto* item = new QTreeWidgetItem;
            item->setText(0, tagText(n.Caption));
            item->setData(0, kDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(n.Branch)));
            Qt::ItemFlags flags =
                Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
            // Only surface layers become editable; this matches renameLayer, which ignores every
            // other branch.
            if (IsSurface(n.Branch)) flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            // items_ lets ItemFor find an item from its branch. QHash::insert replaces an existing
            // key, so a branch listed twice keeps only its last item.
            items_.insert(n.Branch, item);
            // Expansion waits until all levels are attached, because these items are not yet in
            // the widget.
            if (n.Expanded) toExpand.push_back(item);
            self(self, item, n.Children);
            items.push_back(item);
        }
        into->addChildren(items);
    };
    // FullTreeView and RawCaptions decide which nodes FileListNodes lists and how they are
    // captioned.
    build(build, parent, FileListNodes(first, FullTreeView, RawCaptions));
    for (QTreeWidgetItem* i : toExpand)
        i->setExpanded(true);
}

void tTGFileView::RefreshFile(QTreeWidgetItem* fileNode, tTagTree* select, bool treeReplaced) {
    if (!fileNode) return;
    // Any item of the file may be passed in; it is lifted to its top-level node.
    fileNode = FileNodeOf(fileNode);
    tTagFile* file = FileOf(fileNode);
    // A replaced tree holds none of the nodes the items point at.
    if (!select && !treeReplaced && currentItem() && FileNodeOf(currentItem()) == fileNode)
        select = BranchOf(currentItem());
    // Recorded before the children are deleted, because the current item may be one of them.
    const bool wasCurrent = currentItem() && FileNodeOf(currentItem()) == fileNode;
    // Blocking stops currentItemChanged from reaching handlers while the current item is deleted.
    // The earlier blocking state is restored afterwards instead of simply unblocking.
    const bool blocked = blockSignals(true);
    setUpdatesEnabled(false);
    // The old items are detached, their branches are dropped from items_ recursively, and then
    // they are deleted, so ItemFor can never return a deleted item.
    QList<QTreeWidgetItem*> old = fileNode->takeChildren();
    auto forget = [this](auto&& self, QTreeWidgetItem* i) -> void {
        items_.remove(BranchOf(i));
        for (int k = 0; k < i->childCount(); ++k)
            self(self, i->child(k));
    };
    for (QTreeWidgetItem* i : old)
        forget(forget, i);
    qDeleteAll(old);
    fileNode->setText(0, FileNodeCaption(file));
    fillNode(fileNode, file->Root.get());
    fileNode->setExpanded(true);
    setUpdatesEnabled(true);
    blockSignals(blocked);
    // The selection is looked up by branch in the rebuilt items_. If that branch has no item, the
    // file node is chosen, but only when the selection had been inside this file.
    QTreeWidgetItem* target = select ? ItemFor(select) : nullptr;
    if (!target && wasCurrent) target = fileNode;
    ApplyFileColours();
    if (target) {
        // Clearing first makes setCurrentItem emit a change even when the target was already
        // current. Example: the file node was current and is the target again; without the reset,
        // listeners would not refresh.
        setCurrentItem(nullptr);
        setCurrentItem(target);
        scrollToItem(target);
    }
}

QString tTGFileView::FileNodeCaption(const tTagFile* file) const {
    QString caption = tagText(FileCaption(*file));
    // IsModified is optional; when it is unset, no mark is shown.
    if (IsModified && IsModified(file)) caption += " *";
    return caption;
}

void tTGFileView::UpdateFileCaption(const tTagFile* file) {
    if (QTreeWidgetItem* node = FileNodeFor(file)) node->setText(0, FileNodeCaption(file));
}

tTagTree* tTGFileView::TreeOf(QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    // For a file node this is the root of its file, which is null while the file has no tree.
    if (IsFileNode(item)) {
        tTagFile* f = FileOf(item);
        return f ? f->Root.get() : nullptr;
    }
    return BranchOf(item);
}

tTagTree* tTGFileView::SelectedTree() const {
    return TreeOf(currentItem());
}

bool tTGFileView::IsFileNode(const QTreeWidgetItem* item) const {
    return item && item->data(0, kFileRole).toBool();
}

QTreeWidgetItem* tTGFileView::FileNodeOf(QTreeWidgetItem* item) const {
    // Walks up to the top-level item. A top-level item returns itself, and null stays null.
    while (item && item->parent())
        item = item->parent();
    return item;
}

tTagFile* tTGFileView::FileOf(QTreeWidgetItem* item) const {
    QTreeWidgetItem* f = FileNodeOf(item);
    if (!f) return nullptr;
    // Turns the quintptr stored by ShowFile back into the file pointer.
    return reinterpret_cast<tTagFile*>(f->data(0, kDataRole).value<quintptr>());
}

tTagTree* tTGFileView::BranchOf(const QTreeWidgetItem* item) const {
    // File nodes give null even though their data role holds a pointer, because that pointer is a
    // tTagFile and not a branch.
    if (!item || IsFileNode(item)) return nullptr;
    return reinterpret_cast<tTagTree*>(item->data(0, kDataRole).value<quintptr>());
}

int tTGFileView::NodeKind(const QTreeWidgetItem* item) const {
    // A null item, or one whose stored pointer is zero, goes to checkFailed; the message includes
    // the item's text when there is an item.
    if (!item || item->data(0, kDataRole).value<quintptr>() == 0)
        checkFailed("Node with no data object attached found: " + (item ? tagBytes(item->text(0)) : ""));
    // The const_cast is needed only because FileOf takes a non-const item.
    if (IsFileNode(item)) return FileNodeKind(*FileOf(const_cast<QTreeWidgetItem*>(item)));
    return TagNodeKind(BranchOf(item));
}

QTreeWidgetItem* tTGFileView::ItemFor(const tTagTree* node) const {
    // Null for a null node or for a branch that has no item, for example one that FileListNodes
    // did not list.
    return node ? items_.value(node, nullptr) : nullptr;
}

QTreeWidgetItem* tTGFileView::FileNodeFor(const tTagFile* file) const {
    // Linear search of the top-level nodes by stored file pointer.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (FileOf(topLevelItem(i)) == file) return topLevelItem(i);
    return nullptr;
}

void tTGFileView::CloseFile(QTreeWidgetItem* fileNode) {
    fileNode = FileNodeOf(fileNode);
    if (!fileNode) return;
    tTagFile* file = FileOf(fileNode);
    // OnClosing runs while the file and its items still exist.
    if (OnClosing && file) OnClosing(file);
    auto forget = [this](auto&& self, QTreeWidgetItem* i) -> void {
        items_.remove(BranchOf(i));
        for (int k = 0; k < i->childCount(); ++k)
            self(self, i->child(k));
    };
    forget(forget, fileNode);
    // The item and its children leave the widget before the file they point into is freed below.
    delete fileNode;
    files_.erase(std::remove_if(files_.begin(), files_.end(), [file](auto& f) { return f.get() == file; }),
                 files_.end());
}

void tTGFileView::CloseAll() {
    // Every file is announced first. Then clear() deletes the items before files_ frees the files
    // they point into.
    if (OnClosing)
        for (auto& f : files_)
            OnClosing(f.get());
    clear();
    items_.clear();
    files_.clear();
}

std::vector<tTagFile*> tTGFileView::Files() const {
    std::vector<tTagFile*> out;
    // The order follows the top-level items rather than files_, so it reflects SortFiles.
    for (int i = 0; i < topLevelItemCount(); ++i)
        out.push_back(FileOf(topLevelItem(i)));
    return out;
}

void tTGFileView::SortFiles() {
    QTreeWidgetItem* current = currentItem();
    const bool blocked = blockSignals(true);
    // Taking the nodes out loses their expansion: note it first.
    QHash<QTreeWidgetItem*, bool> fileExpanded;
    for (int i = 0; i < topLevelItemCount(); ++i)
        fileExpanded.insert(topLevelItem(i), topLevelItem(i)->isExpanded());
    QList<QTreeWidgetItem*> nodes;
    while (topLevelItemCount() > 0)
        nodes.push_back(takeTopLevelItem(0));
    // By the files' own captions: the mark of unsaved changes does not move a file.
    std::stable_sort(nodes.begin(), nodes.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return tagText(FileCaption(*FileOf(a))) < tagText(FileCaption(*FileOf(b)));
    });
    // Taking the items out and putting them back is what loses their expansion, which is restored
    // below.
    addTopLevelItems(nodes);
    for (QTreeWidgetItem* node : nodes) {
        node->setExpanded(fileExpanded.value(node));
        // The iterator walks the tree in order from the file node; the loop stops at the first
        // item that belongs to another file node.
        QTreeWidgetItemIterator it(node);
        for (++it; *it && FileNodeOf(*it) == node; ++it)
            if (auto* b = dynamic_cast<tTagBranch*>(BranchOf(*it))) (*it)->setExpanded(b->Expanded);
    }
    // Signals come back before the selection is restored, so the restore can emit
    // currentItemChanged.
    blockSignals(blocked);
    if (current) setCurrentItem(current);
}

void tTGFileView::recaption(QTreeWidgetItem* item) {
    // File nodes keep their caption because BranchOf is null for them; only their children are
    // recaptioned.
    if (tTagTree* b = BranchOf(item)) item->setText(0, tagText(b->Caption(RawCaptions)));
    for (int k = 0; k < item->childCount(); ++k)
        recaption(item->child(k));
}

void tTGFileView::Recaption() {
    for (int i = 0; i < topLevelItemCount(); ++i)
        recaption(topLevelItem(i));
}

void tTGFileView::ApplyFileColours() {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        tTagFile* f = FileOf(item);
        QBrush brush;
        // Only files whose root is a tWorldTree get a colour. All others get a default brush,
        // which also clears an earlier colour.
        if (auto* w = dynamic_cast<tWorldTree*>(f ? f->Root.get() : nullptr)) {
            std::string state = w->RenderPath();
            // The text is cut at its first NUL byte. Without a NUL, find returns npos and the
            // whole string stays.
            state = state.substr(0, state.find('\0'));
            if (state == "Waiting")
                brush = QBrush(QColor(0, 0, 255));
            else if (state == "Rendering")
                brush = QBrush(QColor(128, 128, 0));
            else if (state == "Done")
                brush = QBrush(QColor(0, 128, 0));
        }
        item->setForeground(0, brush);
    }
}

bool tTGFileView::DropAllowed(QTreeWidgetItem* dragged, QTreeWidgetItem* target) const {
    // File nodes cannot be dragged. A missing target (empty space) is allowed here and resolved in
    // DropOnto.
    if (!dragged || IsFileNode(dragged)) return false;
    if (!target) return true;
    // The target branch is null for a file node; the flag tells DropAccepted that the drop is onto
    // a file.
    return DropAccepted(BranchOf(dragged), BranchOf(target), IsFileNode(target));
}

QTreeWidgetItem* tTGFileView::DropOnto(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
    if (!dragged || IsFileNode(dragged)) return nullptr;
    if (!target) {
        // Onto empty space: the last node shown.
        target = topLevelItemCount() ? topLevelItem(topLevelItemCount() - 1) : nullptr;
        while (target && target->isExpanded() && target->childCount() > 0)
            target = target->child(target->childCount() - 1);
    }
    // Dropping an item onto itself or onto its own parent would leave it in place, so nothing
    // happens.
    if (!target || target == dragged || target == dragged->parent()) return nullptr;
    if (!DropAllowed(dragged, target)) return nullptr;
    tTagTree* branch = BranchOf(dragged);
    if (!branch) checkFailed("Source tree is broken (has no data).");
    if (!IsFileNode(target) && !BranchOf(target)) checkFailed("Destination tree is broken (has no data).");
    QTreeWidgetItem* fromNode = FileNodeOf(dragged);
    QTreeWidgetItem* toNode = FileNodeOf(target);
    tTagFile* toFile = FileOf(toNode);
    // Within the same file the branch is moved; into another file it is copied, as the edit names
    // "Move" and "Copy" say.
    const bool sameFile = fromNode == toNode;
    tTagTree* placed = nullptr;
    tTagTree* onto = IsFileNode(target) ? nullptr : BranchOf(target);
    auto change = [&] {
        // Example: a surface layer is dragged from another file onto the node of a surface map
        // file that has no root yet. A clone of the layer becomes that file's whole tree.
        if (IsFileNode(target) && toFile && !toFile->Root && !sameFile && IsSurface(branch) &&
            toFile->Kind == kSurfaceMap) {
            // A new empty surface map takes the first layer dropped on it as its root.
            toFile->Root = branch->Clone(true);
            placed = toFile->Root.get();
        } else {
            // DropBranch moves or copies the branch and returns the branch in its new place, or
            // null when nothing was placed.
            placed = DropBranch(branch, sameFile, onto, toFile);
        }
    };
    try {
        // With RunEdit set, the change becomes one undoable edit in the target file.
        if (RunEdit && toFile)
            RunEdit(toFile, sameFile ? "Move" : "Copy", change);
        else
            change();
    } catch (...) {
        // The file's tree was put back as it was: show it again.
        RefreshFile(toNode, nullptr, true);
        // Rethrown so that dropEvent reports the error through failed.
        throw;
    }
    if (!placed) return nullptr;
    // A source in another file is rebuilt too, keeping its own selection where possible.
    if (!sameFile) RefreshFile(fromNode, nullptr);
    // The target file is rebuilt and the placed branch is selected.
    RefreshFile(toNode, placed);
    QTreeWidgetItem* item = ItemFor(placed);
    if (!item) item = toNode; // placed where the list shows no node of its own
    setCurrentItem(item);
    emit dropped(item);
    return item;
}

void tTGFileView::startDrag(Qt::DropActions) {
    QTreeWidgetItem* item = currentItem();
    if (!item || IsFileNode(item)) return; // file nodes cannot be dragged
    // Remembered for dragMoveEvent and dropEvent, since the MIME data carries nothing. It is
    // cleared after exec, which returns only once the drag has ended.
    dragged_ = item;
    auto* mime = new QMimeData;
    mime->setData(kNodeMime, QByteArray());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // Move is the default action; dropEvent sets IgnoreAction, so Qt never removes the source item
    // itself.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    dragged_ = nullptr;
}

void tTGFileView::dragEnterEvent(QDragEnterEvent* e) {
    // Node drags and URL drags are let in; anything else is refused.
    if (e->mimeData()->hasFormat(kNodeMime) || e->mimeData()->hasUrls())
        e->acceptProposedAction();
    else
        e->ignore();
}

QTreeWidgetItem* tTGFileView::dropTarget(const QPoint& pos) const {
    // itemAt takes viewport coordinates, and drop events are delivered to the viewport.
    return itemAt(pos);
}

void tTGFileView::dragMoveEvent(QDragMoveEvent* e) {
    // When this view did not start the drag, its own current item is checked as the source.
    QTreeWidgetItem* source = dragged_ ? dragged_ : currentItem();
    // Outside files carrying no node format are accepted anywhere; node drags are accepted only
    // where DropAllowed agrees for the item under the cursor.
    if (e->mimeData()->hasUrls() && !e->mimeData()->hasFormat(kNodeMime))
        e->acceptProposedAction();
    else if (e->mimeData()->hasFormat(kNodeMime) && DropAllowed(source, dropTarget(e->position().toPoint())))
        e->acceptProposedAction();
    else
        e->ignore();
}

void tTGFileView::dropEvent(QDropEvent* e) {
    if (!e->mimeData()->hasFormat(kNodeMime) && e->mimeData()->hasUrls()) {
        // Only local files are passed on; other URLs are dropped silently.
        std::vector<std::string> paths;
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
        e->acceptProposedAction();
        // Opened once the drop has finished, so that message boxes do not
        // run inside the drag.
        QTimer::singleShot(0, this, [this, paths] { emit filesDropped(paths); });
        return;
    }
    if (!e->mimeData()->hasFormat(kNodeMime)) {
        e->ignore();
        return;
    }
    QTreeWidgetItem* source = dragged_ ? dragged_ : currentItem();
    QTreeWidgetItem* target = dropTarget(e->position().toPoint());
    // The tree is changed here; the view must not move any item itself.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    try {
        // Errors raised by the edit arrive here after DropOnto has rebuilt the file, and they are
        // reported through failed instead of leaving the event handler.
        DropOnto(source, target);
    } catch (const std::exception& ex) {
        emit failed(QString::fromStdString(ex.what()));
    }
}

void tTGFileView::renameLayer(QTreeWidgetItem* item, const QString& text) {
    tTagTree* layer = BranchOf(item);
    // A branch that is not a surface layer, including the null branch of a file node, is ignored
    // without error.
    if (!IsSurface(layer)) return;
    const std::string bytes = tagBytes(text);
    try {
        tTagFile* file = FileOf(item);
        // RenameLayer writes the Windows-1252 bytes into the layer.
        auto change = [&] { RenameLayer(layer, bytes); };
        if (RunEdit && file)
            RunEdit(file, "Rename", change);
        else
            change();
    } catch (const std::exception& ex) {
        emit failed(QString::fromStdString(ex.what()));
        tTagFile* file = FileOf(item);
        // After the editor has closed, the file is rebuilt with treeReplaced set. Its node is
        // found again from the file pointer when the timer fires.
        QTimer::singleShot(0, this, [this, file] { RefreshFile(FileNodeFor(file), nullptr, true); });
        return;
    }
    // The item shows the caption computed from the layer, which may differ from the text that was
    // typed.
    item->setText(0, tagText(layer->Caption(RawCaptions)));
    // The editor is still closing: the rest happens once it has gone.
    QTimer::singleShot(0, this, [this, layer] {
        // The item is looked up again by branch; if a refresh has removed the branch, nothing is
        // emitted.
        if (QTreeWidgetItem* i = ItemFor(layer)) emit layerRenamed(i);
    });
}

} // namespace worldtuner::ui
