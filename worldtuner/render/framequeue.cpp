#include "render/terragen.h"

namespace wt {

FrameQueue::FrameQueue(RenderEnvironment& env, const WtOptions& options, common::Prompter* prompter)
    : FrameRenderer1(env, options, prompter), FrameRenderer2(env, options, prompter), env_(env),
      options_(options), prompter_(prompter) {
    FrameRenderer2.BaseName = "_wt2";
    for (TTerragen* r : {&FrameRenderer1, &FrameRenderer2}) {
        r->Interval = 1000;
        r->OnRendered = [this](TTerragen& t, const std::string& bitmap) { Rendered(t, bitmap); };
    }
}

void FrameQueue::Start() {
    RenderingFrames = true;
    for (TTerragen* r : {&FrameRenderer1, &FrameRenderer2}) {
        r->DashSwitches = DashSwitches;
        r->HideTerragen = Settings.HideTerragen;
        r->ScriptFilePath = ScriptFilePath;
    }
    if (NextFrame(FrameRenderer1) && DualProcessor) NextFrame(FrameRenderer2);
}

bool FrameQueue::NextFrame(TTerragen& r) {
    QueueFile next;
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
    r.WorldFile.clear();
    // The frame's generated files go beside the frame's own world.
    r.Folder = GeneratedFilesFolder(next.Path, UserFolder);
    if (world->FrameNumber() >= 0) r.FrameNum = world->FrameNumber();
    SetupRenderer(&r, world, kRenderImage, Settings, options_);
    r.UniqueNames = false;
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
    if (RenderingFrames) NextFrame(r);
}

void FrameQueue::Abort() {
    for (TTerragen* r : {&FrameRenderer1, &FrameRenderer2}) {
        const bool polling = r->Enabled || r->RenamePending;
        const std::string world = r->WorldFile;
        // An abandoned render leaves none of our generated files behind (its
        // Terragen is ended first), and its world can be rendered again.
        r->Cancel();
        if (!polling) continue;
        Log.push_back("* Render of " + world + " aborted.");
        if (auto* world = dynamic_cast<tWorldTree*>(Current(*r).Root)) world->SetRenderPath("Waiting");
        Current(*r) = {};
    }
    RenderingFrames = false;
}

void FrameQueue::Forget(const tTagTree* root) {
    for (QueueFile* f : {&current1_, &current2_})
        if (root && f->Root == root) f->Root = nullptr;
}

void FrameQueue::Tick() {
    for (TTerragen* r : {&FrameRenderer1, &FrameRenderer2})
        r->Poll();
}

} // namespace wt
