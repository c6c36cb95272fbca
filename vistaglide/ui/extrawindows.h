// The 3-D preview and the parameter graph windows as the other windows see
// them. They live in their own library; the program attaches them to the
// session (Session::attachPreview, Session::attachGraphs), and until then
// the main window's preview and graph commands stay disabled.
#pragma once

#include <QSize>

class QWidget;

namespace vistaglide::ui {

class PreviewWindow {
  public:
    virtual ~PreviewWindow() = default;
    // The window that the main window's "Toggle Preview Window" shows and
    // hides, and that EnableForms enables and disables.
    virtual QWidget* widget() = 0;
    // Draws one frame; with updateControls also moves the track bar and the
    // graph windows' position markers.
    virtual void Refresh(bool updateControls) = 0;
    // Starts building the terrain model (a worker behind the progress dialog).
    virtual void BuildModel() = 0;
    // The shading setting changed: runs the resize handler.
    virtual void ShadingChanged() = 0;
    // Another project was loaded or a new one begun: playing stops, the
    // view goes back to the start of the path and the old terrain model goes.
    virtual void ProjectReplaced() {}
};

class GraphWindows {
  public:
    virtual ~GraphWindows() = default;
    // "Create a Camera Parameter Graph Window": creates and shows one more
    // window, or tells that the maximum is reached.
    virtual void CreateGraph() = 0;
    // Redraws every graph window without rebuilding curves (the map redraw).
    virtual void RefreshAll() = 0;
    // EnableForms for every graph window.
    virtual void SetEnabled(bool enable) = 0;
    // The custom command list changed (names, parameters).
    virtual void ParamListChanged() {}
    // The map window switched between the camera and the target path.
    virtual void EditedPathChanged() {}
    // Another project was loaded or a new one begun: no graph keeps the old
    // project's zoom or range.
    virtual void ProjectReplaced() {}
    // The size a graph window opens with (without its frame).
    virtual QSize WindowSize() const { return QSize(360, 220); }
};

} // namespace vistaglide::ui
