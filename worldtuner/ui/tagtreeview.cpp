/*
 * Fills a QTreeWidget with one item per shown tag of a branch, each item holding a raw pointer to
 * its tag node and a place key built from its name and its index among its namesakes. ShowBranch
 * rebuilds the whole view through ShowTags and addNodes, and when the same branch is shown again
 * it carries the user's selection, collapsed branches and scroll position across by place keys,
 * not pointers. In-place text editing takes three steps: BeginTextEdit marks the item in editing_,
 * the delegate's setModelData hands the typed text to endTextEdit, and closeEditor puts the
 * caption back if nothing was committed.
 */
#include "ui/tagtreeview.h"
#include "ui/tgfileview.h"
#include "view/viewmodel.h"

#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

namespace worldtuner::ui {

namespace {
// The tag node behind an item, stored as a quintptr; the item does not own it.
constexpr int kNodeRole = Qt::UserRole;
// A tag's name and its place among the namesakes of its branch.
constexpr int kPlaceRole = Qt::UserRole + 1;

// The low byte of the packed colour is red, the next is green and the third is blue: 0x00FF8040
// gives red 0x40, green 0x80, blue 0xFF.
QColor colourOf(const tRGBLeaf* leaf) {
    std::uint32_t c = leaf->GetColor();
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}
} // namespace

// Draws colour leaves on their own colour and hands typed text back to the view.
class TagViewDelegate : public QStyledItemDelegate {
  public:
    explicit TagViewDelegate(tTagTreeView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QTreeWidgetItem* item = view_->itemFromIndex(index);
        auto* rgb = dynamic_cast<const tRGBLeaf*>(view_->NodeOf(item));
        // Non-colour items and a selected item get the default painting, so the selection
        // highlight is not covered by the leaf's colour.
        if (!rgb || (option.state & QStyle::State_Selected)) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        QColor c = colourOf(rgb);
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        o.backgroundBrush = c;
        // Black or white text by the colour's lightness: mid-greys stay readable.
        o.palette.setColor(QPalette::Text,
                           ReadableTextColour(rgb->GetColor()) ? QColor(Qt::white) : QColor(Qt::black));
        p->fillRect(option.rect, c);
        QStyledItemDelegate::paint(p, o, index);
    }

    // The model is not written here; the view's endTextEdit makes the change to the tag tree, and
    // editors other than a line edit change nothing.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line) view_->endTextEdit(view_->itemFromIndex(index), line->text());
    }

  private:
    tTagTreeView* view_;
};

tTagTreeView::tTagTreeView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // With no edit triggers, an editor opens only through BeginTextEdit (F2 or a double-click on
    // the current item).
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TagViewDelegate(this));
    // Tracking is needed so mouseMoveEvent reports the hovered tag even with no button held.
    setMouseTracking(true);
    setUniformRowHeights(true);
}

tTagTree* tTagTreeView::NodeOf(const QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    return reinterpret_cast<tTagTree*>(item->data(0, kNodeRole).value<quintptr>());
}

// This is a linear walk over every item, so each call costs time in proportion to the number of
// shown tags.
QTreeWidgetItem* tTagTreeView::ItemFor(const tTagTree* node) const {
    for (QTreeWidgetItemIterator it(const_cast<tTagTreeView*>(this)); *it; ++it)
        if (NodeOf(*it) == node) return *it;
    return nullptr;
}

void tTagTreeView::addNodes(QTreeWidgetItem* parent, tTagTree* first) {
    QList<QTreeWidgetItem*> items;
    QHash<QByteArray, int> namesakes;
    for (tTagTree* n = first; n; n = n->Next) {
        const QByteArray name = QByteArray::fromStdString(n->Name);
        // The counter advances before the filter test, so a tag keeps the same place whether or
        // not its hidden namesakes are shown.
        const int place = namesakes[name]++;
        if (n->Name == "SRFL" || !TagFilterShows(n, Filter)) continue;
        auto* item = new QTreeWidgetItem;
        item->setText(0, tagText(n->Caption(RawCaptions)));
        item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(n)));
        // The key is the hex of the name's bytes, '#', then the index: the second tag named "ABCD"
        // gets "41424344#1".
        item->setData(0, kPlaceRole, QString::fromLatin1(name.toHex()) + "#" + QString::number(place));
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (dynamic_cast<tStringLeaf*>(n)) flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        // Children are built before the item is collected, so each level is added in one call.
        if (auto* b = dynamic_cast<tTagBranch*>(n)) addNodes(item, b->Head);
        items.push_back(item);
    }
    if (parent)
        parent->addChildren(items);
    else
        addTopLevelItems(items);
}

void tTagTreeView::ShowTags(tTagTree* first, QTreeWidgetItem* parentNode) {
    // Painting is held off while the items are rebuilt; with a parent item given, the new items
    // are appended under it and nothing is cleared.
    setUpdatesEnabled(false);
    if (!parentNode) clear();
    addNodes(parentNode, first);
    expandAll();
    setUpdatesEnabled(true);
}

void tTagTreeView::ShowBranch(tTagTree* branch) {
    // A null branch never counts as "again", and showing it empties the view.
    const bool again = branch && branch == branch_;
    const ViewState state = again ? SaveState() : ViewState{};
    // The tag told of under the mouse belongs to the branch shown so far.
    if (!again) emit hovered(QString());
    branch_ = branch;
    auto* b = dynamic_cast<tTagBranch*>(branch);
    ShowTags(b ? b->Head : nullptr, nullptr);
    if (again) RestoreState(state);
}

// Read from the items alone: the nodes they point at may be gone already.
QStringList tTagTreeView::placeOf(const QTreeWidgetItem* item) const {
    // The list runs from the top-level ancestor down to the item, one place key per level.
    QStringList place;
    for (; item; item = item->parent())
        place.prepend(item->data(0, kPlaceRole).toString());
    return place;
}

tTagTreeView::ViewState tTagTreeView::SaveState() const {
    ViewState state;
    if (currentItem()) state.Current = placeOf(currentItem());
    for (QTreeWidgetItemIterator it(const_cast<tTagTreeView*>(this)); *it; ++it)
        if ((*it)->childCount() > 0 && !(*it)->isExpanded()) state.Collapsed.push_back(placeOf(*it));
    state.Scroll = verticalScrollBar()->value();
    state.ScrollAcross = horizontalScrollBar()->value();
    return state;
}

void tTagTreeView::RestoreState(const ViewState& state) {
    QTreeWidgetItem* current = nullptr;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        const QStringList place = placeOf(*it);
        if (state.Collapsed.contains(place)) (*it)->setExpanded(false);
        // A saved place that no longer matches any item is skipped, so the current item stays
        // unchanged.
        if (!state.Current.isEmpty() && place == state.Current) current = *it;
    }
    if (current) setCurrentItem(current);
    // The scroll bars take their new range first.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(state.Scroll);
    horizontalScrollBar()->setValue(state.ScrollAcross);
}

void tTagTreeView::Recaption() {
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if (tTagTree* n = NodeOf(*it)) (*it)->setText(0, tagText(n->Caption(RawCaptions)));
}

bool tTagTreeView::BeginTextEdit(QTreeWidgetItem* item) {
    auto* leaf = dynamic_cast<tStringLeaf*>(NodeOf(item));
    if (!leaf) return false; // other leaves cannot be edited in place
    std::string raw = leaf->GetData();
    // The text is cut at its first NUL byte before it goes into the editor.
    raw = raw.substr(0, raw.find('\0'));
    item->setText(0, tagText(raw));
    editing_ = item;
    committed_ = false;
    // The editor opens only if editing_ still names this item when the timer fires, so an Escape
    // or another edit in between cancels it.
    QTimer::singleShot(1, this, [this, item] {
        if (editing_ == item) editItem(item, 0);
    });
    return true;
}

void tTagTreeView::endTextEdit(QTreeWidgetItem* item, const QString& text) {
    auto* leaf = dynamic_cast<tStringLeaf*>(NodeOf(item));
    if (!leaf) return;
    // This is set first so that closeEditor, which runs after this method, does not put the
    // caption back.
    committed_ = true;
    editing_ = nullptr;
    const std::string bytes = tagBytes(text);
    try {
        auto change = [&] { EditText(leaf, bytes); };
        if (RunEdit)
            RunEdit("Edit Text", change);
        else
            change();
    } catch (const std::exception& ex) {
        const QString message = QString::fromStdString(ex.what());
        // The failure is sent out from the event loop, after the editor has closed.
        QTimer::singleShot(0, this, [this, message] { emit failed(message); });
        return;
    }
    item->setText(0, tagText(leaf->Caption(RawCaptions)));
    // The editor is still closing: the views are rebuilt once it has gone.
    QTimer::singleShot(0, this, [this, leaf] { emit textEdited(leaf); });
}

void tTagTreeView::restoreCaption(QTreeWidgetItem* item) {
    if (tTagTree* n = NodeOf(item)) item->setText(0, tagText(n->Caption(RawCaptions)));
}

void tTagTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The item is read before the base call, because committing the text through endTextEdit
    // clears editing_.
    QTreeWidgetItem* item = editing_;
    QTreeWidget::closeEditor(editor, hint);
    // An editor closed without a commit, as after Escape inside it, gets the node's caption back
    // in place of the raw text.
    if (item && !committed_) {
        restoreCaption(item);
        editing_ = nullptr;
    }
}

void tTagTreeView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F2 && state() != QAbstractItemView::EditingState) {
        if (BeginTextEdit(currentItem())) return;
    }
    // Escape outside an editor cancels a pending edit: editing_ is cleared so the timed editItem
    // does not open.
    if (e->key() == Qt::Key_Escape && state() != QAbstractItemView::EditingState && currentItem()) {
        editing_ = nullptr;
        restoreCaption(currentItem());
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

void tTagTreeView::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    // Only a double-click on the current text leaf starts an edit; any other double-click gets the
    // default handling.
    if (item && item == currentItem() && BeginTextEdit(item)) return;
    QTreeWidget::mouseDoubleClickEvent(e);
}

void tTagTreeView::mouseMoveEvent(QMouseEvent* e) {
    QTreeWidget::mouseMoveEvent(e);
    // With raw captions the status text is the tag's description; otherwise it is the tag's
    // display path.
    if (tTagTree* n = NodeOf(itemAt(e->position().toPoint())))
        emit hovered(tagText(RawCaptions ? n->Description() : DisplayPath(n)));
}

} // namespace worldtuner::ui
