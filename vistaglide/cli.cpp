// Vistaglide without its windows: writes a project's Terragen script or
// prints its animation length.
#include "cli.h"
#include "common/numtext.h"
#include "common/prompter.h"
#include "io/projectfile.h"
#include "io/script.h"
#include "model/timing.h"
#include "workers/workers.h"
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <tuple>
#include <unistd.h>

namespace vistaglide {

namespace {

const char* kUsage = "Usage:\n"
                     "  vistaglide [PROJECT.tap]\n"
                     "      open the windows, with the project when one is given\n"
                     "  vistaglide --script OUT.tgs --output BASE [--force] [--max-frames N] PROJECT.tap\n"
                     "      write the project's Terragen animation script; BASE is the name Terragen\n"
                     "      gives the rendered bitmaps (without the frame number and .bmp). Without\n"
                     "      --script or --output the locations stored in the project are used.\n"
                     "      An existing script is replaced only with --force.\n"
                     "      --max-frames N stops a script that needs more than N frames (default\n"
                     "      1,000,000; 0: no limit) and removes its partial file.\n"
                     "  vistaglide --length PROJECT.tap\n"
                     "      print the animation length of the project's camera path\n"
                     "  vistaglide --help\n"
                     "      this text\n"
                     "The project's terrain is imported as when it is opened in the window.\n"
                     "Exit status: 0 done, 1 refused or failed, 2 wrong arguments.\n";

// Set by SIGINT and SIGTERM once runCommandLine installs onSignal, and read by the workers through
// the stop pointer of each Progress made here; it is never reset.
std::atomic<bool> g_stop{false};
void onSignal(int) {
    g_stop.store(true);
}

// Messages go to stderr; the overwrite question is answered by --force.
class CliPrompter : public common::ConsolePrompter {
  public:
    CliPrompter(bool force, std::ostream& out, std::ostream& err)
        : ConsolePrompter(out, err, "vistaglide"), force_(force) {}
    // With --force every question is answered Yes without output; otherwise the question is
    // written to stderr and No is returned, so the caller sees a refusal.
    common::Answer ask(const std::string& title, const std::string& text, common::Buttons,
                       common::Icon) override {
        if (force_) return common::Answer::Yes;
        err_ << head(title) << plain(text) << " No (use --force to overwrite)\n";
        return common::Answer::No;
    }

  private:
    bool force_;
};

// Shows progress on stderr once a job has run for more than a second, and
// then only when the value changes: on a terminal by rewriting one line,
// elsewhere one line per value.
class StderrProgress {
  public:
    // On a terminal when err is this process's standard error and that is one.
    StderrProgress(std::ostream& err, std::string what)
        : err_(err), what_(std::move(what)), start_(std::chrono::steady_clock::now()),
          terminal_(&err == &err_ && isatty(2) != 0) {}
    // Ends the output with the final value. On a terminal the line is rewritten and closed;
    // elsewhere a line is added only when the last value was not printed yet. Nothing is written
    // when no value was shown, e.g. a job that reached 100 within its first second.
    ~StderrProgress() {
        if (!shown_) return;
        if (!terminal_) {
            if (last_ != printed_) err_ << what_ << " " << common::formatInt(last_) << "%\n";
        } else {
            err_ << "\r" << what_ << " " << common::formatInt(last_) << "%\n";
        }
    }
    // The report callback holds this object's address, so the Progress must be used only while the
    // StderrProgress lives; each caller keeps both within one block.
    common::Progress progress() {
        common::Progress p;
        p.report = [this](int v) { report(v); };
        p.stop = &g_stop;
        return p;
    }

  private:
    // Every value is kept in last_ for the destructor, even when it is not printed.
    void report(int v) {
        last_ = v;
        const auto now = std::chrono::steady_clock::now();
        // Example: reports 0, 5, 5, 7 arriving after 1.2 seconds print 0, 5 and 7 once each; any
        // report within the first second prints nothing.
        if (v == printed_ || now - start_ < std::chrono::seconds(1)) return;
        if (terminal_)
            err_ << "\r" << what_ << " " << common::formatInt(v) << "%" << std::flush;
        else
            err_ << what_ << " " << common::formatInt(v) << "%\n";
        shown_ = true;
        printed_ = v;
    }
    std::ostream& err_;
    std::string what_;
    std::chrono::steady_clock::time_point start_;
    bool terminal_;
    bool shown_ = false;
    // printed_ starts at -1, below any percentage, so the first report after one second always
    // prints.
    int last_ = 0, printed_ = -1;
};

int usageError(std::ostream& err, const std::string& text) {
    err << "vistaglide: " << text << "\n" << kUsage;
    return 2;
}

bool loadProject(Project& pr, const std::string& file, CliPrompter& prompter, std::ostream& err) {
    StderrProgress show(err, "Importing terrain...");
    // The map picture is for the windows only.
    LoadResult r = LoadProject(pr, file, &prompter, show.progress(), false);
    // ok is already true once the project itself is read; a missing or failed terrain is only told
    // through the prompter, and the run goes on.
    if (!r.ok) {
        err << "vistaglide: " << r.error << "\n";
        return false;
    }
    return true;
}

} // namespace

bool isCommandLineMode(const std::vector<std::string>& args) {
    // No arguments, or the project alone, open the windows; everything else
    // (options, and mistakes, which are told here) is the command line's.
    if (args.empty()) return false;
    // Examples: {"a.tap"} and {"-"} give false, so a lone dash is a project name; {"--length"},
    // {"-x"} and {"a.tap", "b.tap"} give true.
    return args.size() > 1 || (args[0].size() > 1 && args[0][0] == '-' && args[0] != "-");
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string script, output, project;
    bool haveScript = false, haveOutput = false, length = false, force = false, scriptMode = false;
    std::int32_t maxFrames = kDefaultMaxFrames;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else if (a == "--script" || a == "--output") {
            // The value is the next argument whatever it looks like, so --script --force takes
            // --force as the file name; a repeated option keeps its last value.
            if (i + 1 >= args.size()) return usageError(err, a + " needs a value");
            (a == "--script" ? script : output) = args[++i];
            (a == "--script" ? haveScript : haveOutput) = true;
            scriptMode = true;
        } else if (a == "--max-frames") {
            if (i + 1 >= args.size()) return usageError(err, a + " needs a value");
            const auto n = common::parseStrictInt(args[++i]);
            // A missing or non-numeric value, a negative one or one above kMaxFrameCount is a
            // usage error with exit status 2.
            if (!n || *n < 0 || *n > kMaxFrameCount)
                return usageError(err, "--max-frames takes a whole number from 0 to " +
                                           common::formatInt(kMaxFrameCount));
            maxFrames = static_cast<std::int32_t>(*n);
            scriptMode = true;
        } else if (a == "--force") {
            force = true;
        } else if (a == "--length") {
            length = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return usageError(err, "unknown option " + a);
        } else if (project.empty()) {
            project = a;
        } else {
            return usageError(err, "more than one project file given");
        }
    }
    if (!length && !scriptMode && !force) {
        // Only a build without the windows comes here with a project alone.
        err << "vistaglide: built without its windows; use --script or --length to work on a project "
               "from the command line\n";
        return 1;
    }
    if (project.empty()) return usageError(err, "no project file given");
    if (length && scriptMode)
        return usageError(err, "--length cannot be combined with --script, --output or --max-frames");
    // --force with --length, or --force alone with a project, is refused here.
    if (force && !scriptMode) return usageError(err, "--force goes with --script");
    // The handlers are installed only after the arguments are accepted.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    CliPrompter prompter(force, out, err);
    Project pr;
    if (!loadProject(pr, project, prompter, err)) return 1;

    if (length) {
        // A length needs at least two camera control points; with fewer the worker is not run and
        // the exit status is 1.
        if (pr.PointCount(kCameraPath) < 2) {
            err << "vistaglide: Not enough control points to calculate length\n";
            return 1;
        }
        TCalcPathLength worker(pr);
        {
            StderrProgress show(err, "Calculating path length...");
            worker.run(show.progress());
        }
        if (worker.stopped()) {
            err << "vistaglide: stopped\n";
            return 1;
        }
        const std::string msg = AnimationLengthMessage(pr);
        // An empty message means the path spans less than one frame; this is told on stderr but
        // still exits 0.
        if (msg.empty())
            err << "vistaglide: the camera path is shorter than one frame (0 frames)\n";
        else
            out << msg << "\n";
        return 0;
    }

    // Places given here are taken from the working folder; those stored in
    // the project from the project's folder.
    std::string error;
    // Each tuple holds a pointer to script or output, so the resolved place is written back for
    // the checks and the worker below; the first failure, script before bitmap, exits 1.
    for (auto [given, text, stored, what] : {std::tuple{haveScript, &script, pr.ScriptLocation, "script"},
                                             std::tuple{haveOutput, &output, pr.BitmapLocation, "bitmap"}}) {
        const auto local =
            LocalLocation(given ? *text : stored, given ? std::string() : project, what, &error);
        if (!local) {
            err << "vistaglide: " << error << "\n";
            return 1;
        }
        *text = *local;
    }
    // Any question asked here is answered by the prompter per --force; a false result exits 1 with
    // no message of its own.
    if (!ScriptContinueChecks(pr, script, output, prompter)) return 1;
    FrameLimit limit;
    limit.maxFrames = maxFrames;
    TCreateScript worker(pr, script, output, limit);
    {
        StderrProgress show(err, "Creating script file...");
        worker.run(show.progress());
    }
    const ScriptResult& r = worker.result();
    // Checked before ok and stopped; the message gives the last frame written, the removed script
    // and how to raise the limit.
    if (r.limitReached) {
        err << "vistaglide: the camera path needs more than " << common::formatInt(maxFrames) << " frames ("
            << FrameLimitCause(pr.FrameRate) << "); stopped after frame " << common::formatInt(r.lastFrame)
            << " and removed the partial script " << script
            << ". Use --max-frames N to allow more frames (0: no limit).\n";
        return 1;
    }
    if (!r.ok) {
        err << "vistaglide: " << r.error << "\n";
        return 1;
    }
    // A stop by Ctrl+C or SIGTERM keeps the frames written so far, yet still exits 1.
    if (r.stopped) {
        err << "vistaglide: stopped; the frames up to " << common::formatInt(r.lastFrame)
            << " were written to " << script << "\n";
        return 1;
    }
    // Frames count from 0, so a run ending at lastFrame 249 wrote 250 frames.
    out << "Wrote script " << script << " (frames 0 to " << common::formatInt(r.lastFrame) << ", bitmaps "
        << output << ")\n";
    return 0;
}

} // namespace vistaglide
