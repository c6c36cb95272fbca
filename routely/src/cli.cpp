#include "routely/cli.h"

#include "routely/numtext.h"
#include "routely/povexport.h"
#include "routely/routely.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace routely {

namespace {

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
    "  routely --terrain T.ter --stats           print the terrain statistics\n"
    "Options:\n"
    "  --yes          answer Yes to the questions a path file raises (version, conflicts)\n"
    "  --frames N     the frame count of a path with a single camera point\n"
    "  --smooth       smooth the exported height field\n"
    "  --help         this text\n"
    "Settings are read from routely.cfg beside the program, else from the user's config folder.\n";

// Answers the questions of a file from the options and prints the messages:
// information on standard output, everything else on standard error.
class CliPrompter : public common::Prompter {
  public:
    CliPrompter(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    bool yes = false;
    bool smooth = false;
    std::optional<std::string> frames;

    void message(const std::string& title, const std::string& text, common::Icon icon) override {
        std::ostream& s = icon == common::Icon::Information ? out_ : err_;
        if (icon != common::Icon::Information && !title.empty()) s << title << ": ";
        s << plain(text) << "\n";
    }
    common::Answer ask(const std::string& title, const std::string& text, common::Buttons buttons,
                       common::Icon) override {
        if (title == "Smooth") return smooth ? common::Answer::Yes : common::Answer::No;
        const common::Answer a =
            yes ? common::Answer::Yes
                : (buttons == common::Buttons::YesNoCancel ? common::Answer::Cancel : common::Answer::No);
        err_ << title << ": " << plain(text) << " -> " << (a == common::Answer::Yes ? "Yes" : "No")
             << (yes ? "" : " (give --yes to answer Yes)") << "\n";
        return a;
    }
    std::optional<std::string> openFile(const common::FileDialog&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const common::FileDialog&) override { return std::nullopt; }
    std::optional<std::string> input(const std::string& title, const std::string& prompt,
                                     const std::string&) override {
        if (title == "Frame Count" && frames) return frames;
        err_ << title << ": " << plain(prompt) << " -> cancelled"
             << (title == "Frame Count" ? " (give --frames N)" : "") << "\n";
        return std::nullopt;
    }

  private:
    static std::string plain(const std::string& text) {
        std::string s;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            s += text[i];
        }
        return s;
    }
    std::ostream& out_;
    std::ostream& err_;
};

} // namespace

int runCli(int argc, char** argv, std::ostream& out, std::ostream& err) {
    std::string terrainPath, pathFile, scriptPath, base, povDir;
    bool count = false, stats = false, help = false;
    CliPrompter prompter(out, err);
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
        else if (a == "--frames") {
            std::string f;
            ok = value(f);
            prompter.frames = f;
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
            err << "routely: unknown argument \"" << a << "\"\n" << kHelp;
            return 2;
        }
        if (!ok) return 2;
    }
    if (help) {
        out << kHelp;
        return 0;
    }
    const int jobs =
        (scriptPath.empty() ? 0 : 1) + (count ? 1 : 0) + (povDir.empty() ? 0 : 1) + (stats ? 1 : 0);
    if (jobs != 1 || terrainPath.empty()) {
        err << "routely: give --terrain and exactly one of --script, --count, --pov or --stats\n" << kHelp;
        return 2;
    }
    if (!scriptPath.empty() && base.empty()) {
        err << "routely: --script needs --base (the folder and base name of the pictures)\n";
        return 2;
    }
    if (!stats && pathFile.empty()) {
        err << "routely: --path is needed\n";
        return 2;
    }

    Routely r(prompter);
    SetOptions(optionsFilePath(), r.options, prompter);
    if (!r.loadTerrain(terrainPath)) {
        err << "routely: cannot read the terrain \"" << terrainPath << "\"\n";
        return 1;
    }
    if (stats) {
        std::string text = statisticsText(r.terrain);
        std::string plain;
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
        if (n < 0) return 1;
        std::string text = r.frameCountText(n), plain;
        for (char c : text)
            if (c != '\r') plain += c;
        out << plain << "\n";
        return 0;
    }
    if (!scriptPath.empty()) return r.saveScript(addDefaultExtension(scriptPath, ".tgs"), base) ? 0 : 1;
    if (!writePovScene(r, povDir)) return 1;
    out << "Wrote " << povDir << "/RouteTerrain.tga and " << povDir << "/RoutePOV.pov\n";
    return 0;
}

} // namespace routely
