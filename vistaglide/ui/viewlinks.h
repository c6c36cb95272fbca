// What the 3-D preview and the parameter graph windows need from the rest
// of the program: the project, the prompter, the path chosen in the map
// window, the map redraw, the main window's point boxes and the worker
// runner behind the progress dialog. Each hook has a plain stand-in, so the
// two windows also work on their own (and in tests).
#pragma once
#include "common/prompter.h"
#include "model/project.h"
#include "model/splines.h"
#include "workers/workers.h"
#include <QPoint>
#include <QSize>
#include <functional>
#include <memory>

namespace vistaglide::ui {

class TPreviewForm;
class TParamForms;

struct ViewLinks {
    ViewLinks(Project& project, common::Prompter& prompt) : pr(project), prompter(prompt) {}

    Project& pr;
    common::Prompter& prompter;
    TPreviewForm* preview = nullptr;
    TParamForms* graphs = nullptr;

    // The path chosen in the map window.
    std::function<int()> editedPath;
    // The map redraw: the map, the timeline strip and every graph window,
    // after rebuilding the curves when asked.
    std::function<void(bool rebuildCurves)> redrawMap;
    // The main window's point edit boxes from the selection.
    std::function<void()> updateEdits;
    // Runs a worker behind the progress dialog with the windows disabled;
    // `done` runs on the user-interface thread when it has ended.
    std::function<void(std::unique_ptr<Worker>, std::function<void(Worker&)>)> runWorker;
    // Where graph window `index` (of this size) opens; unset: the bottom
    // left corner of the screen.
    std::function<QPoint(int index, QSize size)> placeGraph;

    int EditedPath() const { return editedPath ? editedPath() : kCameraPath; }
    void RedrawMap(bool rebuildCurves);
    void UpdateEdits();
    void RunWorker(std::unique_ptr<Worker> worker, std::function<void(Worker&)> done);
    // Whether the preview window is showing, and its redraw when it is.
    bool PreviewShowing() const;
    void PreviewRefresh(bool updateControls);
    // The preview position, and a new one from a graph's strip: the
    // preview is redrawn when showing, the graph markers move in any case.
    double PreviewPosition() const;
    void SetPreviewPosition(double q);
    // The graph windows' position markers to q.
    void UpdateGraphs(double q);

  private:
    double position_ = 0; // without a preview window
};

} // namespace vistaglide::ui
