// Worldtuner without its window: a batch script applied to a file, a file's
// tags as text, two files compared, and worlds rendered as frames.
#include "cli.h"
#include "batch/tunescript.h"
#include "common/prompter.h"
#include "render/framescli.h"
#include "tagfile/tagfile.h"
#include <ostream>

namespace worldtuner {

namespace {

// The usage text is assembled at start-up, with the frame-rendering usage and help placed among
// the other modes.
const std::string kUsage =
    std::string("Usage: worldtuner [file [script [output]]]\n"
                "       worldtuner --dump file\n"
                "       worldtuner --compare file other\n") +
    kRenderFramesUsage +
    std::string("\n"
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
    kRenderFramesHelp + "  --help     shows this text\n";

} // namespace

// Command-line mode is chosen for help anywhere, for an option in first place, or for three or
// more arguments. For example, "worldtuner a.tgw s.txt" opens the window, while adding an output
// name works without one.
bool isCommandLineMode(const std::vector<std::string>& args) {
    for (const auto& a : args)
        if (a == "--help" || a == "-h") return true;
    return (!args.empty() && args[0].rfind("--", 0) == 0) || args.size() >= 3;
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Errors go to err with the program's prefix and give exit status 1.
    auto fail = [&](const std::string& text) {
        err << "worldtuner: " << text << "\n";
        return 1;
    };
    // Help wins over every other argument and prints to standard output with status 0.
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        }
    }
    // Frame rendering receives the arguments after its option and returns its own status, outside
    // the catch below.
    if (!args.empty() && args[0] == "--render-frames")
        return RenderFramesCommand(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    common::ConsolePrompter prompter(out, err, "worldtuner");
    try {
        if (!args.empty() && args[0] == "--dump") {
            if (args.size() != 2) return fail(std::string("--dump takes one file.\n") + kUsage);
            tTagFile f(args[1], &prompter, tTagFile::LeafBytes::Mapped);
            out << TextDump(f);
            return 0;
        }
        if (!args.empty() && args[0] == "--compare") {
            if (args.size() != 3) return fail(std::string("--compare takes two files.\n") + kUsage);
            tTagFile a(args[1], &prompter);
            tTagFile b(args[2], &prompter);
            // Both files need a body to be compared.
            if (!a.Root) return fail("Selected file has no body.");
            if (!b.Root) return fail("File " + args[2] + " has no body.");
            out << CompareText(a.FileName, a.Root.get(), b.FileName, b.Root.get());
            return 0;
        }
        if (!args.empty() && args[0].rfind("--", 0) == 0)
            return fail("Unknown option " + args[0] + "\n" + kUsage);
        // Plain arguments are at most file, script and output.
        if (args.size() > 3) return fail(std::string("Too many arguments.\n") + kUsage);

        if (args.size() == 3) {
            tTagFile file(args[0], &prompter, tTagFile::LeafBytes::Mapped);
            // An empty script argument skips the script, so the file is only written again under
            // the output name.
            if (!args[1].empty()) ApplyScriptFile(file.Root.get(), args[1]);
            tTagFile written;
            written.FileName = args[2];
            // The output keeps the loaded file's header and kind, whatever name it is given.
            written.Header = file.Header;
            written.Kind = file.Kind;
            // The loaded tree is written as it stands: no copy of its data.
            written.Root = std::move(file.Root);
            written.Save();
            return 0;
        }
    } catch (const std::exception& e) {
        // Load, script and save errors all end here with status 1; a script error already names
        // its line through ApplyScript.
        return fail(e.what());
    }
    // Only a build without the window comes here.
    err << "worldtuner: the editor window is not part of this build; give an output name to work without "
           "a window (see --help).\n";
    // Status 2 sets zero to two plain arguments apart from a failed run.
    return 2;
}

} // namespace worldtuner
