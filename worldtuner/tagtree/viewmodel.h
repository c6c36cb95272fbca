// What the file list and the tag view show of a tree, apart from the widgets.
#pragma once
#include "tagfile/tagfile.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wt {

// A node of the file list below a file node.
struct FileListNode {
    tTagBranch* Branch = nullptr;
    std::string Caption;
    bool Expanded = false;
    std::vector<FileListNode> Children;
};

// The nodes shown for a file's tree: branches only; the inside of tags read
// from a file only for ATLI and for nested surface layers (all of it with
// fullTreeView); made roots give their place to their children.
std::vector<FileListNode> FileListNodes(tTagTree* root, bool fullTreeView, bool rawCaptions);

// The caption of a file node: the file's name without its folder, and the
// frame number of a world that has one.
std::string FileCaption(const tTagFile& file);

// Kinds of file list nodes: 0 tag branch, 1 world, 2 surface map, 3
// atmosphere, 4 terrain, 5 other file, 6 surface layer.
int FileNodeKind(const tTagFile& file);
int TagNodeKind(const tTagTree* node);

// A node of the tag view.
struct TagViewNode {
    tTagTree* Node = nullptr;
    std::string Caption;
    std::vector<TagViewNode> Children;
};
// The tags under a branch that the filter lets through (surface layers never).
std::vector<TagViewNode> TagViewNodes(tTagTree* first, const std::string& filter, bool rawCaptions);
bool TagFilterShows(const tTagTree* node, const std::string& filter);

// The Layer commands a selected surface layer allows.
struct LayerCommands {
    bool Up = false, Down = false, BlendNext = false, BlendChild = false, DeleteChildren = false;
};
LayerCommands CommandsFor(const tTagTree* node);

// Drag and drop in the file list. A drop is accepted on a file node, or on a
// node that does not lie inside the dragged one.
bool DropAccepted(const tTagTree* dragged, const tTagTree* target, bool targetIsFileNode);
// Moves (same file) or copies (another file) the dragged branch: onto a tag
// node it becomes that node's first child and the node is marked expanded;
// onto a file node (target none) the last child of the file's root. A drop
// onto the dragged node or its parent does nothing. Returns the branch now
// in place, or none.
tTagTree* DropBranch(tTagTree* dragged, bool sameFile, tTagTree* target, tTagFile* targetFile);

// Renaming a surface layer in place, and editing a text leaf in place: the
// new text followed by a zero byte.
void RenameLayer(tTagTree* layer, const std::string& text);
void EditText(tTagLeaf* leaf, const std::string& text);
// The "Store" button of the atmosphere group: the cloud offset of ATLI.
void StoreCloudOffset(tTagTree* atli, float x, float y);

// The text colour (black or white) that stays readable on a colour value
// (red + 256 x green + 65536 x blue), chosen by the colour's lightness.
std::uint32_t ReadableTextColour(std::uint32_t colour);

// File > "Load Directory": every file of the folder with the extension (for
// example ".tgw"), in name order; a file that fails is reported through the
// prompter ("Error loading " + name) and skipped.
std::vector<std::unique_ptr<tTagFile>> LoadDirectory(const std::string& folder, const std::string& extension,
                                                     common::Prompter* prompter);

} // namespace wt
