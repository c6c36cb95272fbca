/*
 * Turns tag trees into the plain node lists that the file list and the tag view display. It also
 * answers the questions those widgets ask: which kind a node is, which Layer commands a surface
 * layer allows, and whether and how a drop moves or copies a branch. FileListNodes and
 * TagViewNodes walk sibling chains through Next and go down through a branch's Head. The vectors
 * they build hold raw pointers into the tree and do not own it. The other helpers edit leaves in
 * place, load a folder of tag files and pick a readable text colour.
 */
#include "tagtree/viewmodel.h"
#include <algorithm>
#include <filesystem>

namespace wt {

namespace {

// Appends what one sibling chain shows to out. Outside the full view, a branch whose parent was
// read from a file (parent Length above zero) is kept only if it is a surface layer or its parent
// is ATLI. A branch with no parent, or with a made parent, always passes.
void fill(tTagTree* node, bool full, bool raw, std::vector<FileListNode>& out) {
    for (; node; node = node->Next) {
        auto* b = dynamic_cast<tTagBranch*>(node);
        if (!b) continue;
        if (!full && !IsSurface(b) && b->Parent && b->Parent->Length > 0 && b->Parent->Name != "ATLI")
            continue;
        // A branch with a length below one was made, not read. It gets no node of its own, and its
        // children are spliced into this same list in its place.
        if (b->Length < 1) {
            fill(b->Head, full, raw, out);
            continue;
        }
        FileListNode n;
        n.Branch = b;
        n.Caption = b->Caption(raw);
        n.Expanded = b->Expanded;
        // Children are listed only in the full view, under ATLI, or when the first child is a
        // surface layer. Otherwise the node shows without children even if it has some.
        if (full || b->Name == "ATLI" || (b->Head && IsSurface(b->Head)))
            fill(b->Head, full, raw, n.Children);
        out.push_back(std::move(n));
    }
}

} // namespace

std::vector<FileListNode> FileListNodes(tTagTree* root, bool fullTreeView, bool rawCaptions) {
    std::vector<FileListNode> out;
    fill(root, fullTreeView, rawCaptions, out);
    return out;
}

std::string FileCaption(const tTagFile& file) {
    // With no slash, find_last_of returns npos, and npos + 1 wraps to 0, so the whole name is
    // kept. A world named "maps/w.tgw" with frame 12 gives "w.tgw (12)".
    std::string name = file.FileName.substr(file.FileName.find_last_of('/') + 1);
    if (auto* w = dynamic_cast<tWorldTree*>(file.Root.get())) {
        int frame = w->FrameNumber();
        if (frame >= 0) name += " (" + std::to_string(frame) + ")";
    }
    return name;
}

int FileNodeKind(const tTagFile& file) {
    switch (file.Kind) {
    case kWorld:
        return 1;
    case kSurfaceMap:
        return 2;
    case kAtmosphere:
        return 3;
    case kTerrain:
        return 4;
    default:
        return 5;
    }
}

int TagNodeKind(const tTagTree* node) {
    return IsSurface(node) ? 6 : 0;
}

bool TagFilterShows(const tTagTree* node, const std::string& filter) {
    if (filter.empty()) return true;
    std::string path = DisplayPath(node);
    // Matching works both ways. A node shows when its path contains the filter, and also when its
    // path occurs inside the filter text.
    return path.find(filter) != std::string::npos || filter.find(path) != std::string::npos;
}

std::vector<TagViewNode> TagViewNodes(tTagTree* first, const std::string& filter, bool raw) {
    std::vector<TagViewNode> out;
    for (tTagTree* n = first; n; n = n->Next) {
        // SRFL nodes are always left out. A node the filter hides is skipped together with its
        // whole subtree, so nothing below it is listed.
        if (n->Name == "SRFL" || !TagFilterShows(n, filter)) continue;
        TagViewNode v;
        v.Node = n;
        v.Caption = n->Caption(raw);
        if (auto* b = dynamic_cast<tTagBranch*>(n)) v.Children = TagViewNodes(b->Head, filter, raw);
        out.push_back(std::move(v));
    }
    return out;
}

LayerCommands CommandsFor(const tTagTree* node) {
    LayerCommands c;
    if (!IsSurface(node)) return c;
    // Down and Blend Next need a later sibling with the same name, and Up needs an earlier one. A
    // node that is not a surface layer gets every command off.
    c.Down = c.BlendNext = NextWithName(node) != nullptr;
    const tTagTree* prev = PreviousSibling(node);
    c.Up = prev && prev->Name == node->Name;
    // The static cast relies on IsSurface holding only for branches.
    const tTagTree* head = static_cast<const tTagBranch*>(node)->Head;
    c.BlendChild = c.DeleteChildren = head && IsSurface(head);
    return c;
}

bool DropAccepted(const tTagTree* dragged, const tTagTree* target, bool targetIsFileNode) {
    if (targetIsFileNode) return true;
    // A target tag node is refused when it is null, or when the dragged node is a branch and the
    // target lies inside it. A dragged leaf is accepted on any non-null node.
    auto* b = dynamic_cast<const tTagBranch*>(dragged);
    return target && !(b && IsInside(target, b));
}

tTagTree* DropBranch(tTagTree* dragged, bool sameFile, tTagTree* target, tTagFile* targetFile) {
    if (!dragged->IsBranch()) return nullptr;
    // Dropping onto the dragged node itself or onto its own parent changes nothing, so no work is
    // done.
    if (target == dragged || (target && target == dragged->Parent)) return nullptr;
    tTagBranch* into = nullptr;
    if (target) {
        into = dynamic_cast<tTagBranch*>(target);
        if (!into) return nullptr;
        if (IsInside(target, static_cast<tTagBranch*>(dragged))) return nullptr;
    } else {
        if (!targetFile || !targetFile->Root) checkFailed("Destination tree is broken (has no data).");
        into = dynamic_cast<tTagBranch*>(targetFile->Root.get());
        if (!into || into == dragged || IsInside(into, static_cast<tTagBranch*>(dragged))) return nullptr;
    }
    // Within one file the branch is unlinked and moved. Into another file it is deep-copied and
    // the source stays as it is. The pointer is taken before ownership passes to the new parent.
    std::unique_ptr<tTagTree> moving = sameFile ? Unlink(dragged) : dragged->Clone(true);
    tTagTree* placed = moving.get();
    if (target) {
        PrependChild(into, std::move(moving));
        into->Expanded = true;
    } else {
        AppendChild(into, std::move(moving));
    }
    return placed;
}

void RenameLayer(tTagTree* layer, const std::string& text) {
    // The stored text ends with one zero byte, so "Valley" is written as 7 bytes.
    layer->SetOrCreate("NAME", text + std::string(1, '\0'));
}

void EditText(tTagLeaf* leaf, const std::string& text) {
    leaf->SetData(text + std::string(1, '\0'));
}

void StoreCloudOffset(tTagTree* atli, float x, float y) {
    tSinglesLeaf* offs = atli->FindSingles("CLDL.OFFS", false);
    offs->SetSingle(0, x);
    offs->SetSingle(1, y);
}

std::vector<std::unique_ptr<tTagFile>> LoadDirectory(const std::string& folder, const std::string& extension,
                                                     common::Prompter* prompter) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error-code overload, an unreadable folder ends the loop instead of throwing, and
    // the result is simply empty.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::string ext = e.path().extension().string();
        // Only the file's extension is lowered, so the wanted extension must be given in lower
        // case with its dot. For example, "A.TGW" matches ".tgw".
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (e.is_regular_file(ec) && ext == extension) names.push_back(e.path().string());
    }
    // Sorting full paths gives byte order, so upper-case names come before lower-case ones.
    std::sort(names.begin(), names.end());
    std::vector<std::unique_ptr<tTagFile>> files;
    for (const std::string& n : names) {
        try {
            files.push_back(std::make_unique<tTagFile>(n, prompter));
        } catch (const std::exception& e) {
            // The reason follows the name, as File > Open shows it.
            if (prompter)
                prompter->message("Worldtuner",
                                  "Error loading " + std::filesystem::path(n).filename().string() + ": " + e.what(),
                                  common::Icon::Warning);
        }
    }
    return files;
}

std::uint32_t ReadableTextColour(std::uint32_t colour) {
    // Red sits in the low byte. Full green 0x00FF00 gives 587 x 255 = 149685, which is at least
    // 128000, so the text is black. Full red 0x0000FF gives 299 x 255 = 76245, so the text is
    // white.
    const std::uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    // Perceived lightness (in thousandths): black text on light colours, white on dark ones.
    return 299 * r + 587 * g + 114 * b >= 128000 ? 0x000000u : 0xFFFFFFu;
}

} // namespace wt
