// Edits of an open file as commands: each edit keeps the file's tree as it
// was before, so that it can be undone and redone, and an edit that fails
// half-way leaves the tree exactly as it was.
#pragma once
#include "tagfile/tagfile.h"
#include <functional>
#include <memory>
#include <string>

namespace worldtuner {

class tEdit {
  public:
    // Told of a tree just before it is freed (those that keep pointers into
    // it, such as a frame being rendered, let go of them).
    using FreeingHook = std::function<void(const tTagTree*)>;

    // Runs `change` on the file's tree. When `change` throws, the tree is put
    // back as it was (a new tree: pointers into the old one are stale) and the
    // error passes on. Returns none when the change altered no byte of the file.
    static std::unique_ptr<tEdit> Run(tTagFile& file, std::string name, const std::function<void()>& change,
                                      const FreeingHook& freeing = {});
    ~tEdit();
    tEdit(const tEdit&) = delete;
    tEdit& operator=(const tEdit&) = delete;

    const std::string& Name() const { return name_; }
    tTagFile* File() const { return file_; }
    bool Done() const { return done_; }
    // The file's tree as it was before the edit, and after it again.
    void Undo();
    void Redo();
    // The tree this edit keeps aside (the one not in the file now).
    const tTagTree* Kept() const { return kept_.get(); }

  private:
    tEdit(tTagFile& file, std::string name, std::unique_ptr<tTagTree> before, FreeingHook freeing);
    void swap();

    tTagFile* file_;
    std::string name_;
    std::unique_ptr<tTagTree> kept_;
    FreeingHook freeing_;
    bool done_ = true;
};

// The bytes a tree is written as (without a header), and a terrain's heights
// (its map is made when it has none); two trees that give the same bytes save
// the same file.
std::string TreeBytes(tTagTree* root);

// Where a node lies in its file's tree, to find it again in a copy of the
// tree (after an undo): "" for the root itself, else its unique path.
std::string PathInTree(const tTagTree* root, const tTagTree* node);
tTagTree* NodeAtPath(tTagTree* root, const std::string& path);

} // namespace worldtuner
