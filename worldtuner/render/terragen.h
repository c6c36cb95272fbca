// The render driver: writes a copy of a world and a short script, starts
// Terragen with switches that load them, and polls the disk until the
// expected bitmap appears.
#pragma once
#include "common/jobs.h"
#include "common/lcg.h"
#include "common/prompter.h"
#include "render/options.h"
#include "tagtree/tagtree.h"
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace worldtuner {

// What the driver needs from the system; tests replace parts of it.
class RenderEnvironment {
  public:
    virtual ~RenderEnvironment() = default;
    virtual double Now();             // seconds
    virtual std::string CurrentDir(); // where generated files go
    virtual bool FileExists(const std::string& path);
    virtual bool DeleteFile(const std::string& path);
    virtual bool RenameFile(const std::string& from, const std::string& to);
    virtual bool WriteFile(const std::string& path, const std::string& data, std::string* error);
    virtual bool ReadTextFile(const std::string& path, std::string& text);
    // Starts a program with an argument list (never through a shell) in
    // CurrentDir(), without waiting for it.
    virtual bool StartProgram(const std::string& program, const std::vector<std::string>& args);
    // The full path of a program found on PATH, or empty.
    virtual std::string FindProgram(const std::string& name);

    // Stops a program this environment started and waits until it has ended
    // (it is asked to end, then made to). False when it is none of ours.
    virtual bool StopProgram(pid_t pid);
    // Collects the programs that have ended, so that none stays a zombie.
    void ReapChildren();
    // The program started last (0 when none).
    pid_t LastChild = 0;

    // The folder used instead of the process's current one, when set.
    std::string WorkDir;

  private:
    std::vector<pid_t> children_;
};

RenderEnvironment& DefaultEnvironment();

// How Terragen is started: the program and its argument list.
struct ProgramCall {
    std::string Program;
    std::vector<std::string> Args;
    bool ThroughWine = false;
};
// A Windows program (".exe") goes through Wine when Wine is installed
// (`wine` is its path, empty when it is not), with the paths after the
// world, terrain and script switches in Wine's form; anything else is
// started as it is.
ProgramCall TerragenCall(const std::string& terragenPath, const std::vector<std::string>& args,
                         const std::string& wine);
// A path as a Windows program under Wine sees it: "/a/b" is "Z:\a\b".
std::string WinePath(const std::string& path);

// A change made to the world copy before it is written for Terragen.
struct WorldOverride {
    std::string Path;
    int Index = 0;
    double Value = 0;
    bool OnlyIfPresent = false;
};

class TTerragen {
  public:
    TTerragen(RenderEnvironment& env, const WtOptions& options, common::Prompter* prompter = nullptr);

    // Published properties.
    std::function<void(TTerragen&, const std::string&)> OnRendered;
    std::function<void(TTerragen&)> OnStartRender; // declared, never fired
    bool HideTerragen = true;
    bool ExitTerragen = true;
    std::string OutputFile;
    std::string ScriptFilePath;
    int FrameNum = 0;
    double RenderStart = 0;
    double RenderStop = 0;

    // Other state.
    int ImageWidth = 60;
    int ImageHeight = 60;
    int Detail = 8;
    int BlendedDetail = 0;
    bool DashSwitches = false;
    std::string WorldFile;
    std::string TerrainFile;
    std::string ScriptFile = "_wt.tgs";
    float CloudX = 0;
    float CloudY = 0;
    bool UniqueNames = false;
    bool SingleFrame = false;
    bool RenamePending = false;
    tTagTree* World = nullptr;            // the world to render (not owned)
    std::unique_ptr<tTagTree> WorldCopy;  // the copy written for Terragen
    std::vector<WorldOverride> Overrides; // atmosphere and water overrides for the copy
    // Stem of the generated world and script; each renderer has its own so
    // that two renders never share files.
    std::string BaseName = "_wt";
    // Where the generated world, script and pictures go: the folder of the
    // world being rendered (see GeneratedFilesFolder). Empty: the
    // environment's folder.
    std::string Folder;
    // The world file PrepareWorld named and wrote itself; only this one is
    // deleted after a render, never a world file of the user's.
    std::string GeneratedWorld;

    // The timer.
    bool Enabled = false;
    int Interval = 1000;

    // What the last start handed to Terragen.
    std::string LastParameters;
    std::vector<std::string> LastArguments;
    ProgramCall LastCall;

    const std::string& TerragenPath() const { return options_.TerragenPath; }

    void PrepareWorld(tTagTree* world, bool keepSettings);
    void StartRender(bool noScript);
    void Poll();
    void WriteScript(const std::string& base, int frame);
    // The parameter text, as shown to the user.
    std::string BuildParameters(bool hide, bool exit, const std::string& world, const std::string& terrain,
                                const std::string& script, const std::string& frame) const;
    // The same as an argument list.
    std::vector<std::string> BuildArguments(bool hide, bool exit, const std::string& world,
                                            const std::string& terrain, const std::string& script,
                                            const std::string& frame) const;
    std::string ReadScriptBase(const std::string& file);
    std::string UniqueBaseName(const std::string& base, const std::string& suffix);
    bool DeleteScript();
    bool DeleteWorld();
    // The option "Delete generated world files": deletes WorldFile only when
    // PrepareWorld wrote it under a name of its own.
    bool DeleteGeneratedWorld();
    // Stops the polling without an event.
    void Stop();
    // Abandons a render: stops the polling, ends the Terragen this renderer
    // started (and waits for it), then removes the generated world, the
    // generated script and any picture of this render, so that nothing of
    // it turns up later.
    void Cancel();
    // The Terragen process this renderer started last (0 when none).
    pid_t Process = 0;

    common::PlatformRandom* Random = nullptr; // none: the program's general generator

  private:
    RenderEnvironment& env_;
    const WtOptions& options_;
    common::Prompter* prompter_;
};

// The elapsed-time text of a render window: seconds less the load time,
// with 1 decimal, and " s.".
std::string ElapsedText(double seconds, double loadTime);

// The render settings of the main window that SetupRenderer reads.
struct RenderSettings {
    bool HideTerragen = true;
    bool Override = false;
    int Width = 640;
    int Height = 480;
    bool ExtraBlendedDetail = false;
    int DetailPosition = 3; // 0..5 = 32, 16, 8, 4, 2, 1
    std::string SelectedTerrainPath;
    bool UseTerrainSize = true;
    double LandscapeSize = 513;
};

// Copies the render settings into a renderer; type: image, terrain, cloudscape.
void SetupRenderer(TTerragen* renderer, tTagTree* world, int type, const RenderSettings& settings,
                   const WtOptions& options);
// The folder for the files generated to render a world: the folder of its
// file, else `userFolder` when given, else the user's own worldtuner folder
// ($XDG_DATA_HOME or ~/.local/share, then "worldtuner"). Never the folder
// the program happened to start in.
std::string GeneratedFilesFolder(const std::string& worldPath, const std::string& userFolder = {});
// The terrain Terragen is to load with a world: WLDG._TER, else the selected terrain.
std::string TerrainFor(tTagTree* world, const std::string& selectedTerrain);
// Prepares a world clone for "Render Terrain" (cloudscape false) or "Render Cloudscape".
void PrepareTopView(tTagTree* clone, int rows, const RenderSettings& settings, bool cloudscape);

// "Render Terrain" (cloudscape false) and "Render Cloudscape": renders a
// prepared clone of the world from above, as a square picture.
void RenderTopView(TTerragen* renderer, tTagTree* world, int rows, const RenderSettings& settings,
                   const WtOptions& options, bool cloudscape);
// "Load in Terragen" after its question: Yes saves over the world's own
// file, No writes "_wt.tgw" beside it; Terragen is started with
// the world and the terrain only. Cancel does nothing.
void LoadInTerragen(TTerragen* renderer, tTagTree* world, const std::string& worldFileName,
                    common::Answer answer, const std::string& selectedTerrain);
inline constexpr const char* kLoadInTerragenQuestion =
    "Save over existing world before loading it in Terragen?  If you choose no, your world will be saved in "
    "a "
    "new filename.";

// The open world files, in list order, as the frame queue sees them.
struct QueueFile {
    std::string Path;
    tTagTree* Root = nullptr;
};

class FarmQueue;

// Renders every world whose render state is "Waiting" on one or two
// renderers, or all at once on a render farm.
class FrameQueue {
  public:
    FrameQueue(RenderEnvironment& env, const WtOptions& options, common::Prompter* prompter = nullptr);
    ~FrameQueue();

    TTerragen FrameRenderer1;
    TTerragen FrameRenderer2;
    bool RenderingFrames = false;
    bool DualProcessor = false;
    bool DashSwitches = false;
    RenderSettings Settings;
    std::string ScriptFilePath;
    // Where the generated files of a world without a folder go (empty: the
    // user's own worldtuner folder).
    std::string UserFolder;
    std::vector<std::string> Log;
    std::function<std::vector<QueueFile>()> Files;
    // Shows the render states and the log again.
    std::function<void()> Repaint;

    // When set, Start sends the waiting worlds to this farm (this computer's
    // processors or a Slurm cluster) instead of the two renderers.
    std::optional<common::jobs::Farm> Farm;
    // The frames sent to a farm, their states and logs.
    std::unique_ptr<FarmQueue> Farmed;
    // Something is rendering or being cancelled: a renderer polls, or a farm
    // run has not ended.
    bool Busy() const;

    void Start();
    // Starts the next waiting world on the renderer; false when none is left.
    bool NextFrame(TTerragen& renderer);
    // "Stop Rendering": stops the polling of both renderers and cancels the
    // frames on a farm (their end is seen by a later Tick).
    void Abort();
    // One timer tick of both renderers.
    void Tick();
    // A world about to be freed: a frame still rendering from it keeps its
    // path (its picture is still collected) but no longer points at it.
    void Forget(const tTagTree* root);

  private:
    void Rendered(TTerragen& renderer, const std::string& bitmap);
    void FarmFinished();
    QueueFile& Current(TTerragen& r) { return &r == &FrameRenderer1 ? current1_ : current2_; }

    RenderEnvironment& env_;
    const WtOptions& options_;
    common::Prompter* prompter_;
    QueueFile current1_, current2_;
};

} // namespace worldtuner
