#include "ui/viewglue.h"
#include "ui/paramform.h"
#include "ui/placement.h"
#include "ui/previewform.h"
#include "ui/session.h"
#include "ui/tmainform.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>

namespace vistaglide::ui {

namespace {

// The preview window as the session's windows see it.
class PreviewAdapter : public PreviewWindow {
  public:
    explicit PreviewAdapter(TPreviewForm* form) : form_(form) {}
    QWidget* widget() override { return form_; }
    void Refresh(bool updateControls) override {
        if (form_) form_->Refresh(updateControls);
    }
    void BuildModel() override {
        if (form_) form_->BuildModel();
    }
    void ShadingChanged() override {
        if (form_) form_->ShadingChanged();
    }
    void ProjectReplaced() override {
        if (form_) form_->DropModel();
    }

  private:
    QPointer<TPreviewForm> form_;
};

// The graph window list as the session's windows see it.
class GraphsAdapter : public GraphWindows {
  public:
    explicit GraphsAdapter(TParamForms& graphs) : graphs_(graphs) {}
    void CreateGraph() override { graphs_.CreateGraph(); }
    void RefreshAll() override { graphs_.RefreshAll(); }
    void SetEnabled(bool enable) override { graphs_.SetEnabled(enable); }
    void ParamListChanged() override { graphs_.ParamListChanged(); }
    void EditedPathChanged() override { graphs_.EditedPathChanged(); }
    void ProjectReplaced() override { graphs_.ProjectReplaced(); }

  private:
    TParamForms& graphs_;
};

class Attached : public SessionViews {
  public:
    explicit Attached(Session& s) : s_(s), links_(s.pr, s.prompter) {
        links_.editedPath = [this] { return s_.editedPath(); };
        links_.redrawMap = [this](bool rebuild) { s_.RedrawMap(rebuild); };
        links_.updateEdits = [this] { s_.UpdateEdits(); };
        links_.runWorker = [this](std::unique_ptr<Worker> w, std::function<void(Worker&)> done) {
            s_.RunWorker(std::move(w), std::move(done));
        };
        // Tool windows of the main window: they stay above it and are
        // disabled with it.
        form_ = new TPreviewForm(links_, s.main);
        graphs_ = std::make_unique<TParamForms>(links_, s.main);
        preview_ = std::make_unique<PreviewAdapter>(form_);
        graphWindows_ = std::make_unique<GraphsAdapter>(*graphs_);
        s_.attachPreview(preview_.get());
        s_.attachGraphs(graphWindows_.get());
        // The top right corner of the screen, the graph windows under it,
        // clear of the main window, the map, the control panel and the timeline.
        form_->move(s_.PlanWindows().preview.topLeft());
        form_->setProperty("placed", true);
        links_.placeGraph = [this](int index, QSize size) {
            const QRect slot = s_.PlanWindows().graph;
            const QRect at(slot.topLeft() + QPoint(24, 24) * index,
                           size + (slot.size() - s_.graphs->WindowSize()));
            return KeepOnArea(at, s_.AvailableArea());
        };
        // Windows created while a worker runs come up disabled like the rest.
        form_->setEnabled(s_.formsEnabled());
        graphs_->SetEnabled(s_.formsEnabled());
    }
    ~Attached() override {
        if (s_.preview == preview_.get()) s_.attachPreview(nullptr);
        if (s_.graphs == graphWindows_.get()) s_.attachGraphs(nullptr);
        graphs_.reset();
        delete form_.data();
    }
    TPreviewForm* preview() override { return form_; }
    TParamForms* graphs() override { return graphs_.get(); }

  private:
    Session& s_;
    ViewLinks links_;
    QPointer<TPreviewForm> form_;
    std::unique_ptr<TParamForms> graphs_;
    std::unique_ptr<PreviewAdapter> preview_;
    std::unique_ptr<GraphsAdapter> graphWindows_;
};

} // namespace

std::unique_ptr<SessionViews> AttachViews(Session& s) {
    return std::make_unique<Attached>(s);
}

} // namespace vistaglide::ui
