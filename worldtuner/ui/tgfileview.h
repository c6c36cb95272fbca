// The file list and the terrain list of the main window: tree views whose
// top-level nodes each carry an open file and whose other nodes carry the
// branches of that file's tree.
#pragma once
#include "tagfile/tagfile.h"

#include <QHash>
#include <QString>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <vector>

namespace worldtuner::ui {

class tTagTreeView;

// Display text of file bytes (names, captions): Windows-1252 unless UTF-8.
QString tagText(const std::string& bytes);
// File bytes of a typed text.
std::string tagBytes(const QString& text);

class tTGFileView : public QTreeWidget {
    Q_OBJECT
  public:
    explicit tTGFileView(QWidget* parent = nullptr);
    ~tTGFileView() override;

    tTagTreeView* PropertiesView = nullptr;
    bool HideCollectionTags = true;
    bool FullTreeView = false;
    // Captions with raw tag names instead of descriptions.
    bool RawCaptions = false;

    // Adds a file node captioned with the file's name and fills it; the view
    // owns the file from now on.
    QTreeWidgetItem* ShowFile(std::unique_ptr<worldtuner::tTagFile> file);
    // Rebuilds a file node's children, re-captions and expands it, and
    // selects `select` (or what was selected before) again. After the file's
    // tree was replaced (an undo, a failed edit) nothing of the old selection
    // is looked for: without `select` the file node is selected.
    void RefreshFile(QTreeWidgetItem* fileNode, worldtuner::tTagTree* select = nullptr,
                     bool treeReplaced = false);
    // The file's root for a file node, else the node's branch.
    worldtuner::tTagTree* SelectedTree() const;
    worldtuner::tTagTree* TreeOf(QTreeWidgetItem* item) const;

    bool IsFileNode(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* FileNodeOf(QTreeWidgetItem* item) const;
    worldtuner::tTagFile* FileOf(QTreeWidgetItem* item) const;
    // The branch a tag node carries (none for a file node).
    worldtuner::tTagTree* BranchOf(const QTreeWidgetItem* item) const;
    // 0 tag branch, 1 world, 2 surface map, 3 atmosphere, 4 terrain, 5 other
    // file, 6 surface layer; a node without data fails a check.
    int NodeKind(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemFor(const worldtuner::tTagTree* node) const;
    QTreeWidgetItem* FileNodeFor(const worldtuner::tTagFile* file) const;

    void CloseFile(QTreeWidgetItem* fileNode);
    void CloseAll();
    // Runs a change of a file's tree as one edit that can be undone (none:
    // the change just runs). An error passes on.
    std::function<void(worldtuner::tTagFile*, const std::string&, const std::function<void()>&)> RunEdit;
    // Whether a file has changes that are not saved: its node then shows a mark.
    std::function<bool(const worldtuner::tTagFile*)> IsModified;
    // The caption of a file node, with the mark of unsaved changes.
    QString FileNodeCaption(const worldtuner::tTagFile* file) const;
    // Captions a file's node again (after a save, an edit, an undo).
    void UpdateFileCaption(const worldtuner::tTagFile* file);
    // Told of each file just before it is closed and freed.
    std::function<void(worldtuner::tTagFile*)> OnClosing;
    // The open files, in list order.
    std::vector<worldtuner::tTagFile*> Files() const;
    // Sorts the file nodes by their captions.
    void SortFiles();
    // Re-captions every tag node (raw names or descriptions).
    void Recaption();
    // World files in blue while "Waiting", olive while "Rendering", green when "Done".
    void ApplyFileColours();

    // Drag and drop: moves (same file) or copies (other file) the branch of
    // `dragged` onto `target` (none: the last node). Returns the node of the
    // branch in its new place, or none when nothing happened.
    QTreeWidgetItem* DropOnto(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    bool DropAllowed(QTreeWidgetItem* dragged, QTreeWidgetItem* target) const;

  signals:
    // A surface layer was renamed in place.
    void layerRenamed(QTreeWidgetItem* item);
    // A branch was dropped (moved or copied) and is now selected.
    void dropped(QTreeWidgetItem* item);
    void failed(const QString& text);
    // Files dropped onto the list from outside.
    void filesDropped(const std::vector<std::string>& paths);

  protected:
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    friend class FileViewDelegate;
    void fillNode(QTreeWidgetItem* parent, worldtuner::tTagTree* first);
    void recaption(QTreeWidgetItem* item);
    QTreeWidgetItem* dropTarget(const QPoint& pos) const;
    void renameLayer(QTreeWidgetItem* item, const QString& text);

    std::vector<std::unique_ptr<worldtuner::tTagFile>> files_;
    QHash<const worldtuner::tTagTree*, QTreeWidgetItem*> items_;
    QTreeWidgetItem* dragged_ = nullptr;
};

} // namespace worldtuner::ui
