// The batch script that sets tag values line by line ("WATR.LEVL 12.5"),
// the comparison of two files and the text dumps.
#pragma once
#include "tagfile/tagfile.h"
#include <string>
#include <string_view>

namespace wt {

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
// Layer > "Write Surface Info to Text File...".
std::string SurfaceInfo(tTagTree* layer);

} // namespace wt
