// Morph animation: the numeric properties that differ between a base tree and
// a target tree, interpolated frame by frame.
#pragma once
#include "tagtree/tagtree.h"
#include <memory>
#include <string>
#include <vector>

namespace worldtuner {

struct tMorphProp {
    std::string Path;
    tTagLeaf* StartLeaf = nullptr;
    tTagLeaf* EndLeaf = nullptr;
    float StartFrame = 0;
    float EndFrame = 0;
};

class tAnimation {
  public:
    explicit tAnimation(tTagTree* base) : Base(base) {}

    tTagTree* Base = nullptr;
    std::vector<tMorphProp> Props;
    float Length = 0;

    void AddMorph(tTagTree* target);
    // The bytes of the property's value at frame x.
    std::string Interpolate(const tMorphProp& prop, double x) const;
    std::unique_ptr<tTagTree> FrameAt(double x) const;
    // Writes frame x as a world file marked "Waiting" with its frame number.
    void SaveFrame(const std::string& fileName, double x) const;
};

// The grid text of a property at a frame: the raw caption of a nameless
// leaf of the property's class holding the value ("f  12.500", "r [1 2 3]").
std::string FrameValueCaption(const tAnimation& anim, const tMorphProp& prop, double x);
// The property box of the Anim window: DisplayPath + " (" + description + ")"
// of every leaf of the base, passing over the inside of a surface layer whose
// first child is itself a surface layer.
std::vector<std::string> PropertyList(tTagTree* base);

// The file of frame i (1-based) of n frames saved under `chosen`:
// "anim.tgw" with n = 10 gives "anim01.tgw" ... "anim10.tgw".
std::string FrameFileName(const std::string& chosen, int i, int n);

struct NamedTree {
    std::string path;
    tTagTree* root = nullptr;
};
// The text of "diffs.txt" for neighbouring pairs of worlds.
std::string DiffsText(const std::vector<NamedTree>& worlds);
// Animate > "Dump morph": writes "diffs.txt" in the folder and returns its path.
std::string WriteDiffsFile(const std::string& folder, const std::vector<NamedTree>& worlds);
inline constexpr const char* kDiffsWritten = "A list of differences has been written to diffs.txt";

} // namespace worldtuner
