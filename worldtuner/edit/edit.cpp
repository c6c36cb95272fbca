/*
 * Records edits of a tag file's tree as undoable commands. Run deep-clones the tree, runs the
 * change, and compares the TreeBytes of copies taken before and after. On a throw it puts the
 * clone back; when no byte changed it drops the clone. A kept edit holds whichever tree is not in
 * the file, and Undo and Redo swap it with file.Root, each acting only from the opposite Done
 * state. The freeing hook is told of a tree before this code lets it go, including when an edit is
 * destroyed, and PathInTree and NodeAtPath turn a node into a string and back so it can be found
 * again in a swapped-in tree.
 */
#include "edit/edit.h"
#include "common/bytes.h"
#include "terrain/terramap.h"

namespace worldtuner {

std::string TreeBytes(tTagTree* root) {
    // No tree writes nothing, so an empty string stands for it in comparisons.
    if (!root) return {};
    common::ByteWriter w;
    WriteTree(w, root);
    common::Bytes b = w.take();
    std::string out(b.begin(), b.end());
    // A terrain is saved from its heights: they count as well (a map that
    // cannot be made leaves the bytes alone).
    if (auto* terrain = dynamic_cast<tMapTree*>(root)) {
        tTerraMap* map = terrain->Map;
        if (!map) {
            try {
                // A map that cannot be built is treated as absent, so the bytes are the tree's
                // alone.
                map = GetMap(terrain);
            } catch (const std::exception&) {
                map = nullptr;
            }
        }
        if (map) {
            // The heights follow as raw floats after a text line with rows and columns, so a
            // change to the heights alone still counts as a change.
            out += "\nheights " + std::to_string(map->Rows) + " " + std::to_string(map->Cols) + "\n";
            out.append(reinterpret_cast<const char*>(map->Heights.data()),
                       map->Heights.size() * sizeof(float));
        }
    }
    return out;
}

std::unique_ptr<tEdit> tEdit::Run(tTagFile& file, std::string name, const std::function<void()>& change,
                                  const FreeingHook& freeing) {
    // This clone is both the tree restored on failure and the one a kept edit holds.
    std::unique_ptr<tTagTree> before = file.Root ? file.Root->Clone(true) : nullptr;
    // The writer renumbers the lengths of the nodes it writes: compare copies.
    std::string old = TreeBytes(before ? before->Clone(true).get() : nullptr);
    try {
        change();
    } catch (...) {
        // The damaged tree is taken out before the hook runs, so by then the file already holds
        // the restored tree.
        std::unique_ptr<tTagTree> damaged = std::move(file.Root);
        file.Root = std::move(before);
        if (freeing && damaged) freeing(damaged.get());
        throw;
    }
    std::unique_ptr<tTagTree> probe = file.Root ? file.Root->Clone(true) : nullptr;
    // The second test catches a tree appearing or vanishing even when both sides write no bytes.
    if (TreeBytes(probe.get()) == old && static_cast<bool>(before) == static_cast<bool>(file.Root)) {
        if (freeing && before) freeing(before.get());
        return nullptr;
    }
    return std::unique_ptr<tEdit>(new tEdit(file, std::move(name), std::move(before), freeing));
}

tEdit::tEdit(tTagFile& file, std::string name, std::unique_ptr<tTagTree> before, FreeingHook freeing)
    : file_(&file), name_(std::move(name)), kept_(std::move(before)), freeing_(std::move(freeing)) {}

tEdit::~tEdit() {
    if (freeing_ && kept_) freeing_(kept_.get());
}

void tEdit::swap() {
    // After Run the file holds the changed tree and kept_ the earlier one; each swap exchanges
    // them.
    std::swap(file_->Root, kept_);
}

void tEdit::Undo() {
    // A second Undo in a row does nothing, so the trees never get out of step with done_.
    if (!done_) return;
    swap();
    done_ = false;
}

void tEdit::Redo() {
    if (done_) return;
    swap();
    done_ = true;
}

std::string PathInTree(const tTagTree* root, const tTagTree* node) {
    if (!node || node == root) return {};
    return UniquePath(node);
}

tTagTree* NodeAtPath(tTagTree* root, const std::string& path) {
    if (!root) return nullptr;
    // An empty path is the root, matching what PathInTree gives for the root.
    if (path.empty()) return root;
    return root->Find(path, true);
}

} // namespace worldtuner
