/*
 * Each method calls its hook when one is set. Otherwise it does the plain work itself: rebuild the
 * curves and refresh the graphs, refresh the preview, run the worker on the calling thread, or
 * keep the position in position_.
 */
#include "ui/viewlinks.h"
#include "ui/paramform.h"
#include "ui/previewform.h"

#include <QWidget>

namespace vistaglide::ui {

void ViewLinks::RedrawMap(bool rebuildCurves) {
    if (redrawMap) {
        redrawMap(rebuildCurves);
        return;
    }
    if (rebuildCurves) BuildCurves(pr);
    if (graphs) graphs->RefreshAll();
}

void ViewLinks::UpdateEdits() {
    if (updateEdits)
        updateEdits();
    else
        PreviewRefresh(true);
}

void ViewLinks::RunWorker(std::unique_ptr<Worker> worker, std::function<void(Worker&)> done) {
    if (runWorker) {
        runWorker(std::move(worker), std::move(done));
        return;
    }
    // On its own: the work runs here and now.
    worker->run(common::Progress{});
    // done receives the worker after run returns. Nothing catches exceptions here.
    if (done) done(*worker);
}

bool ViewLinks::PreviewShowing() const {
    return preview && preview->isVisible();
}

void ViewLinks::PreviewRefresh(bool updateControls) {
    if (PreviewShowing()) preview->Refresh(updateControls);
}

double ViewLinks::PreviewPosition() const {
    return preview ? preview->position() : position_;
}

void ViewLinks::SetPreviewPosition(double q) {
    // position_ is updated even with a preview, so PreviewPosition has the last value once the
    // preview is unset. Without a preview only the graph markers move.
    position_ = q;
    if (preview)
        preview->SetPosition(q);
    else
        UpdateGraphs(q);
}

void ViewLinks::UpdateGraphs(double q) {
    if (graphs) graphs->UpdatePreviewGraphs(q);
}

} // namespace vistaglide::ui
