// worldtuner [file [script [output]]]
//
// With an output name the program works without a window: it loads the
// file, applies the batch script, writes the result and ends. Otherwise the
// editor window opens, with the file (and the script applied to it) loaded.
#include "batch/tunescript.h"
#include "common/fileio.h"
#include "common/prompter.h"
#include "common/suite_version.h"
#include "render/framescli.h"
#include "tagfile/tagfile.h"
#include "wtversion.h"
#include <cstring>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#ifdef WORLDTUNER_WINDOW
#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"
#include "ui/tgfileview.h"
#include "ui/tune.h"
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#endif

namespace {

const std::string kUsage =
    std::string("Usage: worldtuner [file [script [output]]]\n"
    "       worldtuner --dump file\n"
    "       worldtuner --compare file other\n") + wt::kRenderFramesUsage + std::string(
    "\n"
    "Opens Terragen world (.tgw), surface map (.srf, .smr), atmosphere (.atm) and\n"
    "terrain (.ter) files.\n"
    "\n"
    "  file     the file to load\n"
    "  script   a batch script applied to the loaded file; each line holds a tag\n"
    "           path and its new values, e.g. \"WATR.LEVL 12.5\"; \";\" starts a comment\n"
    "  output   with an output name the result is written there under the loaded\n"
    "           file's header and the program ends without opening a window;\n"
    "           without one the editor window opens with the file loaded\n"
    "  --dump     writes the file's tags as indented text to standard output\n"
    "  --compare  lists the values of the first file that differ in the other\n") +
    wt::kRenderFramesHelp + "  --help     shows this text\n";

// Messages and questions of a run without a window go to standard error.
class ConsolePrompter : public common::Prompter {
  public:
    void message(const std::string&, const std::string& text, common::Icon) override {
        std::cerr << "worldtuner: " << text << "\n";
    }
    common::Answer ask(const std::string&, const std::string& text, common::Buttons, common::Icon) override {
        std::cerr << "worldtuner: " << text << "\n";
        return common::Answer::Cancel;
    }
    std::optional<std::string> openFile(const common::FileDialog&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const common::FileDialog&) override { return std::nullopt; }
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
};

int fail(const std::string& text) {
    std::cerr << "worldtuner: " << text << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // The caption's version text: the program's release and the suite's version.
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << wt::VersionText("worldtuner", common::kSuiteVersion) << "\n"
                  << common::kSuiteLicenceNotice << "\n";
        return 0;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
    }
    if (!args.empty() && args[0] == "--render-frames")
        return wt::RenderFramesCommand(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);
    ConsolePrompter prompter;
    try {
        if (!args.empty() && args[0] == "--dump") {
            if (args.size() != 2) return fail(std::string("--dump takes one file.\n") + kUsage);
            wt::tTagFile f(args[1], &prompter, wt::tTagFile::LeafBytes::Mapped);
            std::cout << wt::TextDump(f);
            return 0;
        }
        if (!args.empty() && args[0] == "--compare") {
            if (args.size() != 3) return fail(std::string("--compare takes two files.\n") + kUsage);
            wt::tTagFile a(args[1], &prompter);
            wt::tTagFile b(args[2], &prompter);
            if (!a.Root) return fail("Selected file has no body.");
            if (!b.Root) return fail("File " + args[2] + " has no body.");
            std::cout << wt::CompareText(a.FileName, a.Root.get(), b.FileName, b.Root.get());
            return 0;
        }
        if (!args.empty() && args[0].rfind("--", 0) == 0)
            return fail("Unknown option " + args[0] + "\n" + kUsage);
        if (args.size() > 3) return fail(std::string("Too many arguments.\n") + kUsage);

        if (args.size() == 3) {
            wt::tTagFile file(args[0], &prompter, wt::tTagFile::LeafBytes::Mapped);
            if (!args[1].empty()) wt::ApplyScriptFile(file.Root.get(), args[1]);
            wt::tTagFile out;
            out.FileName = args[2];
            out.Header = file.Header;
            out.Kind = file.Kind;
            // The loaded tree is written as it stands: no copy of its data.
            out.Root = std::move(file.Root);
            out.Save();
            return 0;
        }
    } catch (const std::exception& e) {
        return fail(e.what());
    }
#ifdef WORLDTUNER_WINDOW
    QApplication app(argc, argv);
    QApplication::setApplicationName("Worldtuner");
    common::applyFontPolicy(app);
    common::QtPrompter qtPrompter(nullptr);
    TTune::Setup setup;
    setup.prompter = &qtPrompter;
    setup.version = common::kSuiteVersion;
    TTune tune(setup);
    qtPrompter.setParent(&tune);
    tune.show();
    if (!args.empty()) {
        try {
            tune.OpenFiles({args[0]});
            if (args.size() >= 2 && !args[1].empty()) {
                tTGFileView* view =
                    tune.TerraFiles1->topLevelItemCount() ? tune.TerraFiles1 : tune.TerrainFiles;
                QTreeWidgetItem* item = view->topLevelItem(0);
                // The script's changes are an edit of the file like any other:
                // the file shows them as not saved, and they can be undone.
                wt::tTagTree* root = view->TreeOf(item);
                const std::string script = args[1];
                tune.RunEdit(view->FileOf(item), "Batch Script", [&] { wt::ApplyScriptFile(root, script); });
                view->RefreshFile(item);
                tune.TerraFiles1Change();
            }
        } catch (const std::exception& e) {
            qtPrompter.message("Worldtuner", e.what(), common::Icon::Error);
        }
    }
    // The "Hide Terragen" setting goes to the renderers.
    tune.HideTerragenAction->trigger();
    tune.HideTerragenAction->trigger();
    return app.exec();
#else
    std::cerr
        << "worldtuner: the editor window is not part of this build; give an output name to work without "
           "a window (see --help).\n";
    return 2;
#endif
}
