// The editor window of a run with a file (and a script for it), or none.
#include "ui/app.h"
#include "batch/tunescript.h"
#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"
#include "common/suite_version.h"
#include "ui/tgfileview.h"
#include "ui/tune.h"
#include <QAction>
#include <QApplication>

namespace worldtuner::ui {

int RunWindow(int argc, char** argv, const std::vector<std::string>& args) {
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
                worldtuner::tTagTree* root = view->TreeOf(item);
                const std::string script = args[1];
                tune.RunEdit(view->FileOf(item), "Batch Script",
                             [&] { worldtuner::ApplyScriptFile(root, script); });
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
}

} // namespace worldtuner::ui
