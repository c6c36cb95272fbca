// Command line of Vistaglide: opens a project in the window, or writes its
// Terragen script or prints its animation length without a window.
#include "common/fileio.h"
#include "common/prompter.h"
#include "io/projectfile.h"
#include "io/script.h"
#include "model/timing.h"
#include "workers/workers.h"
#ifdef VISTAGLIDE_WINDOWS
#include "ui/app.h"
#endif
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>
#include "common/suite_version.h"

using namespace vistaglide;

namespace {

const char* kUsage = "Usage:\n"
                     "  vistaglide [PROJECT.tap]\n"
                     "      open the windows, with the project when one is given\n"
                     "  vistaglide --script OUT.tgs --output BASE [--force] PROJECT.tap\n"
                     "      write the project's Terragen animation script; BASE is the name Terragen\n"
                     "      gives the rendered bitmaps (without the frame number and .bmp). Without\n"
                     "      --script or --output the locations stored in the project are used.\n"
                     "      An existing script is replaced only with --force.\n"
                     "  vistaglide --length PROJECT.tap\n"
                     "      print the animation length of the project's camera path\n"
                     "  vistaglide --help\n"
                     "      this text\n"
                     "The project's terrain is imported as when it is opened in the window.\n"
                     "Exit status: 0 done, 1 refused or failed, 2 wrong arguments.\n";

std::atomic<bool> g_stop{false};
void onSignal(int) {
    g_stop.store(true);
}

// Messages go to stderr; the overwrite question is answered by --force.
class CliPrompter : public common::Prompter {
  public:
    explicit CliPrompter(bool force) : force_(force) {}
    void message(const std::string&, const std::string& text, common::Icon) override {
        std::cerr << "vistaglide: " << text << "\n";
    }
    common::Answer ask(const std::string&, const std::string& text, common::Buttons, common::Icon) override {
        if (force_) return common::Answer::Yes;
        std::cerr << "vistaglide: " << text << " No (use --force to overwrite)\n";
        return common::Answer::No;
    }
    std::optional<std::string> openFile(const common::FileDialog&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const common::FileDialog&) override { return std::nullopt; }
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }

  private:
    bool force_;
};

// Shows progress on stderr once a job has run for more than a second.
class StderrProgress {
  public:
    explicit StderrProgress(std::string what)
        : what_(std::move(what)), start_(std::chrono::steady_clock::now()) {}
    ~StderrProgress() {
        if (shown_) std::cerr << "\r" << what_ << " " << last_ << "%\n";
    }
    common::Progress progress() {
        common::Progress p;
        p.report = [this](int v) { report(v); };
        p.stop = &g_stop;
        return p;
    }

  private:
    void report(int v) {
        last_ = v;
        const auto now = std::chrono::steady_clock::now();
        if (now - start_ < std::chrono::seconds(1)) return;
        if (shown_ && v == printed_ && now - lastPrint_ < std::chrono::seconds(1)) return;
        std::cerr << "\r" << what_ << " " << v << "%" << std::flush;
        shown_ = true;
        printed_ = v;
        lastPrint_ = now;
    }
    std::string what_;
    std::chrono::steady_clock::time_point start_, lastPrint_;
    bool shown_ = false;
    int last_ = 0, printed_ = -1;
};

int usageError(const std::string& text) {
    std::cerr << "vistaglide: " << text << "\n" << kUsage;
    return 2;
}

bool loadProject(Project& pr, const std::string& file, CliPrompter& prompter) {
    StderrProgress show("Importing terrain...");
    LoadResult r = LoadProject(pr, file, &prompter, show.progress());
    if (!r.ok) {
        std::cerr << "vistaglide: " << r.error << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (common::printVersionIfAsked(argc, argv, "vistaglide")) return 0;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string script, output, project;
    bool haveScript = false, haveOutput = false, length = false, force = false, scriptMode = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--script" || a == "--output") {
            if (i + 1 >= args.size()) return usageError(a + " needs a value");
            (a == "--script" ? script : output) = args[++i];
            (a == "--script" ? haveScript : haveOutput) = true;
            scriptMode = true;
        } else if (a == "--force") {
            force = true;
        } else if (a == "--length") {
            length = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return usageError("unknown option " + a);
        } else if (project.empty()) {
            project = a;
        } else {
            return usageError("more than one project file given");
        }
    }
    if (!length && !scriptMode && !force) {
#ifdef VISTAGLIDE_WINDOWS
        return vistaglide::ui::RunWindows(argc, argv, args);
#else
        std::cerr << "vistaglide: built without its windows; use --script or --length to work on a project "
                     "from the command line\n";
        return 1;
#endif
    }
    if (project.empty()) return usageError("no project file given");
    if (length && scriptMode) return usageError("--length cannot be combined with --script or --output");
    if (force && !scriptMode) return usageError("--force goes with --script");
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    CliPrompter prompter(force);
    Project pr;
    if (!loadProject(pr, project, prompter)) return 1;

    if (length) {
        if (pr.PointCount(kCameraPath) < 2) {
            std::cerr << "vistaglide: Not enough control points to calculate length\n";
            return 1;
        }
        TCalcPathLength worker(pr);
        {
            StderrProgress show("Calculating path length...");
            worker.run(show.progress());
        }
        if (worker.stopped()) {
            std::cerr << "vistaglide: stopped\n";
            return 1;
        }
        const std::string msg = AnimationLengthMessage(pr);
        if (msg.empty())
            std::cerr << "vistaglide: the camera path is shorter than one frame (0 frames)\n";
        else
            std::cout << msg << "\n";
        return 0;
    }

    if (!haveScript) script = pr.ScriptLocation;
    if (!haveOutput) output = pr.BitmapLocation;
    if (!ScriptContinueChecks(pr, script, output, prompter)) return 1;
    TCreateScript worker(pr, script, output);
    {
        StderrProgress show("Creating script file...");
        worker.run(show.progress());
    }
    const ScriptResult& r = worker.result();
    if (!r.ok) {
        std::cerr << "vistaglide: " << r.error << "\n";
        return 1;
    }
    if (r.stopped) {
        std::cerr << "vistaglide: stopped; the frames up to " << r.lastFrame << " were written to " << script
                  << "\n";
        return 1;
    }
    std::cout << "Wrote script " << script << " (frames 0 to " << r.lastFrame << ", bitmaps " << output
              << ")\n";
    return 0;
}
