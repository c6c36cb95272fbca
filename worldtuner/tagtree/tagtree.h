// The tag tree: every world, surface map, atmosphere and terrain file is held
// as a tree of tag nodes. Branches own their children (a singly linked list
// through Next); leaves keep their value as the raw bytes read from the file
// and convert them on each access.
#pragma once
#include "common/fileio.h"
#include "tagtree/errors.h"
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace worldtuner {

class tTagBranch;
class tTagLeaf;

// What a preview keeps for a surface layer. Every preview keeps its own link
// to a layer; the layer chains them and tells each when it is freed, so that
// no preview reaches back into a freed layer.
class tPreviewCacheLink {
  public:
    virtual void LayerFreed() = 0;

  protected:
    ~tPreviewCacheLink() = default;

  private:
    friend class tTagTree;
    tPreviewCacheLink* NextLink = nullptr; // the next preview's link to the same layer
};
class tSinglesLeaf;
class tShortsLeaf;

// The class of a leaf made by SetOrCreate.
enum class LeafClass { Tag, String, Singles, Shorts, RGB };

// MaxOf and MinOf answer this when there is no value.
inline constexpr float kNoValue = -996644.5f;

class tTagTree {
  public:
    explicit tTagTree(const std::string& name);
    virtual ~tTagTree();
    tTagTree(const tTagTree&) = delete;
    tTagTree& operator=(const tTagTree&) = delete;

    std::string Name;
    std::int32_t Length = 0; // from the file; -1 for a made root; 0 when made in memory
    tTagTree* Next = nullptr;
    tTagBranch* Parent = nullptr;
    // The first of the previews' links to this layer (the one made last);
    // the links are owned by the preview renderer.
    tPreviewCacheLink* PreviewCache = nullptr;
    void AttachPreviewCache(tPreviewCacheLink* link);
    void DetachPreviewCache(tPreviewCacheLink* link);
    bool Padded = true;
    bool HasLengthField = true;

    virtual tTagTree* Find(std::string_view path, bool quiet = false);
    virtual float MaxOf(std::string_view path, int index, std::string_view enablePath) = 0;
    virtual float MinOf(std::string_view path, int index, std::string_view enablePath) = 0;
    virtual std::unique_ptr<tTagTree> Clone(bool deep) const = 0;
    virtual std::string Caption(bool raw) const;
    virtual void WriteText(std::string& out, int indent) const;
    virtual void SetName(const std::string& name) { Name = name; }
    virtual bool IsBranch() const { return false; }

    tTagLeaf* FindLeaf(std::string_view path, bool quiet = false);
    tSinglesLeaf* FindSingles(std::string_view path, bool quiet = false);
    tShortsLeaf* FindInts(std::string_view path, bool quiet = false);

    float GetSingle(std::string_view path, int index);
    std::int32_t GetInt(std::string_view path, int index);
    std::string GetText(std::string_view path);
    void SetOrCreate(std::string_view path, const std::string& bytes, LeafClass cls = LeafClass::String,
                     bool create = false);

    // The description from the dictionary of tag names (empty name: empty).
    std::string Description() const;
};

class tTagBranch : public tTagTree {
  public:
    explicit tTagBranch(const std::string& name);
    ~tTagBranch() override;

    tTagTree* Head = nullptr;
    bool Expanded = false;

    tTagTree* Find(std::string_view path, bool quiet = false) override;
    float MaxOf(std::string_view path, int index, std::string_view enablePath) override;
    float MinOf(std::string_view path, int index, std::string_view enablePath) override;
    std::unique_ptr<tTagTree> Clone(bool deep) const override;
    void WriteText(std::string& out, int indent) const override;
    bool IsBranch() const override { return true; }

    // The raw bytes of a settings list, kept to be written back unchanged
    // (set on the STNG branch the reader makes for such a list).
    bool HasRawList = false;
    std::string RawList;

  private:
    float Extreme(std::string_view path, int index, std::string_view enablePath, bool max);
};

class tWorldTree : public tTagBranch {
  public:
    using tTagBranch::tTagBranch;
    // First integer of ANIM._FRM, or -1.
    std::int32_t FrameNumber();
    void SetFrameNumber(std::int32_t n);
    std::string RenderPath();
    void SetRenderPath(const std::string& text);
};

class tSurfaceTree : public tTagBranch {
  public:
    using tTagBranch::tTagBranch;
    std::string Caption(bool raw) const override;
    virtual void WriteSurfaceInfo(std::string& out, int indent);
};

class tTerraMap;
class tMapTree : public tTagBranch {
  public:
    explicit tMapTree(const std::string& name);
    ~tMapTree() override;
    tTerraMap* Map = nullptr; // made when first asked for (GetMap), owned here
};

class tTagLeaf : public tTagTree {
  public:
    explicit tTagLeaf(const std::string& name);
    tTagLeaf(const std::string& name, const std::string& bytes);

    std::string TypeCode;
    bool BigEndian = false;

    std::unique_ptr<tTagTree> Clone(bool deep) const override;
    std::string Caption(bool raw) const override;
    float MaxOf(std::string_view, int, std::string_view) override { return kNoValue; }
    float MinOf(std::string_view, int, std::string_view) override { return kNoValue; }

    virtual void SetData(std::string bytes);
    virtual std::string ValueText() const;
    virtual int KindCode() const { return 0; }
    const std::string& GetData() const;

    // The leaf's bytes left where they lie (in a mapped file that `owner`
    // keeps) until they are first read as text or changed: a big terrain is
    // dumped or written again without a copy of its elevations.
    void ReferData(std::span<const std::uint8_t> bytes, std::shared_ptr<const common::MappedFile> owner);
    std::size_t DataSize() const { return owner_ ? referred_.size() : Data.size(); }
    // The bytes as a piece of a file to write (from the mapped file when they lie there).
    common::WritePiece DataPiece() const;

  protected:
    // The bytes, to be changed in place.
    std::string& MutableData();

    mutable std::string Data;

    virtual std::unique_ptr<tTagLeaf> MakeEmpty() const;
    std::string LeafCaption(bool raw) const; // name or description, then the type code

  private:
    mutable std::span<const std::uint8_t> referred_;
    mutable std::shared_ptr<const common::MappedFile> owner_;
};

class tSinglesLeaf : public tTagLeaf {
  public:
    using tTagLeaf::tTagLeaf;
    bool Wide = false;

    std::string Caption(bool raw) const override;
    std::string ValueText() const override;
    int KindCode() const override { return 2; }

    int ElementSize() const { return Wide ? 8 : 4; }
    int Count() const;
    std::vector<float> GetSingles() const;
    void SetSingles(const std::vector<float>& values);
    void SetSingle(int index, float value);

  protected:
    std::unique_ptr<tTagLeaf> MakeEmpty() const override;
};

class tShortsLeaf : public tTagLeaf {
  public:
    using tTagLeaf::tTagLeaf;
    bool Wide = false;

    std::string Caption(bool raw) const override;
    std::string ValueText() const override;
    int KindCode() const override { return 3; }

    int ElementSize() const { return Wide ? 4 : 2; }
    int Count() const { return static_cast<int>(DataSize()) / ElementSize(); }
    std::vector<std::int32_t> GetInts() const;
    void SetInts(const std::vector<std::int32_t>& values);
    void SetInt(int index, std::int32_t value);

  protected:
    std::unique_ptr<tTagLeaf> MakeEmpty() const override;
};

class tRGBLeaf : public tShortsLeaf {
  public:
    using tShortsLeaf::tShortsLeaf;
    std::string Caption(bool raw) const override;
    int KindCode() const override { return 4; }
    // red + 256 x green + 65536 x blue, each part capped to 0..255.
    std::uint32_t GetColor() const;
    void SetColor(std::uint32_t colour);

  protected:
    std::unique_ptr<tTagLeaf> MakeEmpty() const override;
};

class tStringLeaf : public tTagLeaf {
  public:
    using tTagLeaf::tTagLeaf;
    std::string Caption(bool raw) const override;
    int KindCode() const override { return 1; }

  protected:
    std::unique_ptr<tTagLeaf> MakeEmpty() const override;
};

// Structure.
void AppendChild(tTagBranch* branch, std::unique_ptr<tTagTree> node);
void PrependChild(tTagBranch* branch, std::unique_ptr<tTagTree> node);
std::unique_ptr<tTagTree> Unlink(tTagTree* node);
// Puts `node` right after `after` in its parent's list.
void InsertAfter(tTagTree* after, std::unique_ptr<tTagTree> node);
tTagTree* PreviousSibling(const tTagTree* node);
tTagTree* LastSibling(tTagTree* node);
tTagTree* NextWithName(const tTagTree* node);
tTagTree* NextWithOtherName(const tTagTree* node);
bool IsInside(const tTagTree* node, const tTagBranch* branch);

// Names and paths.
std::string UniqueName(const tTagTree* node);
// The unique names of a branch's children, in order, made in one pass.
std::vector<std::string> UniqueNames(const tTagBranch* branch);
std::string UniquePath(const tTagTree* node);
std::string DisplayPath(const tTagTree* node);

// The text of a missing-property error: what + "\"" + path + "\" not found. ...",
// as GetSingle ("Floating point property "), GetInt and GetText raise it.
std::string PropertyErrorText(const char* what, std::string_view path);

// The description of a tag from its name and display path.
std::string DescriptionOf(const std::string& name, const std::string& path);

// Kinds of node.
inline bool IsSurface(const tTagTree* n) {
    return dynamic_cast<const tSurfaceTree*>(n) != nullptr;
}
inline tTagBranch* AsBranch(tTagTree* n) {
    return dynamic_cast<tTagBranch*>(n);
}
inline tTagLeaf* AsLeaf(tTagTree* n) {
    return dynamic_cast<tTagLeaf*>(n);
}

// A leaf of the given class, empty.
std::unique_ptr<tTagLeaf> MakeLeaf(LeafClass cls, const std::string& name);

// Property arithmetic over nested layers.
bool IsEnabled(tTagTree* branch, int index, std::string_view enablePath);
void ScaleProperty(tTagTree* branch, std::string_view path, int index, std::string_view enablePath,
                   double factor);
void OffsetProperty(tTagTree* branch, std::string_view path, int index, bool recurse,
                    std::string_view enablePath, double offset);

// Refuses a value that an element of a number leaf cannot hold (a float
// beyond the 32-bit float range or so close to 0 that it would not be kept
// as written, an integer outside the element's width),
// with an error that names the typed text, the tag and the range.
void CheckElementValue(const tTagLeaf* leaf, double value, const std::string& typed);

// Sets element `index` of a float or integer leaf (integers rounded).
void SetNumber(tTagTree* root, std::string_view path, int index, double value);

// Paths (relative to `branch`) of the leaves under `branch` that `other`
// lacks or holds with other bytes, depth first, each with its leaf.
std::vector<std::pair<std::string, tTagLeaf*>> ListDifferences(tTagTree* branch, tTagTree* other);
// The same, each with the node at its path in `other` (null when missing).
struct TagDifference {
    std::string path;
    tTagLeaf* leaf = nullptr;
    tTagTree* other = nullptr;
};
std::vector<TagDifference> FindDifferences(tTagTree* branch, tTagTree* other);

} // namespace worldtuner
