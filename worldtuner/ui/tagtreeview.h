// The tag view of the "Edit" page: every tag under the selected branch,
// narrowed by a prefix filter, colour leaves drawn on their own colour, text
// leaves edited in place.
#pragma once
#include "tagtree/tagtree.h"

#include <QList>
#include <QStringList>
#include <QTreeWidget>
#include <functional>
#include <string>

namespace worldtuner::ui {

class tTagTreeView : public QTreeWidget {
    Q_OBJECT
  public:
    explicit tTagTreeView(QWidget* parent = nullptr);

    // Tags whose display path contains the filter (or lies in it) are shown.
    std::string Filter;
    bool RawCaptions = false;
    // Runs a change of the shown file's tree as one edit that can be undone
    // (none: the change just runs). An error passes on.
    std::function<void(const std::string&, const std::function<void()>&)> RunEdit;

    // What the user made of the view: the selected tag, the collapsed
    // branches and the scroll position, each tag known by its place among
    // its namesakes under the shown branch (so also in a rebuilt tree).
    struct ViewState {
        QStringList Current; // empty: no tag selected
        QList<QStringList> Collapsed;
        int Scroll = 0;
        int ScrollAcross = 0;
    };
    ViewState SaveState() const;
    // Selects, collapses and scrolls as saved, where the tags are still shown.
    void RestoreState(const ViewState& state);

    // Fills the view from a branch's children (none: empties it).
    void ShowTags(worldtuner::tTagTree* first, QTreeWidgetItem* parentNode = nullptr);
    // Shows the children of `branch` with the current filter; showing the
    // branch shown already keeps the selection, collapsed branches and scroll.
    void ShowBranch(worldtuner::tTagTree* branch);
    worldtuner::tTagTree* ShownBranch() const { return branch_; }
    void Recaption();

    worldtuner::tTagTree* NodeOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemFor(const worldtuner::tTagTree* node) const;
    worldtuner::tTagTree* SelectedNode() const { return NodeOf(currentItem()); }

    // Begins editing the selected text leaf: its caption is replaced by the
    // raw text, and the editor opens a moment later.
    bool BeginTextEdit(QTreeWidgetItem* item);

  signals:
    // A text leaf was edited in place.
    void textEdited(worldtuner::tTagLeaf* leaf);
    // Editing a text leaf failed (the file's tree is as it was).
    void failed(const QString& text);
    // The tag under the mouse (for the status bar).
    void hovered(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

  private:
    friend class TagViewDelegate;
    void endTextEdit(QTreeWidgetItem* item, const QString& text);
    void restoreCaption(QTreeWidgetItem* item);
    void addNodes(QTreeWidgetItem* parent, worldtuner::tTagTree* first);
    QStringList placeOf(const QTreeWidgetItem* item) const;

    worldtuner::tTagTree* branch_ = nullptr;
    QTreeWidgetItem* editing_ = nullptr;
    bool committed_ = false;
};

} // namespace worldtuner::ui
