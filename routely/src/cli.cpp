/*
 * Runs the program without its window. isCommandLineMode decides from the arguments whether to do
 * so, and runCommandLine parses the options and checks that they ask for exactly one job. It then
 * loads the settings, the terrain and the path file, and prints statistics or a frame count or
 * writes a Terragen script, a POV-Ray scene or a POV-Ray animation. CliPrompter answers the
 * questions that loading a path file raises from the options instead of dialogs. povAnimationCli
 * can also render the animation through the job farm. While it renders, SIGINT and SIGTERM only
 * set a stop flag that the run polls, and afterwards the frames on disk are checked.
 */
#include "routely/cli.h"

#include "common/fileio.h"
#include "common/jobs.h"
#include "common/numtext.h"
#include "routely/numtext.h"
#include "routely/povanim.h"
#include "routely/povexport.h"
#include "routely/routely.h"

#include <atomic>
#include <csignal>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace routely {

namespace {

// Printed for --help and after every usage error that reports a wrong set of options.
const char* kHelp =
    "Usage:\n"
    "  routely                                   open the window\n"
    "  routely --terrain T.ter --path P.cpf --script OUT.tgs --base BASE\n"
    "                                            write the Terragen script; BASE is the folder and\n"
    "                                            base name of the rendered pictures\n"
    "  routely --terrain T.ter --path P.cpf --count\n"
    "                                            print the frame count of the flight\n"
    "  routely --terrain T.ter --path P.cpf --pov DIR [--smooth]\n"
    "                                            write RouteTerrain.tga and RoutePOV.pov into DIR\n"
    "  routely --terrain T.ter --path P.cpf --pov-animation DIR [--size WxH] [--frames A-B] [--smooth]\n"
    "          [--render [--farm local[:N]|slurm[:PARTITION]] [--chunk N] [--povray PROGRAM]]\n"
    "                                            write the flight as a POV-Ray animation into DIR\n"
    "                                            (RouteFlight.pov, .dat, .ini, RouteTerrain.tga); with\n"
    "                                            --render, render its frames into DIR/frames with\n"
    "                                            POV-Ray on this computer (N at once; all processors\n"
    "                                            without N) or as a job array on a Slurm cluster, whose\n"
    "                                            nodes must see DIR at the same path\n"
    "  routely --terrain T.ter --stats           print the terrain statistics\n"
    "Options:\n"
    "  --yes          answer Yes to the questions a path file raises (version, conflicts)\n"
    "  --frames N     the frame count of a path with a single camera point; with\n"
    "                 --pov-animation the frames to write and render, A-B or A\n"
    "  --size WxH     the picture size of the animation (320x240)\n"
    "  --chunk N      on Slurm, N frames one after the other in each array task\n"
    "                 (default: one array task per processor, each taking the next\n"
    "                 frame not yet taken)\n"
    "  --smooth       smooth the exported height field\n"
    "  --help         this text\n"
    "Settings are read from routely.cfg beside the program, else from the user's config folder.\n";

// Answers the questions of a file from the options and prints the messages:
// information on standard output, everything else on standard error.
class CliPrompter : public common::ConsolePrompter {
  public:
    // Information messages go to out, so that output such as a frame count can be piped while
    // questions and warnings stay on standard error.
    CliPrompter(std::ostream& out, std::ostream& err) : ConsolePrompter(out, err) { informationToOut = true; }
    bool yes = false;
    bool smooth = false;
    // Text of --frames, used to answer the path file's frame-count input; runCommandLine clears it
    // when --frames is a range for --pov-animation.
    std::optional<std::string> frames;

    common::Answer ask(const std::string& title, const std::string& text, common::Buttons buttons,
                       common::Icon) override {
        // The smoothing question is answered from --smooth and, unlike other questions, is not
        // echoed.
        if (title == "Smooth") return smooth ? common::Answer::Yes : common::Answer::No;
        // Without --yes a Yes/No/Cancel question gets Cancel and any other question gets No.
        const common::Answer a =
            yes ? common::Answer::Yes
                : (buttons == common::Buttons::YesNoCancel ? common::Answer::Cancel : common::Answer::No);
        err_ << title << ": " << plain(text) << " -> " << (a == common::Answer::Yes ? "Yes" : "No")
             << (yes ? "" : " (give --yes to answer Yes)") << "\n";
        return a;
    }
    std::optional<std::string> input(const std::string& title, const std::string& prompt,
                                     const std::string&) override {
        // Only the frame-count input is ever answered, and only when --frames was given; every
        // other input is cancelled.
        if (title == "Frame Count" && frames) return frames;
        err_ << title << ": " << plain(prompt) << " -> cancelled"
             << (title == "Frame Count" ? " (give --frames N)" : "") << "\n";
        return std::nullopt;
    }
};

// Set by the signal handler and read by the render run through RunOptions::progress.stop.
std::atomic<bool> gStop{false};

// C linkage because it is installed as a sigaction handler.
extern "C" void stopOnSignal(int) {
    gStop = true;
}

// Returns 0 when everything asked for succeeded and 1 otherwise, after printing the reason to err.
int povAnimationCli(Routely& r, const std::string& dir, const PovAnimationSettings& s, bool render,
                    const common::jobs::Farm& farm, int chunk, const std::string& povray, std::ostream& out,
                    std::ostream& err) {
    PovAnimation a;
    std::string why;
    // Fills a with the frame range, the picture size and the total frame count that the messages
    // below use.
    if (!writePovAnimation(r, dir, s, a, &why)) {
        err << "routely: " << why << "\n";
        return 1;
    }
    out << "Wrote the POV-Ray animation into " << dir
        << ": RouteFlight.pov, RouteFlight.dat, RouteFlight.ini, "
        << "RouteTerrain.tga (" << a.totalFrames << " frames, " << a.width << "x" << a.height << ", frames "
        << a.first << "-" << a.last << ")\n";
    if (!render) return 0;

    // The range is inclusive: frames 1-48 give 48.
    const int total = a.last - a.first + 1;
    out << "Rendering " << total << " frames with " << povray << " on " << common::jobs::farmText(farm)
        << "\n";
    out.flush();
    // Counts only Done and Failed notifications, so the [k/total] counter advances once per
    // finished frame.
    int finished = 0;
    common::jobs::RunOptions o;
    o.workDir = dir;
    o.jobName = "routely-frames";
    // 0 when --chunk is absent, which the help text describes as one array task per processor
    // taking frames as they come.
    o.tasksPerArrayTask = chunk;
    o.progress.stop = &gStop;
    o.note = [&](const std::string& text) {
        out << text << "\n";
        out.flush();
    };
    o.onChange = [&](std::size_t i, const common::jobs::TaskStatus& st) {
        if (st.state != common::jobs::TaskState::Done && st.state != common::jobs::TaskState::Failed) return;
        ++finished;
        // Task index i is frame a.first + i: with frames 5-8, task 2 is frame 7.
        out << "[" << finished << "/" << total << "] frame " << (a.first + static_cast<int>(i)) << " "
            << (st.state == common::jobs::TaskState::Done ? "done" : "FAILED (" + st.message + ")") << "\n";
        out.flush();
    };
    // Cleared before the handlers go in, so a stop from an earlier run cannot cancel this one.
    gStop = false;
    // The handlers are installed only around renderPovAnimation and the previous ones are restored
    // afterwards, so Ctrl-C behaves normally outside rendering.
    struct sigaction act = {}, oldInt = {}, oldTerm = {};
    act.sa_handler = stopOnSignal;
    sigemptyset(&act.sa_mask);
    ::sigaction(SIGINT, &act, &oldInt);
    ::sigaction(SIGTERM, &act, &oldTerm);
    const auto result = renderPovAnimation(a, farm, o, povray);
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGTERM, &oldTerm, nullptr);

    if (!result.error.empty()) {
        err << "routely: " << result.error << "\n";
        return 1;
    }
    if (result.cancelled) {
        err << "routely: rendering cancelled; no frame of it is left running or queued\n";
        return 1;
    }
    // Frame files are checked on disk as well, so a frame whose file does not exist keeps the
    // result at 1 even when no task reported failure.
    std::vector<int> missing;
    for (int k = a.first; k <= a.last; ++k)
        if (!common::fileExists(a.frameFile(k))) missing.push_back(k);
    const auto failed = result.failed();
    if (failed.empty() && missing.empty()) {
        out << "All " << total << " frames are in " << common::joinPath(dir, kAnimFramesDir) << "\n";
        return 0;
    }
    err << "routely: " << failed.size() << " of " << total << " frames failed:";
    for (std::size_t i : failed)
        err << " " << (a.first + static_cast<int>(i));
    err << "\n";
    for (std::size_t i : failed) {
        const auto& st = result.tasks[i];
        err << "  frame " << (a.first + static_cast<int>(i)) << ": " << st.message << "; log " << st.log
            << "\n";
        // The last three lines of each failed frame's log are shown under its message.
        const std::string tail = common::jobs::logTail(st.log, 3);
        if (!tail.empty()) err << tail << "\n";
    }
    return 1;
}

} // namespace

// A single argument that does not start with '-' (a file to open, or an empty string) means window
// mode, and so do no arguments; "routely --stats" or two file names mean command-line mode.
bool isCommandLineMode(const std::vector<std::string>& args) {
    if (args.empty()) return false;
    const bool oneFileName = args.size() == 1 && (args[0].empty() || args[0][0] != '-');
    return !oneFileName;
}

// Returns 2 for a usage error, 1 when a file cannot be read or a job fails, and 0 on success.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string terrainPath, pathFile, scriptPath, base, povDir, animDir, sizeText, framesText, farmText,
        povray = "povray", chunkText;
    bool count = false, stats = false, help = false, render = false;
    CliPrompter prompter(out, err);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and advances i past it; an option at the
        // very end is an error.
        auto value = [&](std::string& target) {
            if (i + 1 >= args.size()) {
                err << "routely: " << a << " needs a value\n";
                return false;
            }
            target = args[++i];
            return true;
        };
        bool ok = true;
        if (a == "--terrain")
            ok = value(terrainPath);
        else if (a == "--path")
            ok = value(pathFile);
        else if (a == "--script")
            ok = value(scriptPath);
        else if (a == "--base")
            ok = value(base);
        else if (a == "--pov")
            ok = value(povDir);
        else if (a == "--pov-animation")
            ok = value(animDir);
        else if (a == "--size")
            ok = value(sizeText);
        else if (a == "--farm")
            ok = value(farmText);
        else if (a == "--povray")
            ok = value(povray);
        else if (a == "--chunk")
            ok = value(chunkText);
        else if (a == "--render")
            render = true;
        else if (a == "--frames") {
            ok = value(framesText);
            // Kept for the path file's frame-count question until the --pov-animation checks below
            // decide what --frames means.
            prompter.frames = framesText;
        } else if (a == "--count")
            count = true;
        else if (a == "--stats")
            stats = true;
        else if (a == "--smooth")
            prompter.smooth = true;
        else if (a == "--yes")
            prompter.yes = true;
        else if (a == "--help" || a == "-h")
            help = true;
        else {
            // Parsing stops at the first unknown argument, before any other check.
            err << "routely: unknown argument \"" << a << "\"\n" << kHelp;
            return 2;
        }
        if (!ok) return 2;
    }
    // --help is honoured only after all arguments parsed, and it then skips every other check.
    if (help) {
        out << kHelp;
        return 0;
    }
    // Counts the jobs asked for: --pov D --count gives 2 and is rejected just like giving no job.
    const int jobs = (scriptPath.empty() ? 0 : 1) + (count ? 1 : 0) + (povDir.empty() ? 0 : 1) +
                     (stats ? 1 : 0) + (animDir.empty() ? 0 : 1);
    if (jobs != 1 || terrainPath.empty()) {
        err << "routely: give --terrain and exactly one of --script, --count, --pov, --pov-animation or "
               "--stats\n"
            << kHelp;
        return 2;
    }
    // --frames is not listed because without --pov-animation it is the frame count of a
    // single-point path.
    if (animDir.empty() && (render || !sizeText.empty() || !farmText.empty())) {
        err << "routely: --render, --size and --farm go with --pov-animation\n";
        return 2;
    }
    if ((!farmText.empty() || !chunkText.empty()) && !render) {
        err << "routely: --farm and --chunk go with --render\n";
        return 2;
    }
    int chunk = 0;
    if (!chunkText.empty()) {
        const auto n = common::parseStrictInt(chunkText);
        // Accepts only a whole number from 1 to 10000; parseStrictInt decides what counts as a
        // number.
        if (!n || *n < 1 || *n > 10000) {
            err << "routely: --chunk \"" << chunkText << "\" is not a number of frames from 1 to 10000\n";
            return 2;
        }
        chunk = static_cast<int>(*n);
    }
    PovAnimationSettings anim;
    common::jobs::Farm farm;
    if (!animDir.empty()) {
        if (!sizeText.empty() && !parseSize(sizeText, anim.width, anim.height)) {
            err << "routely: --size \"" << sizeText << "\" is not a picture size such as 320x240\n";
            return 2;
        }
        if (!framesText.empty()) {
            if (!parseFrameRange(framesText, anim.first, anim.last)) {
                err << "routely: --frames \"" << framesText << "\" is not a frame range such as 1-48\n";
                return 2;
            }
            // With --pov-animation, --frames is a range to write, not a frame count, so the path
            // file's frame-count question is then cancelled.
            prompter.frames.reset();
        }
        std::string why;
        // Without --farm this is "local", which the help text says uses all processors.
        const auto f = common::jobs::parseFarm(farmText.empty() ? "local" : farmText, &why);
        if (!f) {
            err << "routely: --farm " << why << "\n";
            return 2;
        }
        farm = *f;
        anim.smooth = prompter.smooth;
    }
    if (!scriptPath.empty() && base.empty()) {
        err << "routely: --script needs --base (the folder and base name of the pictures)\n";
        return 2;
    }
    // Only --stats works from the terrain alone; every other job needs the path.
    if (!stats && pathFile.empty()) {
        err << "routely: --path is needed\n";
        return 2;
    }

    Routely r(prompter);
    // Settings are loaded before the terrain and the path, so both are read under the user's
    // options.
    SetOptions(optionsFilePath(), r.options, prompter);
    if (!r.loadTerrain(terrainPath)) {
        err << "routely: cannot read the terrain \"" << terrainPath << "\"\n";
        return 1;
    }
    if (stats) {
        std::string text = statisticsText(r.terrain);
        std::string plain;
        // Carriage returns are dropped so the console gets plain newlines.
        for (char c : text)
            if (c != '\r') plain += c;
        out << plain << "\n";
        return 0;
    }
    if (!r.loadCpf(pathFile)) {
        err << "routely: the path file \"" << pathFile << "\" was not loaded\n";
        return 1;
    }
    if (count) {
        const int n = r.RenderAnimation(RenderMode::Count, 0);
        // A negative count means no frame count was produced, and nothing is printed.
        if (n < 0) return 1;
        std::string text = r.frameCountText(n), plain;
        for (char c : text)
            if (c != '\r') plain += c;
        out << plain << "\n";
        return 0;
    }
    // ".tgs" is added when the script name has no extension.
    if (!scriptPath.empty()) return r.saveScript(addDefaultExtension(scriptPath, ".tgs"), base) ? 0 : 1;
    if (!animDir.empty()) return povAnimationCli(r, animDir, anim, render, farm, chunk, povray, out, err);
    // Only --pov is left at this point.
    if (!writePovScene(r, povDir)) return 1;
    out << "Wrote " << povDir << "/RouteTerrain.tga and " << povDir << "/RoutePOV.pov\n";
    return 0;
}

} // namespace routely
