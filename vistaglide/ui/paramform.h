// The parameter graph windows: one value column of the edited path along
// its arc length, with handles to drag, zoom and scroll buttons, and a strip
// that shows and sets the preview position. Up to five exist at a time.
#pragma once
#include "model/graph.h"
#include "ui/viewlinks.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QMenu;
class QToolButton;

namespace vistaglide::ui {

class TParamForms;

class TParamForm : public QWidget {
    Q_OBJECT
  public:
    TParamForm(ViewLinks& links, QWidget* parent = nullptr);
    ~TParamForm() override;

    // Redraws the graph (rebuilding the curves first when asked) and the strip.
    void Refresh(bool rebuildCurves);
    // Redraws the strip with the preview position q.
    void UpdatePreviewGraph(double q);
    // Refills the parameter box, keeping the chosen entry when it is still there.
    // Shows the parameter `step` places before (-1) or after (1) the one shown.
    void StepParam(int step);
    void FillParamBox();

    int kind() const { return kind_; }
    GraphZoom zoom() const { return zoom_; }
    const GraphPicture& picture() const { return picture_; }
    // The graph and strip as drawn.
    const QImage& graphImage() const { return graphImage_; }
    const QImage& stripImage() const { return stripImage_; }
    QWidget* graphView() const { return graphView_; }
    QWidget* stripView() const { return stripView_; }

    void ZoomInButtonClick();
    void ZoomOutButtonClick();
    void LeftButtonClick();
    void RightButtonClick();
    void SelectAllClick();
    void DeleteSelectedClick();
    // Forgets the zoom and the range kept from the project before.
    void ForgetView();

    QToolButton* ZoomInButton = nullptr;
    QToolButton* ZoomOutButton = nullptr;
    QToolButton* LeftButton = nullptr;
    QToolButton* RightButton = nullptr;
    QToolButton* ScaleButton = nullptr;
    QComboBox* ParamBox = nullptr;
    QMenu* PopupMenu = nullptr;

  protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    friend class GraphArea;
    friend class StripArea;
    void ParamBoxChange(int index);
    // Whether the mouse and keys act: the kind must exist for the edited path.
    bool editable() const;
    int column() const { return GraphColumn(kind_); }
    void graphMouseMove(QMouseEvent* e);
    void graphMousePress(QMouseEvent* e);
    void graphMouseRelease(QMouseEvent* e);
    void stripMouse(QMouseEvent* e);
    void keyNudge(QKeyEvent* e);
    void renderGraph();

    ViewLinks& links_;
    QWidget* graphView_ = nullptr;
    QWidget* stripView_ = nullptr;
    int kind_ = kGraphHeightKind;
    GraphZoom zoom_;
    GraphLayout range_;
    GraphPicture picture_;
    QImage graphImage_, stripImage_;
    QElapsedTimer lastMove_;
    bool pressed_ = false, dragging_ = false;
    int pressY_ = 0, prevY_ = 0;
    bool filling_ = false;
};

// The list of graph windows in creation order; the window at position k is
// captioned "Camera Parameter Graph #k".
class TParamForms : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxGraphs = 5;
    // `parent` becomes the windows' parent (they stay above it).
    TParamForms(ViewLinks& links, QWidget* parent = nullptr);
    ~TParamForms() override;

    // Creates and shows one more window, or tells that the maximum is reached.
    TParamForm* CreateGraph();
    void RefreshAll();
    void UpdatePreviewGraphs(double q);
    void SetEnabled(bool enable);
    void ParamListChanged();
    void EditedPathChanged() { RefreshAll(); }
    // Another project: every window shows it whole, with its own range.
    void ProjectReplaced();
    QList<TParamForm*> forms() const;
    int count() const { return static_cast<int>(forms().size()); }

  private:
    void renumber();
    void placeNew(TParamForm* form, int index) const;
    ViewLinks& links_;
    QWidget* parent_;
    QList<QPointer<QObject>> list_; // the graph windows, in creation order
    bool enabled_ = true;
};

} // namespace vistaglide::ui
