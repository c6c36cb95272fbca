// Reader and writer of Terragen's chunked files: worlds, atmospheres,
// surface maps (and their repositories) and terrains.
#pragma once
#include "common/bytes.h"
#include "common/prompter.h"
#include "tagtree/tagtree.h"
#include <memory>
#include <span>
#include <string>

namespace worldtuner {

// Deepest nesting of branches a file may have. Real files nest a few levels
// (layers inside layers a few dozen at most); the bound keeps the reader and
// everything that walks the tree afterwards within the stack.
inline constexpr int kMaxTagNesting = 256;

enum FileKind { kWorld = 0, kAtmosphere = 1, kSurfaceMap = 2, kTerrain = 3 };

inline constexpr const char* kWorldHeader = "TERRAGENWORLD2  ";
inline constexpr const char* kAtmosphereHeader = "TERRAGENATMOSPH2";
inline constexpr const char* kSurfaceHeader = "TERRAGENSURFMAP2";
inline constexpr const char* kTerrainHeader = "TERRAGENTERRAIN ";

class tTagFile {
  public:
    // An empty file, filled by its owner.
    tTagFile() = default;
    // Reads the file at once. The prompter shows the warning about a leaf
    // that runs past the end of the file (none: the warning is skipped).
    explicit tTagFile(const std::string& fileName, common::Prompter* prompter = nullptr);

    // How the leaves hold their bytes: copied (the tree outlives the file as
    // it was read), or, for big leaves, left in the mapped file until they
    // are read or changed (runs that read the file, write it and end: the
    // file must not be cut short meanwhile).
    enum class LeafBytes { Copied, Mapped };
    tTagFile(const std::string& fileName, common::Prompter* prompter, LeafBytes leafBytes);

    std::string FileName;
    std::string Header; // 16 characters
    int Kind = kWorld;
    std::unique_ptr<tTagTree> Root;

    void Load(common::Prompter* prompter = nullptr, LeafBytes leafBytes = LeafBytes::Copied);
    void Save() const;
    // The file image Save writes.
    common::Bytes Image() const;

    // Decodes an image held in memory (FileName names it in messages).
    void LoadFromBytes(const common::Bytes& bytes, common::Prompter* prompter = nullptr);

    static int KindOfHeader(const std::string& header);

  private:
    std::unique_ptr<tTagTree> ReadTag(const std::string& path, tTagTree* parent, std::size_t enclosingEnd);
    void ReadSettings(tTagBranch* sett, std::size_t end);

    void LoadImage(std::span<const std::uint8_t> bytes, common::Prompter* prompter);
    // A message about the file's bytes, saying which file it is.
    std::string InFile(const std::string& message) const;

    std::span<const std::uint8_t> image_;
    std::shared_ptr<const common::MappedFile> mapping_; // the mapped file, when big leaves refer to it
    std::size_t pos_ = 0;
    int depth_ = 0; // branches open while reading
    common::Prompter* prompter_ = nullptr;
};

// Writes a node and its following siblings.
void WriteTree(common::ByteWriter& w, tTagTree* node);

} // namespace worldtuner
