/*
 * Starts and watches Terragen renders. RenderEnvironment wraps the clock, file operations and
 * child processes: they are spawned with posix_spawnp, reaped without blocking, and stopped with
 * SIGTERM and then SIGKILL. TerragenCall runs a ".exe" through Wine, with its path arguments
 * turned into Windows paths. A TTerragen is set up by SetupRenderer, writes a changed copy of the
 * world and a one-frame script in PrepareWorld, and starts Terragen in StartRender. It is then
 * polled: Poll notices the bitmap, renames it, deletes the generated files the options name, and
 * calls OnRendered.
 */
#include "render/terragen.h"
#include "common/fileio.h"
#include "common/numtext.h"
#include "common/process.h"
#include "layers/layerops.h"
#include "tagfile/tagfile.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process's environment, handed unchanged to each spawned program.
extern char** environ;

namespace worldtuner {

// ---------------------------------------------------------------- environment

double RenderEnvironment::Now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string RenderEnvironment::CurrentDir() {
    // WorkDir, when set, stands in for the process's current folder, and StartProgram makes it
    // each child's working folder; "." is the fallback when the current folder cannot be read.
    if (!WorkDir.empty()) return WorkDir;
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string(".") : p.string();
}

bool RenderEnvironment::FileExists(const std::string& path) {
    return common::fileExists(path);
}

bool RenderEnvironment::DeleteFile(const std::string& path) {
    // An empty path is refused rather than handed to remove().
    return !path.empty() && std::remove(path.c_str()) == 0;
}

bool RenderEnvironment::RenameFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RenderEnvironment::WriteFile(const std::string& path, const std::string& data, std::string* error) {
    return common::writeFileAtomic(path, std::string_view(data), error);
}

bool RenderEnvironment::ReadTextFile(const std::string& path, std::string& text) {
    return common::readTextFile(path, text, nullptr);
}

void RenderEnvironment::ReapChildren() {
    // Collects every ended child without blocking and keeps only the ones still running, so ended
    // renders leave no zombie processes and StopProgram finds only live children.
    std::vector<pid_t> running;
    for (pid_t pid : children_) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == 0) running.push_back(pid);
    }
    children_.swap(running);
}

bool RenderEnvironment::StartProgram(const std::string& program, const std::vector<std::string>& args) {
    ReapChildren();
    std::vector<char*> argv;
    // argv[0] is the program as given; posix_spawnp searches PATH for it when it contains no
    // slash.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string dir = CurrentDir();
    // The child starts in CurrentDir(), so relative paths in its arguments are resolved from
    // there.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    common::closeStrayDescriptors(&actions);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // On failure no pid is recorded, and LastChild keeps its previous value.
    if (rc != 0) return false;
    children_.push_back(pid);
    LastChild = pid;
    return true;
}

bool RenderEnvironment::StopProgram(pid_t pid) {
    auto it = std::find(children_.begin(), children_.end(), pid);
    // Only a child started here and not yet reaped is stopped; any other pid returns false.
    if (pid <= 0 || it == children_.end()) return false;
    children_.erase(it);
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return true; // ended already
    // SIGTERM comes first, followed by about two seconds of checks (100 times 20 ms) for the
    // program to end, and then SIGKILL and a blocking wait.
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return true;
}

std::string RenderEnvironment::FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t at = 0;
    // Splits PATH at ':' and returns the first candidate that may be executed; empty entries are
    // skipped, and finding nothing gives an empty string. Example: PATH "/opt/bin::/usr/bin" tries
    // /opt/bin/NAME, then /usr/bin/NAME.
    while (at <= dirs.size()) {
        std::size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(at, end - at);
        if (!dir.empty()) {
            std::string candidate = common::joinPath(dir, name);
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        at = end + 1;
    }
    return {};
}

std::string WinePath(const std::string& path) {
    std::string p = path;
    if (!p.empty() && p.front() == '/') p = "Z:" + p;
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

ProgramCall TerragenCall(const std::string& terragenPath, const std::vector<std::string>& args,
                         const std::string& wine) {
    // The extension is compared without case, so "TG.EXE" also goes through Wine. When no Wine is
    // found, or the extension is different, the program is called directly with the arguments
    // unchanged.
    std::string ext = terragenPath.size() >= 4 ? terragenPath.substr(terragenPath.size() - 4) : "";
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext != ".exe" || wine.empty()) return {terragenPath, args, false};
    // Wine gets the Terragen path as its first argument, unconverted.
    ProgramCall call{wine, {terragenPath}, true};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        call.Args.push_back(a);
        // A two-character switch "/w", "/t" or "/s" (or its dash form) is followed by a path, and
        // only that path is converted; other arguments, such as the frame number after the script,
        // pass unchanged. Example: {"/w", "/d/a.tgw"} becomes {"/w", "Z:\d\a.tgw"}.
        const bool pathFollows =
            a.size() == 2 && (a[0] == '/' || a[0] == '-') && (a[1] == 'w' || a[1] == 't' || a[1] == 's');
        if (pathFollows && i + 1 < args.size()) call.Args.push_back(WinePath(args[++i]));
    }
    return call;
}

RenderEnvironment& DefaultEnvironment() {
    // One environment, shared by every caller and made on first use.
    static RenderEnvironment env;
    return env;
}

// ---------------------------------------------------------------- TTerragen

namespace {

bool endsWith(const std::string& s, std::string_view e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

std::string unquote(std::string s) {
    if (!s.empty() && s.front() == '"') s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
    return s;
}

// Pads the magnitude to four digits: 7 gives "0007", -3 gives "-0003", and 12345 stays "12345".
std::string frame4(int n) {
    std::string d = common::formatInt(n < 0 ? -n : n);
    if (d.size() < 4) d.insert(0, 4 - d.size(), '0');
    return n < 0 ? "-" + d : d;
}

std::string inDir(const std::string& dir, const std::string& name) {
    return common::joinPath(dir, name);
}

} // namespace

TTerragen::TTerragen(RenderEnvironment& env, const WtOptions& options, common::Prompter* prompter)
    : env_(env), options_(options), prompter_(prompter) {}

std::string TTerragen::BuildParameters(bool hide, bool exit, const std::string& world,
                                       const std::string& terrain, const std::string& script,
                                       const std::string& frame) const {
    std::string p;
    // Example: hide, exit, the world "a.tgw" and no terrain give /hide /exit /w "a.tgw" followed
    // by a blank. With DashSwitches, every '/' in the text becomes '-'.
    if (hide) p += "/hide ";
    if (exit) p += "/exit ";
    if (!world.empty()) p += "/w \"" + world + "\" ";
    if (!terrain.empty()) p += "/t \"" + terrain + "\" ";
    if (!script.empty()) p += "/s \"" + script + "\" " + " " + frame;
    if (DashSwitches)
        for (char& c : p)
            if (c == '/') c = '-';
    return p;
}

std::vector<std::string> TTerragen::BuildArguments(bool hide, bool exit, const std::string& world,
                                                   const std::string& terrain, const std::string& script,
                                                   const std::string& frame) const {
    // The dash mode changes the switches only: the paths are handed over as
    // they are, since "/" separates the folders of a path here.
    const char lead = DashSwitches ? '-' : '/';
    auto sw = [lead](const char* name) { return std::string(1, lead) + name; };
    std::vector<std::string> a;
    if (hide) a.push_back(sw("hide"));
    if (exit) a.push_back(sw("exit"));
    if (!world.empty()) {
        a.push_back(sw("w"));
        a.push_back(world);
    }
    if (!terrain.empty()) {
        a.push_back(sw("t"));
        a.push_back(terrain);
    }
    if (!script.empty()) {
        a.push_back(sw("s"));
        a.push_back(script);
        if (!frame.empty()) a.push_back(frame);
    }
    return a;
}

void TTerragen::WriteScript(const std::string& base, int frame) {
    std::string s = "; Script generated automatically by Worldtuner.\n";
    s += "initanim \"" + base + "\", " + common::formatInt(frame) + "\n";
    s += "cloudpos " + common::formatFixed(CloudX, 2) + "," + common::formatFixed(CloudY, 2) + "\n";
    s += "frend\n";
    if (DashSwitches) s += "frend\n";
    std::string err;
    // A script that cannot be written throws before OutputFile changes.
    if (!env_.WriteFile(ScriptFile, s, &err)) throw Error(err);
    // Example: the base "/w/a" and frame 1 give the OutputFile "/w/a0001.bmp".
    OutputFile = unquote(base) + frame4(frame) + ".bmp";
}

std::string TTerragen::ReadScriptBase(const std::string& file) {
    std::string text;
    if (!env_.ReadTextFile(file, text)) return {};
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t eol = text.find('\n', at);
        std::string line = text.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        at = eol == std::string::npos ? text.size() : eol + 1;
        // Takes the first line whose first space-separated word is "initanim"; index 9 skips
        // "initanim" and the blank after it.
        if (line.substr(0, line.find(' ')) != "initanim") continue;
        std::string rest = line.size() > 9 ? line.substr(9) : std::string();
        std::size_t b = rest.find_first_not_of(" \t\r");
        std::size_t e = rest.find_last_not_of(" \t\r");
        rest = b == std::string::npos ? std::string() : rest.substr(b, e - b + 1);
        // Example: the line initanim "C:\out\pic", 3 yields "C:\out\pic" still in its quotes,
        // which the callers remove with unquote.
        return rest.substr(0, rest.find(','));
    }
    // A file that cannot be read, or has no initanim line, gives an empty base.
    return {};
}

std::string TTerragen::UniqueBaseName(const std::string& base, const std::string& suffix) {
    // Random, when set, is used in place of the general generator.
    common::PlatformRandom& rng = Random ? *Random : GeneralRandom();
    std::string candidate = base;
    // Tries the base itself, then the base with "_" and four random capitals, for up to 100 names,
    // and returns the first one whose file with `suffix` does not exist. Example: with
    // "/w/a0001.bmp" present, "/w/a" may give "/w/a_QXRT".
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!env_.FileExists(candidate + suffix)) return candidate;
        std::string letters;
        for (int k = 0; k < 4; ++k)
            letters += static_cast<char>('A' + rng.nextInt(26));
        candidate = base + "_" + letters;
    }
    return candidate;
}

bool TTerragen::DeleteScript() {
    // When the delete fails, ScriptFile keeps its name, so a later call can try again.
    if (ScriptFile.empty() || !env_.DeleteFile(ScriptFile)) return false;
    ScriptFile.clear();
    return true;
}

bool TTerragen::DeleteWorld() {
    if (WorldFile.empty() || !env_.DeleteFile(WorldFile)) return false;
    WorldFile.clear();
    return true;
}

bool TTerragen::DeleteGeneratedWorld() {
    // A frame rendered from its own file on disk keeps that file.
    if (GeneratedWorld.empty() || WorldFile != GeneratedWorld) return false;
    if (!DeleteWorld()) return false;
    GeneratedWorld.clear();
    return true;
}

void TTerragen::Stop() {
    Enabled = false;
    RenamePending = false;
}

void TTerragen::Cancel() {
    // Read before Stop clears both flags.
    const bool rendering = Enabled || RenamePending;
    Stop();
    if (Process) {
        env_.StopProgram(Process);
        Process = 0;
    }
    if (!rendering) return;
    // Our files go only once Terragen can no longer read or write them.
    DeleteGeneratedWorld();
    // Only a generated script (SingleFrame) is deleted, never the user's own.
    if (SingleFrame) DeleteScript();
    if (!OutputFile.empty()) env_.DeleteFile(OutputFile);
}

void TTerragen::PrepareWorld(tTagTree* world, bool keepSettings) {
    // The open world itself is not changed: the settings go into a clone, which becomes WorldCopy
    // once it is written.
    std::unique_ptr<tTagTree> copy = world->Clone(true);
    if (!keepSettings) {
        // SetupRenderer's -1000 means keep the world's value, so the sizes apply only above 0 and
        // the details only from -999 up. The blended detail is set only in worlds that already
        // have that leaf.
        if (ImageWidth > 0) SetNumber(copy.get(), "WLDG.IMWI", 0, ImageWidth);
        if (ImageHeight > 0) SetNumber(copy.get(), "WLDG.IMHI", 0, ImageHeight);
        if (Detail >= -999) SetNumber(copy.get(), "WLDG.LDET", 0, Detail);
        if (BlendedDetail >= -999 && copy->Find("WLDG.BLDT", true))
            SetNumber(copy.get(), "WLDG.BLDT", 0, BlendedDetail);
        // An override marked OnlyIfPresent is skipped in a world that lacks its leaf.
        for (const WorldOverride& o : Overrides) {
            if (o.OnlyIfPresent && !copy->Find(o.Path, true)) continue;
            SetNumber(copy.get(), o.Path, o.Index, o.Value);
        }
    }
    const std::string dir = Folder.empty() ? env_.CurrentDir() : Folder;
    // An empty WorldFile means the copy gets its own name, BaseName.tgw in the folder; a name
    // given by the caller is overwritten with the copy.
    const bool named = WorldFile.empty();
    if (named) WorldFile = inDir(dir, BaseName + ".tgw");
    GeneratedWorld.clear();
    tTagFile f;
    f.Header = kWorldHeader;
    f.Kind = kWorld;
    f.Root = std::move(copy);
    common::Bytes image = f.Image();
    std::string err;
    // A failed write throws before GeneratedWorld is set, so the failed file is never taken for a
    // generated one.
    if (!env_.WriteFile(WorldFile, std::string(image.begin(), image.end()), &err)) throw Error(err);
    WorldCopy = std::move(f.Root);
    if (named) GeneratedWorld = WorldFile;
    // With UniqueNames, an existing script keeps its file and the new one gets a random suffix;
    // without it, the same BaseName.tgs is reused.
    if (UniqueNames)
        ScriptFile = UniqueBaseName(inDir(dir, BaseName), ".tgs") + ".tgs";
    else
        ScriptFile = inDir(dir, BaseName + ".tgs");
    StartRender(keepSettings);
}

void TTerragen::StartRender(bool noScript) {
    RenamePending = false;
    // Checked before any script is written or any program is started.
    if (!endsWith(WorldFile, ".tgw")) throw Error("Can't render non-worldfiles.");
    std::string frameText, script;
    // Without a script, Terragen only opens the world: Enabled stays false, so Poll never waits
    // for a picture.
    if (noScript) {
        LastParameters = BuildParameters(false, false, WorldFile, TerrainFile, "", "");
        LastArguments = BuildArguments(false, false, WorldFile, TerrainFile, "", "");
    } else {
        SingleFrame = false;
        if (!ScriptFilePath.empty()) {
            script = ScriptFilePath;
            // With the user's own script, its initanim base and FrameNum name the bitmap to wait
            // for. Example: the base "pic" and frame 12 give "pic0012.bmp".
            std::string base = unquote(ReadScriptBase(ScriptFilePath));
            OutputFile = base + frame4(FrameNum) + ".bmp";
        } else {
            // The base is the world copy's path less ".tgw", made unique against an existing
            // "0001.bmp" picture, so an older picture is not taken for the new one.
            std::string base = UniqueBaseName(WorldFile.substr(0, WorldFile.size() - 4), "0001.bmp");
            WriteScript(base, 1);
            if (TerragenCall(TerragenPath(), {}, env_.FindProgram("wine")).ThroughWine) {
                // Terragen under Wine writes its picture where the script's
                // Windows path says; the bitmap still appears under `base`.
                std::string out = OutputFile;
                // The script is rewritten with the Windows form of the base, and OutputFile is
                // restored to the POSIX path that Poll checks.
                WriteScript(WinePath(base), 1);
                OutputFile = out;
            }
            script = ScriptFile;
            FrameNum = 1;
            SingleFrame = true;
        }
        frameText = common::formatInt(FrameNum);
        LastParameters = BuildParameters(HideTerragen, true, WorldFile, TerrainFile, script, frameText);
        LastArguments = BuildArguments(HideTerragen, true, WorldFile, TerrainFile, script, frameText);
        // A picture left from an earlier render is deleted, so Poll does not take it for the new
        // one.
        if (env_.FileExists(OutputFile)) env_.DeleteFile(OutputFile);
        Enabled = true;
    }
    LastCall = TerragenCall(TerragenPath(), LastArguments, env_.FindProgram("wine"));
    Process = 0;
    // A failed start leaves Process at 0, and the user is told only when a prompter exists.
    if (env_.StartProgram(LastCall.Program, LastCall.Args)) {
        Process = env_.LastChild;
        RenderStart = env_.Now();
    } else if (prompter_)
        prompter_->message("Error", "Couldn't execute Terragen", common::Icon::Warning);
}

void TTerragen::Poll() {
    // Ended children are reaped on every poll, whether or not a render is going.
    env_.ReapChildren();
    if (!Enabled) return;
    // The second step of a one-frame render: the poll after the bitmap appeared drops the frame
    // number from its name, e.g. "/w/a0001.bmp" becomes "/w/a.bmp", and reports the new name.
    if (RenamePending) {
        try {
            if (!endsWith(OutputFile, "0001.bmp")) {
                // In inconsistent state renaming file; aborting.
                Enabled = false;
                RenamePending = false;
                return;
            }
            std::string renamed = OutputFile.substr(0, OutputFile.size() - 8) + ".bmp";
            env_.RenameFile(OutputFile, renamed);
            RenamePending = false;
            Enabled = false;
            if (options_.DeleteScripts) DeleteScript();
            if (options_.DeleteWorlds) DeleteGeneratedWorld();
            OutputFile = renamed;
            if (OnRendered) OnRendered(*this, renamed);
        } catch (const std::exception&) {
        }
        return;
    }
    // The render counts as over once the bitmap exists; the script and the world copy are deleted
    // at once when the options say so.
    if (!OutputFile.empty() && env_.FileExists(OutputFile)) {
        RenderStop = env_.Now();
        if (options_.DeleteScripts) DeleteScript();
        if (options_.DeleteWorlds) DeleteGeneratedWorld();
        // A one-frame picture is renamed on the next poll; any other picture is reported now under
        // its own name.
        if (SingleFrame) {
            RenamePending = true;
        } else {
            Enabled = false;
            if (OnRendered) OnRendered(*this, OutputFile);
        }
    }
}

// ---------------------------------------------------------------- main window helpers

std::string ElapsedText(double seconds, double loadTime) {
    // Terragen may still be loading: the time counted does not go below 0.
    return common::formatFixed(std::max(0.0, seconds - loadTime), 1) + " s.";
}

std::string TerrainFor(tTagTree* world, const std::string& selectedTerrain) {
    if (tTagLeaf* ter = world->FindLeaf("WLDG._TER", true)) {
        // The path ends at a zero byte; a batch script leaves a blank after it.
        std::string d = ter->GetData();
        // Example: "C:\t\hills.ter" followed by a zero byte and a blank gives "C:\t\hills.ter";
        // characters up to and including the blank are trimmed from the end.
        d = d.substr(0, d.find('\0'));
        while (!d.empty() && static_cast<unsigned char>(d.back()) <= ' ')
            d.pop_back();
        // A world that names no terrain ("(none)", or nothing) renders the selected one.
        if (!d.empty() && d != "(none)") return d;
    }
    return selectedTerrain;
}

void SetupRenderer(TTerragen* r, tTagTree* world, int type, const RenderSettings& s,
                   const WtOptions& options) {
    WT_ASSERT(r != nullptr && world != nullptr, "Nil argument to SetupRenderer");
    r->World = world;
    r->HideTerragen = s.HideTerragen;
    r->UniqueNames = true;
    if (s.Override) {
        // The detail positions 0 to 5 give 32, 16, 8, 4, 2 and 1; a position outside that range is
        // clamped, so 9 gives 1.
        static const int details[6] = {32, 16, 8, 4, 2, 1};
        r->ImageWidth = s.Width;
        r->ImageHeight = s.Height;
        r->BlendedDetail = s.ExtraBlendedDetail ? 1 : 0;
        r->Detail = details[std::clamp(s.DetailPosition, 0, 5)];
    } else {
        // -1000 marks each value as one PrepareWorld leaves unchanged.
        r->ImageWidth = r->ImageHeight = r->BlendedDetail = r->Detail = -1000;
    }
    r->Overrides.clear();
    // The type picks the image, terrain or cloudscape overrides, clamped to 0..2.
    const RenderOverride& o = options.Overrides[static_cast<std::size_t>(std::clamp(type, 0, 2))];
    if (o.On) {
        r->Overrides.push_back({"WLDG.ATAC", 0, o.AA, false});
        r->Overrides.push_back({"WLDG.CLAC", 0, o.CS, false});
    }
    if (o.NoWater) r->Overrides.push_back({"WATR.LEVL", 0, -9999, false});
    if (o.SimpleWater) {
        r->Overrides.push_back({"WATR.MAXR", 0, 0, false});
        r->Overrides.push_back({"WATR.MINR", 0, 0, false});
        r->Overrides.push_back({"WATR.TRNS", 0, 0, true});
    }
    r->CloudX = r->CloudY = 0;
    // The cloud offsets need both values; a shorter list leaves the clouds at 0,0.
    if (tSinglesLeaf* offs = world->FindSingles("ATLI.CLDL.OFFS", true)) {
        auto v = offs->GetSingles();
        if (v.size() >= 2) {
            r->CloudX = v[0];
            r->CloudY = v[1];
        }
    }
    r->TerrainFile = TerrainFor(world, s.SelectedTerrainPath);
}

void PrepareTopView(tTagTree* clone, int rows, const RenderSettings& s, bool cloudscape) {
    std::string zero(4, '\0');
    // A missing WLDG.ORTS or WLDG.ORTF leaf is created from four zero bytes as singles before its
    // value is set.
    if (!clone->Find("WLDG.ORTS", true)) clone->SetOrCreate("WLDG.ORTS", zero, LeafClass::Singles, true);
    SetNumber(clone, "WLDG.ORTS", 0, s.UseTerrainSize ? rows : s.LandscapeSize);
    if (!clone->Find("WLDG.ORTF", true)) clone->SetOrCreate("WLDG.ORTF", zero, LeafClass::Singles, true);
    SetNumber(clone, "WLDG.ORTF", 0, 1);
    // The camera and the target stand over the grid's centre: 257 rows give 128.5 for each of the
    // four.
    for (const char* p : {"WLDG.CAMX", "WLDG.CAMY", "WLDG.TARX", "WLDG.TARY"})
        SetNumber(clone, p, 0, rows / 2.0);
    // A terrain view looks from height 100 down to 0, and a cloudscape view looks from 0 up to
    // 100.
    const double camz = cloudscape ? 0 : 100, tarz = cloudscape ? 100 : 0;
    SetNumber(clone, "WLDG.CAMZ", 0, camz);
    SetNumber(clone, "WLDG.TARZ", 0, tarz);
    SetNumber(clone, "WLDG.CAZZ", 0, camz);
    SetNumber(clone, "WLDG.TAZZ", 0, tarz);
    if (cloudscape) {
        SetNumber(clone, "WLDG.RLAN", 0, 0);
        SetNumber(clone, "WLDG.RSKY", 0, 1);
    }
}

std::string GeneratedFilesFolder(const std::string& worldPath, const std::string& userFolder) {
    // A world in a folder keeps its generated files there. Otherwise they go to the user's folder,
    // or else to "worldtuner" under XDG_DATA_HOME (only when absolute), ~/.local/share or the
    // temporary folder, which is created if needed with errors ignored.
    if (!worldPath.empty()) {
        std::filesystem::path parent = std::filesystem::path(worldPath).parent_path();
        if (!parent.empty()) return parent.string();
    }
    if (!userFolder.empty()) return userFolder;
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = common::joinPath(home, ".local/share");
    else
        base = std::filesystem::temp_directory_path().string();
    std::string dir = common::joinPath(base, "worldtuner");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

void RenderTopView(TTerragen* r, tTagTree* world, int rows, const RenderSettings& settings,
                   const WtOptions& options, bool cloudscape) {
    // The render works on a clone, so the top-view camera never reaches the open world.
    std::unique_ptr<tTagTree> clone = world->Clone(true);
    PrepareTopView(clone.get(), rows, settings, cloudscape);
    SetupRenderer(r, clone.get(), cloudscape ? kRenderCloudscape : kRenderTerrain, settings, options);
    // A top view shows the terrain the user selected, whatever the world names.
    if (!settings.SelectedTerrainPath.empty()) r->TerrainFile = settings.SelectedTerrainPath;
    // Top views are square, at the chosen width.
    r->ImageHeight = r->ImageWidth;
    r->PrepareWorld(clone.get(), false);
    // The clone is destroyed on return, so the renderer must not keep pointing at it.
    r->World = nullptr;
}

void LoadInTerragen(TTerragen* r, tTagTree* world, const std::string& worldFileName, common::Answer answer,
                    const std::string& selectedTerrain) {
    // Yes loads the world's own file, which PrepareWorld overwrites with the world's current
    // content; No writes a generated copy; any other answer does nothing.
    if (answer == common::Answer::Yes)
        r->WorldFile = worldFileName;
    else if (answer == common::Answer::No)
        r->WorldFile.clear(); // PrepareWorld names "_wt.tgw" beside the world
    else
        return;
    // The renderer's previous folder is the fallback for a world without a folder.
    r->Folder = GeneratedFilesFolder(worldFileName, r->Folder);
    r->TerrainFile = selectedTerrain;
    // With keepSettings set, no render settings are applied and Terragen only opens the world.
    r->PrepareWorld(world, true);
}

} // namespace worldtuner
