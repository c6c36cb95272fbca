// The batch script that sets tag values line by line ("WATR.LEVL 12.5"),
// the comparison of two files and the text dumps.
#pragma once
#include "tagfile/tagfile.h"
#include <string>
#include <string_view>

namespace worldtuner {

// Applies one script line to the tree.
void ApplyScriptLine(tTagTree* root, std::string_view line);
// Applies a whole script text; an error names the script and the line.
void ApplyScript(tTagTree* root, std::string_view text, const std::string& scriptName);
void ApplyScriptFile(tTagTree* root, const std::string& scriptPath);

// The comparison text of two files, one line each, ending with a line end.
std::string CompareText(const std::string& firstPath, tTagTree* first, const std::string& secondPath,
                        tTagTree* second);

// Layer > "Write to Text File...": for a file, its path and the dump of its
// root; for a node, the dump of the node.
std::string TextDump(const tTagFile& file);
std::string TextDump(const tTagTree* node);
// Layer > "Save As...": the header a node is saved with on its own:
// an atmosphere's for ATLI, a surface map's for everything else.
std::string LayerHeader(const tTagTree* node);
// Whether saving the node asks first (neither a surface layer nor ATLI).
bool LayerSaveNeedsConfirmation(const tTagTree* node);
inline constexpr const char* kLayerSaveQuestion = "You have selected neither a surface map layer nor an "
                                                  "atmsophere section.  The file will be saved with the "
                                                  "TERRAGENSURFMAP2 header (which you can change later with "
                                                  "a hex editor) anyway.  Do you wish to continue?";
// Writes the node on its own (without its following siblings).
void SaveLayerAs(tTagTree* node, const std::string& fileName);

// Layer > "Write Surface Info to Text File...".
std::string SurfaceInfo(tTagTree* layer);

} // namespace worldtuner
