// The long jobs of the program as plain classes: the windows run them on a
// worker thread behind the progress dialog, the command line runs them
// directly. Each reports progress 0..100 and polls the stop flag of the
// common::Progress it is given.
#pragma once
#include "common/progress.h"
#include "io/script.h"
#include "io/terrainimport.h"
#include "model/project.h"
#include "model/terrainmodel.h"
#include "model/timing.h"
#include <functional>
#include <memory>
#include <string>

namespace vistaglide {

// Which worker the progress dialog fronts (0 when none).
enum class WorkerKind {
    None = 0,
    CreateModel = 1,
    TerrainImport = 2,
    ScaleBitmap = 3,
    CreateScript = 4,
    CalcPathLength = 5,
    RecalculatePath = 6
};
// The progress dialog's caption for a worker kind.
const char* WorkerCaption(WorkerKind kind);

class Worker {
  public:
    virtual ~Worker() = default;
    virtual WorkerKind kind() const = 0;
    virtual void run(const common::Progress& progress) = 0;
    // Receives the texts for the progress dialog's label.
    std::function<void(const std::string&)> label;

  protected:
    void setLabel(const std::string& s) const {
        if (label) label(s);
    }
};

// Walks the whole camera path and fills Frames and TotalFrames.
class TCalcPathLength : public Worker {
  public:
    explicit TCalcPathLength(Project& pr) : pr_(pr) {}
    WorkerKind kind() const override { return WorkerKind::CalcPathLength; }
    void run(const common::Progress& progress) override;
    bool stopped() const { return stopped_; }

  private:
    Project& pr_;
    bool stopped_ = false;
};

struct RecalcSettings {
    int iterations = 3;        // "Full Iterations", 1..100
    int tolerance = 0;         // "Point Tolerance", 0..10
    int maxIterPerPoint = 100; // "Max Iterations per Point", 10..1000
    bool fullSearch = false;   // "Full search per point"
};

// Adjusts the velocities of camera points 1 .. n-1 so that their frame
// counts meet the edited timeline.
class TRecalculatePath : public Worker {
  public:
    TRecalculatePath(Project& pr, RecalcSettings s) : pr_(pr), s_(s) {}
    WorkerKind kind() const override { return WorkerKind::RecalculatePath; }
    void run(const common::Progress& progress) override;
    bool stopped() const { return stopped_; }
    // Frame counts made, for measurements.
    long long counts() const { return counts_; }

  private:
    std::int32_t count(int i);
    Project& pr_;
    RecalcSettings s_;
    bool stopped_ = false;
    long long counts_ = 0;
    // Full search: the exact walk state before the first segment that the
    // adjusted point changes, and the one a segment later for the next point.
    struct Checkpoint {
        WalkState state;
        int segment = 0;
        bool valid = false;
    };
    Checkpoint cp_, mid_;
    int cpGeneration_ = 0; // changes whenever cp_ does
    // The sample distances of the walk from cp_ to the point being adjusted:
    // they stay the same while only its velocity changes.
    struct Distances {
        std::vector<double> dist;
        double midX = 0, midY = 0, midZ = 0; // previous position at the mid checkpoint
        int point = -1;
        int generation = -1;
    };
    Distances cache_;
};

// First curve segment whose coefficients depend on point i (a point enters
// four segments, and the extra points at the ends of the path).
int FirstSegmentUsingPoint(int pointCount, bool joined, int i);

// Writes the script file.
class TCreateScript : public Worker {
  public:
    TCreateScript(Project& pr, std::string scriptPath, std::string outputBase, FrameLimit limit = {})
        : pr_(pr), script_(std::move(scriptPath)), output_(std::move(outputBase)), limit_(std::move(limit)) {}
    WorkerKind kind() const override { return WorkerKind::CreateScript; }
    void run(const common::Progress& progress) override {
        result_ = WriteScriptFile(pr_, script_, output_, progress, limit_);
    }
    const ScriptResult& result() const { return result_; }

  private:
    Project& pr_;
    std::string script_, output_;
    FrameLimit limit_;
    ScriptResult result_;
};

// Reads a terrain file into the height grid.
class TTerrainImport : public Worker {
  public:
    TTerrainImport(Project& pr, std::string file) : pr_(pr), file_(std::move(file)) {}
    WorkerKind kind() const override { return WorkerKind::TerrainImport; }
    void run(const common::Progress& progress) override { result_ = ImportTerrainFile(pr_, file_, progress); }
    // The message to show when the import was refused.
    const ImportResult& result() const { return result_; }

  private:
    Project& pr_;
    std::string file_;
    ImportResult result_;
};

// Renders the shaded map at the current scale.
class TScaleBitmap : public Worker {
  public:
    explicit TScaleBitmap(Project& pr) : pr_(pr) {}
    WorkerKind kind() const override { return WorkerKind::ScaleBitmap; }
    void run(const common::Progress& progress) override;

  private:
    Project& pr_;
};

// Computes the preview's model (water, sky, terrain vertices and normals)
// from the height grid; the preview window turns a complete result into its
// display lists. A stopped build has no result. The uniform terrain is built
// from at most `maxVertices` vertices (a coarser step than PolySize when
// needed); the adaptive one holds the detail levels of the whole grid.
class TCreateModel : public Worker {
  public:
    explicit TCreateModel(const Project& pr, std::int64_t maxVertices = kMaxModelVertices,
                          DetailMode detail = DetailMode::Uniform)
        : pr_(pr), maxVertices_(maxVertices), detail_(detail) {}
    WorkerKind kind() const override { return WorkerKind::CreateModel; }
    void run(const common::Progress& progress) override;
    bool stopped() const { return stopped_; }
    // The finished model; empty when the build was stopped (or not run).
    std::unique_ptr<PreviewModel> takeModel() { return std::move(model_); }

  private:
    const Project& pr_;
    std::int64_t maxVertices_;
    DetailMode detail_;
    bool stopped_ = false;
    std::unique_ptr<PreviewModel> model_;
};

} // namespace vistaglide
