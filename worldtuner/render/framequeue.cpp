/*
 * Renders the worlds of the list that Files() returns whose render state is "Waiting". With a farm
 * choice set, all of them go to one FarmQueue run; otherwise FrameRenderer1, and FrameRenderer2
 * when DualProcessor is set, each take the next waiting world as their last frame finishes. Each
 * world moves from "Waiting" to "Rendering" to "Done", and goes back to "Waiting" when aborted.
 * Tick() must be called repeatedly on the caller's thread: it polls both renderers, whose
 * OnRendered leads through Rendered() to NextFrame(), and then takes the farm's reports, which end
 * in FarmFinished().
 */
#include "common/numtext.h"
#include "render/farmqueue.h"
#include "render/terragen.h"

namespace worldtuner {

FrameQueue::FrameQueue(RenderEnvironment& env, const WtOptions& options, common::Prompter* prompter)
    : FrameRenderer1(env, options, prompter), FrameRenderer2(env, options, prompter), env_(env),
      options_(options), prompter_(prompter) {
    // Both renderers write their world copy and script into the frame's folder, so a base name of
    // its own keeps the second renderer from overwriting the first one's files.
    FrameRenderer2.BaseName = "_wt2";
    for (TTerragen* r : {&FrameRenderer1, &FrameRenderer2}) {
        r->Interval = 1000;
        // Each renderer reports its finished picture here, which chains it to the next waiting
        // world.
        r->OnRendered = [this](TTerragen& t, const std::string& bitmap) { Rendered(t, bitmap); };
    }
    Farmed = std::make_unique<FarmQueue>(env, options);
    Farmed->OnLog = [this](const std::string& line) { Log.push_back(line); };
    Farmed->Repaint = [this] {
        if (Repaint) Repaint();
    };
    Farmed->OnFinished = [this] { FarmFinished(); };
}

FrameQueue::~FrameQueue() {
    // A farm run still going is abandoned; nothing of the window is told.
    Farmed->OnLog = nullptr;
    Farmed->Repaint = nullptr;
    Farmed->OnFinished = nullptr;
    Farmed.reset();
}

bool FrameQueue::Busy() const {
    for (const TTerragen* r : {&FrameRenderer1, &FrameRenderer2})
        if (r->Enabled || r->RenamePending) return true;
    return Farmed->Running();
}

void FrameQueue::FarmFinished() {
    RenderingFrames = false;
    // A cancelled run ends silently, and an error outside the frames is shown instead of the
    // frames' states.
    if (!prompter_ || Farmed->Cancelled()) return;
    if (!Farmed->Error().empty()) {
        prompter_->message("Worldtuner", Farmed->Error(), common::Icon::Warning);
        return;
    }
    const auto failed = Farmed->FailedFrames();
    if (failed.empty()) {
        prompter_->message("Worldtuner", "No more frames to render.", common::Icon::Information);
        return;
    }
    // Example: with 10 frames of which 2 failed, the box begins "2 of 10 frames failed and wait to
    // be rendered again:" and lists the two paths one per line.
    std::string text = common::formatInt(static_cast<std::int64_t>(failed.size())) + " of " +
                       common::formatInt(static_cast<std::int64_t>(Farmed->Frames().size())) +
                       " frames failed and wait to be rendered again:";
    for (std::size_t i : failed)
        text += "\n" + Farmed->Frames()[i].Path;
    text += "\nTheir logs are listed on the \"Animation\" page.";
    prompter_->message("Worldtuner", text, common::Icon::Warning);
}

void FrameQueue::Start() {
    if (Farm) {
        // Only one farm run at a time: a second start is refused while the first run's worker is
        // still alive.
        if (Farmed->Running()) throw Error("The frames started before are still rendering.");
        const auto worlds = WaitingWorlds(Files ? Files() : std::vector<QueueFile>());
        if (worlds.empty()) {
            if (Repaint) Repaint();
            if (prompter_)
                prompter_->message("Worldtuner", "No more frames to render.", common::Icon::Information);
            return;
        }
        Farmed->Farm = *Farm;
        Farmed->Settings = Settings;
        Farmed->DashSwitches = DashSwitches;
        Farmed->ScriptFilePath = ScriptFilePath;
        Farmed->UserFolder = UserFolder;
        // The flag is raised before the start and lowered again when the start throws, so it never
        // stays set with nothing running.
        RenderingFrames = true;
        try {
            Farmed->Start(worlds);
        } catch (...) {
            RenderingFrames = false;
            if (Repaint) Repaint();
            throw;
        }
        if (Repaint) Repaint();
        return;
    }
    RenderingFrames = true;
    for (TTerragen* r : {&FrameRenderer1, &FrameRenderer2}) {
        r->DashSwitches = DashSwitches;
        r->HideTerragen = Settings.HideTerragen;
        r->ScriptFilePath = ScriptFilePath;
    }
    // The second renderer starts only when two renderers are chosen and the first one found a
    // frame; with one waiting world, only the first renderer runs.
    if (NextFrame(FrameRenderer1) && DualProcessor) NextFrame(FrameRenderer2);
}

bool FrameQueue::NextFrame(TTerragen& r) {
    QueueFile next;
    // Takes the first world in list order whose state is "Waiting"; the dynamic_cast passes over
    // roots that are not worlds and forgotten ones left null.
    if (Files) {
        for (const QueueFile& f : Files()) {
            auto* world = dynamic_cast<tWorldTree*>(f.Root);
            if (world && world->RenderPath() == "Waiting") {
                next = f;
                break;
            }
        }
    }
    if (!next.Root) {
        // The end of the queue is told once, when the last frame is done: a
        // renderer that runs dry while the other still renders says nothing,
        // and no box ever stands in front of a frame being rendered.
        TTerragen& other = &r == &FrameRenderer1 ? FrameRenderer2 : FrameRenderer1;
        if (other.Enabled || other.RenamePending) return false;
        // The window shows the whole log before the box goes up.
        if (Repaint) Repaint();
        if (prompter_)
            prompter_->message("Worldtuner", "No more frames to render.", common::Icon::Information);
        return false;
    }
    auto* world = static_cast<tWorldTree*>(next.Root);
    r.TerrainFile = TerrainFor(world, Settings.SelectedTerrainPath);
    // An empty WorldFile makes PrepareWorld write a copy named after the renderer's BaseName,
    // which may later be deleted, instead of overwriting the frame's own world file.
    r.WorldFile.clear();
    // The frame's generated files go beside the frame's own world.
    r.Folder = GeneratedFilesFolder(next.Path, UserFolder);
    // A world without a frame number keeps the renderer's previous FrameNum; StartRender sets it
    // to 1 when it generates the script, so this matters only with the user's own script.
    if (world->FrameNumber() >= 0) r.FrameNum = world->FrameNumber();
    SetupRenderer(&r, world, kRenderImage, Settings, options_);
    // SetupRenderer asks for unique script names; the queue turns that off, so each renderer
    // reuses one script name per folder.
    r.UniqueNames = false;
    // The world is marked at once, so the other renderer, which looks only for "Waiting", never
    // takes the same world.
    world->SetRenderPath("Rendering");
    Current(r) = next;
    if (Repaint) Repaint();
    Log.push_back("Rendering " + next.Path + " with terrain: " + r.TerrainFile);
    r.PrepareWorld(world, false);
    return true;
}

void FrameQueue::Rendered(TTerragen& r, const std::string& bitmap) {
    Log.push_back("World file " + r.WorldFile + " rendered.");
    QueueFile done = Current(r);
    if (auto* world = dynamic_cast<tWorldTree*>(done.Root)) world->SetRenderPath("Done");
    if (Repaint) Repaint();
    // A generated script always names its bitmap after the world copy; the
    // frame's picture is kept beside the frame's own world file instead.
    if (r.SingleFrame && !done.Path.empty()) {
        std::string target = done.Path;
        if (target.size() > 4 && target.compare(target.size() - 4, 4, ".tgw") == 0)
            target.resize(target.size() - 4);
        target += ".bmp";
        if (env_.RenameFile(bitmap, target)) Log.push_back("Image saved as " + target + ".");
    }
    Current(r) = {};
    // Once the queue is stopped by Abort, the renderer stays idle after its frame.
    if (RenderingFrames) NextFrame(r);
}

void FrameQueue::Abort() {
    for (TTerragen* r : {&FrameRenderer1, &FrameRenderer2}) {
        // Both values are read before Cancel, which clears the flags and may delete the generated
        // world copy and clear its name from WorldFile.
        const bool polling = r->Enabled || r->RenamePending;
        const std::string world = r->WorldFile;
        // An abandoned render leaves none of our generated files behind (its
        // Terragen is ended first), and its world can be rendered again.
        r->Cancel();
        if (!polling) continue;
        Log.push_back("* Render of " + world + " aborted.");
        // The aborted world goes back to "Waiting", so a later Start renders it again.
        if (auto* world = dynamic_cast<tWorldTree*>(Current(*r).Root)) world->SetRenderPath("Waiting");
        Current(*r) = {};
    }
    Farmed->Abort();
    RenderingFrames = false;
}

void FrameQueue::Forget(const tTagTree* root) {
    // A world being closed is dropped from both renderers' current frames, so Rendered and Abort
    // never touch it; a null root matches nothing.
    for (QueueFile* f : {&current1_, &current2_})
        if (root && f->Root == root) f->Root = nullptr;
    Farmed->Forget(root);
}

void FrameQueue::Tick() {
    // Each Poll also reaps ended children; the farm's Tick then hands over what its worker
    // reported.
    for (TTerragen* r : {&FrameRenderer1, &FrameRenderer2})
        r->Poll();
    Farmed->Tick();
}

} // namespace worldtuner
