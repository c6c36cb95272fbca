/*
 * Turns a project's camera path into a Terragen animation script and does the checks around it.
 * LocalLocation makes a typed location a path of this computer, and PrepareScriptLocations applies
 * it to both dialog fields. ScriptContinueChecks refuses a script before anything is written,
 * creating the default folder only at its end. WriteScriptFile sends WriteScript's output through
 * a buffered stream onto an AtomicFileWriter. WriteScript walks the path with a FrameWalker and
 * writes one FrameBlock per frame.
 */
#include "io/script.h"
#include "common/fileio.h"
#include "common/numtext.h"
#include "common/prompter.h"
#include "model/splines.h"
#include "model/timing.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace vistaglide {

namespace {
// Every real of the script is written as "%.12f" writes it.
std::string fx(double v) {
    return common::formatFixed(v, 12);
}

// Each byte goes through unsigned char because std::tolower is undefined for negative char values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// "a/b.tgs" gives "a", "b.tgs" gives "." and "/b.tgs" gives "/", so a file in the root keeps its
// folder.
std::string parentDir(const std::string& path) {
    const auto pos = path.find_last_of(common::kPathSeparator);
    if (pos == std::string::npos) return ".";
    if (pos == 0) return "/";
    return path.substr(0, pos);
}
} // namespace

// The folder is made before the directory test because a script in a missing ~/anim would
// otherwise always fail that test. Folders other than the default one are never created.
bool ScriptContinueChecks(const Project& pr, const std::string& scriptPath, const std::string& outputBase,
                          common::Prompter& prompter) {
    const std::string title = "Create Terragen Script";
    if (pr.PointCount(kCameraPath) < 2) {
        prompter.message(title, kMsgNotEnoughForScript, common::Icon::Warning);
        return false;
    }
    if (scriptPath.empty() || outputBase.empty()) {
        prompter.message(title, kMsgSelectLocations, common::Icon::Warning);
        return false;
    }
    // Any answer other than Yes, including a closed box, refuses the script.
    if (common::fileExists(scriptPath)) {
        if (prompter.ask(title, kMsgFileExists, common::Buttons::YesNo, common::Icon::Question) !=
            common::Answer::Yes)
            return false;
    }
    // The default folder is made only now, so that a refused script leaves
    // nothing behind.
    std::string error;
    if (!MakeDefaultFolderFor(scriptPath, &error) || !MakeDefaultFolderFor(outputBase, &error)) {
        prompter.message(title, error, common::Icon::Error);
        return false;
    }
    if (!common::directoryExists(parentDir(scriptPath))) {
        prompter.message(title, kMsgNoScriptDir, common::Icon::Warning);
        return false;
    }
    return true;
}

namespace {
// HOME is tried first, then the password database. When neither gives a non-empty folder, the
// working folder "." stands in.
std::string homeFolder() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return ".";
}

// "c:\\..." or "c:/...", and "\\\\server\\share": names that only Windows knows.
bool isWindowsPath(const std::string& s) {
    // A letter and a colon is enough, so "c:" alone and "c:name" also count as Windows paths.
    if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':') return true;
    return s.size() >= 2 && s[0] == '\\' && s[1] == '\\';
}
} // namespace

std::string DefaultAnimFolder() {
    return common::joinPath(homeFolder(), "anim");
}

// The cases are tried in order: empty text stays empty and is not refused, then Windows paths,
// then "~", then absolute text, then a name relative to the project.
std::optional<std::string> LocalLocation(const std::string& text, const std::string& projectFile,
                                         const std::string& what, std::string* error) {
    if (text.empty()) return std::string();
    if (isWindowsPath(text)) {
        // The old default folder has a home here; the rest of a Windows
        // disk has none.
        const std::string l = lower(text);
        // The prefix "c:\anim\" is eight characters, so "C:\Anim\fly.tgs" leaves "fly.tgs" and
        // becomes ~/anim/fly.tgs. The case is kept, because only the copy `l` is lowered. A name
        // with a further separator is refused like any other Windows path.
        const std::string name = text.size() > 8 ? text.substr(8) : std::string();
        if ((l.rfind("c:\\anim\\", 0) == 0 || l.rfind("c:/anim/", 0) == 0) && !name.empty() &&
            name.find_first_of("\\/") == std::string::npos)
            return common::joinPath(DefaultAnimFolder(), name);
        if (error)
            *error = "The " + what + " location \"" + text +
                     "\" is a Windows path, which this computer does not have. Please choose a location in "
                     "one of your folders.";
        return std::nullopt;
    }
    if (text == "~") return homeFolder();
    if (text.rfind("~/", 0) == 0) return common::joinPath(homeFolder(), text.substr(2));
    // text[0] is safe here because empty text has already returned.
    if (text[0] == common::kPathSeparator || projectFile.empty()) return text;
    const auto slash = projectFile.find_last_of(common::kPathSeparator);
    if (slash == std::string::npos) return text;
    // A project "/p.tap" has its slash at 0 and keeps "/" as its folder. A project "proj/p.tap"
    // joins "proj" with the text.
    return common::joinPath(projectFile.substr(0, slash == 0 ? 1 : slash), text);
}

// The folder test compares text, so `path` must name the folder exactly as DefaultAnimFolder
// spells it. An existing folder gives true without any change.
bool MakeDefaultFolderFor(const std::string& path, std::string* error) {
    const std::string folder = DefaultAnimFolder();
    if (parentDir(path) != folder || common::directoryExists(folder)) return true;
    std::error_code ec;
    // The error_code overload reports failure in `ec` instead of throwing.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        if (error) *error = "Could not make the folder " + folder + ": " + ec.message();
        return false;
    }
    return true;
}

bool PrepareScriptLocations(std::string& script, std::string& output, const std::string& projectFile,
                            common::Prompter& prompter) {
    const std::string title = "Create Terragen Script";
    std::string error;
    auto s = LocalLocation(script, projectFile, "script", &error);
    // The output is checked only when the script was accepted, so `error` holds the first refusal.
    auto o = s ? LocalLocation(output, projectFile, "bitmap", &error) : std::nullopt;
    if (!s || !o) {
        prompter.message(title, error, common::Icon::Warning);
        return false;
    }
    // Both strings change only when both locations were accepted.
    script = *s;
    output = *o;
    return true;
}

// "shots/fly.bmp" gives "shots/fly" and "a.bmp.bmp" gives "a", while "FLY.BMP" gives empty text.
std::string OutputBaseFromBitmapName(const std::string& name) {
    const auto pos = name.find(".bmp");
    return pos == std::string::npos ? std::string() : name.substr(0, pos);
}

// Command parameters take consecutive curve columns from kFirstParamColumn, in command order.
// `col` advances for every command, skipped ones too, so a later command keeps its columns when an
// earlier one is unused.
std::string FrameBlock(const Project& pr, double t) {
    std::string s;
    s.reserve(256);
    s += "campos," + fx(CurveValue(pr, kCameraPath, kColX, t)) + "," +
         fx(CurveValue(pr, kCameraPath, kColY, t)) + "," + fx(CurveValue(pr, kCameraPath, kColZ, t)) + "\r\n";
    const Vec3 target = TargetAt(pr, t);
    s += "tarpos," + fx(target.x) + "," + fx(target.y) + "," + fx(target.z) + "\r\n";
    if (pr.AutoBank) s += "camb," + fx(BankAngle(pr, kCameraPath, t)) + "\r\n";
    int col = kFirstParamColumn;
    for (const auto& c : pr.Commands) {
        const int first = col;
        col += static_cast<int>(c.ParamList.size());
        // With AutoBank the camb line has already been written from the bank angle, so a command
        // of that name in any case is left out.
        if (pr.AutoBank && lower(c.ScriptName) == "camb") continue;
        if (!c.Used) continue;
        s += c.ScriptName;
        for (int j = first; j < col; ++j)
            s += "," + fx(CurveValue(pr, kCameraPath, j, t));
        s += "\r\n";
    }
    return s;
}

std::string FrameLimitCause(double frameRate) {
    // The rate is taken as time per frame, so 0.0001 gives 10000 frames per second and the frame
    // rate message. Zero or a negative rate gives the slow camera message. The 1e15 cap keeps
    // llround in range.
    const double fps = frameRate > 0 ? 1 / frameRate : 0;
    if (fps > 1000)
        return "the frame rate is " + common::formatInt(std::llround(std::min(fps, 1e15))) +
               " frames per second";
    return "the camera is very slow somewhere on its path";
}

std::string FrameLimitQuestion(std::int32_t maxFrames, double frameRate) {
    return "The script needs more than " + common::formatInt(maxFrames) +
           " frames: " + FrameLimitCause(frameRate) + ". Do you wish to continue writing it?";
}

ScriptResult WriteScript(Project& pr, const std::string& outputBase, std::ostream& out,
                         const common::Progress& progress, const FrameLimit& limit) {
    ScriptResult r;
    if (pr.PointCount(kCameraPath) < 2) {
        r.error = kMsgNotEnoughForScript;
        return r;
    }
    BuildCurves(pr);
    const double length = ArcLength(pr, kCameraPath, 0, 0);
    out << "initanim,\"" << outputBase << "\",0\r\n";
    out << ";framenum,0\r\n" << FrameBlock(pr, 0.0) << "frend\r\n";
    FrameWalker walker(pr, pr.FrameRate);
    WalkState s = walker.start(0.0);
    std::uint32_t steps = 0;
    bool asked = false;
    // The callback's false ends the walk. Frame 0 was written above at t = 0, so the walk writes
    // only the frames it finds.
    walker.walk(s, pr.End(kCameraPath), HUGE_VAL,
                [&](double t, bool boundary, std::int32_t f, double walked, double) {
                    if (!boundary) {
                        // A long stretch without frames still answers the stop flag.
                        if ((++steps & 0xFFFFu) != 0 || !progress.stopRequested()) return true;
                        r.stopped = true;
                        return false;
                    }
                    // `asked` lets the limit question come up once. A yes lets every later frame
                    // through, while a no or a missing callback ends the walk before frame `f` is
                    // written.
                    if (limit.maxFrames > 0 && f >= limit.maxFrames && !asked) {
                        asked = true;
                        if (!limit.onLimit || !limit.onLimit(limit.maxFrames)) {
                            r.limitReached = true;
                            return false;
                        }
                    }
                    out << ";framenum," << common::formatInt(f) << "\r\n" << FrameBlock(pr, t) << "frend\r\n";
                    // A path of zero length reports 100 percent at once.
                    const double pct = length > 0 ? 100 * walked / length : 100.0;
                    progress(static_cast<int>(std::clamp(pct, 0.0, 100.0)));
                    // A failed stream ends the walk, and `r.ok` below turns false.
                    if (!out) return false;
                    if (progress.stopRequested()) {
                        r.stopped = true;
                        return false;
                    }
                    return true;
                });
    // At the limit, one is taken off s.f, as that frame was not written.
    r.lastFrame = r.limitReached ? s.f - 1 : s.f;
    out.flush();
    // Only the stream state decides `ok`, so a stopped run stays ok.
    r.ok = static_cast<bool>(out);
    if (!r.ok) r.error = "Could not write the script";
    return r;
}

namespace {

// A stream onto an AtomicFileWriter: the script reaches its name whole, with
// the permissions and link of the file it replaces, or not at all.
class AtomicStreamBuf : public std::streambuf {
  public:
    // The whole 64 KiB array is the put area, and full buffers go to the file through drain.
    explicit AtomicStreamBuf(common::AtomicFileWriter& file) : file_(file) { setp(buf_, buf_ + sizeof buf_); }
    const std::string& error() const { return error_; }

  protected:
    // A full buffer is drained, then `ch` goes first into the empty one. An eof `ch` only drains.
    int_type overflow(int_type ch) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override { return drain() ? 0 : -1; }

  private:
    // After the first write error nothing more reaches the file, but the buffer is still reset and
    // false keeps coming back, so the stream stays bad.
    bool drain() {
        const std::ptrdiff_t n = pptr() - pbase();
        if (n > 0 && error_.empty() &&
            !file_.write(std::string_view(pbase(), static_cast<std::size_t>(n)), &error_))
            return false;
        setp(buf_, buf_ + sizeof buf_);
        return error_.empty();
    }
    common::AtomicFileWriter& file_;
    std::string error_;
    char buf_[1 << 16];
};

} // namespace

// Failures are reported in order: frame limit, then the writer's own error, then the stream error,
// then the commit error.
ScriptResult WriteScriptFile(Project& pr, const std::string& scriptPath, const std::string& outputBase,
                             const common::Progress& progress, const FrameLimit& limit) {
    ScriptResult r;
    common::AtomicFileWriter file;
    std::string err;
    if (!file.open(scriptPath, &err)) {
        r.error = err.empty() ? "Cannot create the script \"" + scriptPath + "\"" : err;
        return r;
    }
    AtomicStreamBuf buf(file);
    std::ostream out(&buf);
    r = WriteScript(pr, outputBase, out, progress, limit);
    // Returning before commit means the partial script never takes the name.
    if (r.limitReached) {
        r.ok = false;
        r.error = "The camera path needs more than " + common::formatInt(limit.maxFrames) + " frames (" +
                  FrameLimitCause(pr.FrameRate) + "); the script \"" + scriptPath +
                  "\" was not written (frames 0 to " + common::formatInt(r.lastFrame) + " were reached)";
        return r;
    }
    // The writer's own errors name the file.
    if (!buf.error().empty()) {
        r.ok = false;
        r.error = buf.error();
        return r;
    }
    if (!r.ok) {
        r.error = (r.error.empty() ? std::string("Could not write the script") : r.error) + " \"" +
                  scriptPath + "\"";
        return r;
    }
    // Only commit puts the text at `scriptPath`, so stopped runs, which are still ok, reach here
    // and are kept.
    if (!file.commit(&err)) {
        r.ok = false;
        r.error = err;
    }
    return r;
}

} // namespace vistaglide
