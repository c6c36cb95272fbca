// The preview, the 3-D view, the movie and the small windows attached to the
// main window: its commands, menu check marks, the map overlay of a preview
// and the OpenGL state found at start-up.
#pragma once
#include "common/progress.h"
#include "routely/routely.h"
#include "terrain/lod.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QDialog;

namespace routely::ui {

class MainForm;
class OGLWindow;
class animform;
class buildform;
class cloudform;
class sunform;
class vecaform;
class calcform;
class modform;

class MainFormViews : public QObject {
    Q_OBJECT
  public:
    // `openGL`: what the start-up probe found. `cfgPath`: the options file.
    MainFormViews(MainForm& main, bool openGL, std::string cfgPath);
    ~MainFormViews() override;

    animform& orientation() { return *anim_; }
    OGLWindow* ogl() { return ogl_.get(); }
    bool openGL() const { return ogl_ != nullptr; }

    // The movie's resolution ("High-Quality Preview"); nothing when cancelled.
    std::function<std::optional<std::pair<int, int>>()> chooseResolution;
    // Runs a dialog modally (tests replace it to drive the dialog).
    std::function<void(QDialog&)> runDialog;
    // Opens a help page in the browser.
    std::function<bool(const std::string&)> openHelp;

    // Builds the detail levels of a terrain: the adaptive model. It runs on
    // the model worker; tests put another in its place to hold a build.
    std::function<bool(const Terrain&, terrain::LodTerrain&, const common::Progress&)> buildLevels;
    // Whether the adaptive model is being built.
    bool modelBuilding() const { return build_ != nullptr; }

    void PreviewAnimation();
    void MakeMovie();
    void RebuildTerrainModel();
    void VisualizationOptions();
    void CloudMovement();
    void SunMovement();
    void VehicleCam();
    void GeneralOptions();
    void GlobalChange();
    void FovCalculator();
    // The check marks of "&Cloud Movement", "&Sun Movement" and "&Vehicle Cam".
    void syncMenuChecks();

  private:
    struct LevelBuild;
    // The adaptive model is built on a worker while "Building OpenGL
    // Model" shows its progress; the model in the view stays until the new
    // one is done, and stays as it was when the build is cancelled.
    void startLevelBuild();
    void levelBuildProgress(std::uint64_t id);
    void finishLevelBuild(std::uint64_t id);
    // Gives up a build still running and waits for its worker.
    void stopLevelBuild();
    void setViewSize(int width, int height);
    bool waitForView();
    MainForm& m_;
    Routely& r_;
    std::string cfgPath_;
    std::unique_ptr<OGLWindow> ogl_;
    std::unique_ptr<animform> anim_;
    std::unique_ptr<vecaform> veca_;
    std::unique_ptr<sunform> sun_;
    std::unique_ptr<cloudform> cloud_;
    std::unique_ptr<calcform> calc_;
    // Kept for the run: its boxes hold their values between openings.
    std::unique_ptr<modform> mod_;
    // The last notice of a model built coarser than its step setting.
    std::string toldStepNotice_;
    std::unique_ptr<LevelBuild> build_;
    std::uint64_t builds_ = 0;
    QPointer<buildform> buildForm_;
    std::function<void()> terrainReplacing_; // the engine's hook before ours
};

} // namespace routely::ui
