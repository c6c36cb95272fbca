// What the file list and the tag view show of a tree, apart from the widgets.
#pragma once
#include "tagfile/tagfile.h"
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

} // namespace wt
