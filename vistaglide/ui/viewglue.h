// The 3-D preview and the parameter graph windows attached to a running
// Vistaglide: their links go to the session (map redraw, point boxes, the
// path chosen in the map window, workers behind the progress dialog).
#pragma once
#include <memory>

namespace vistaglide::ui {

class Session;
class TPreviewForm;
class TParamForms;

class SessionViews {
  public:
    virtual ~SessionViews() = default;
    virtual TPreviewForm* preview() = 0;
    virtual TParamForms* graphs() = 0;
};

// Creates the preview window (hidden) and the list of graph windows and
// attaches them to the session, whose windows must exist already. The
// returned object owns them and detaches them again; it must go before the
// session does.
std::unique_ptr<SessionViews> AttachViews(Session& s);

} // namespace vistaglide::ui
