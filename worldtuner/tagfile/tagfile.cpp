/*
 * Reads and writes tag files: a 16-byte header, then tags made of a four-character name, usually a
 * length, and data. Load takes the bytes either copied or memory-mapped and hands them to
 * LoadImage, which reads the header and calls ReadTag until the bytes run out. ReadTag picks a
 * node type from the name lists, reads a leaf or recurses into a branch, and hands the settings
 * list of SETT to ReadSettings. During a load, image_, prompter_, pos_ and depth_ are shared
 * state, and guards reset them afterwards. Writing goes through ImageWriter: writeNodes leaves
 * zeros for each name and length, writes the data, then patches them.
 */
#include "tagfile/tagfile.h"
#include "common/fileio.h"
#include "common/numtext.h"
#include <algorithm>
#include <cstring>

namespace worldtuner {

namespace {

// listed does a substring search over this text, not a word match, so a name is taken as listed
// wherever its four characters occur in it.
constexpr std::string_view kBranchNames =
    "WLDG ANIM MPFX WATR ATLI.LIGT ATLI.SUN ATLI.BGLI ATLI.LITA ATLI.GHAZ "
    "ATLI.CLDL SRFL SRFL.TERM SRFL.BMTX SRFL.DENS SRFL.VART MPFX.PHOT PEFL "
    "EFID DIFP BINA SETT DNSP TERR";
constexpr std::string_view kStringNames =
    "NAME UNHS HZAS HZCS DESC UHHS HAHS HCHS UNLS ULHS SFNS SFTS NRHS _TER _REN";
constexpr std::string_view kColourNames = "DIFC TRNC DISC LIGC UPSC SDSC AMBC HCOL BCOL RCOL SRFC";
constexpr std::string_view kShortNames = "XPTS YPTS SCAL SIZE _FRM ALTW";
constexpr std::string_view kLongNames = "GSED GFSZ IMHI IMWI EXME BUFS REME";

bool listed(std::string_view list, const std::string& name) {
    return list.find(name) != std::string_view::npos;
}

// SRFL is tested first because it is in the branch list too and must become a tSurfaceTree; the
// lists are then tried in order, and an unlisted name falls through to a singles leaf.
std::unique_ptr<tTagTree> nodeForName(const std::string& name) {
    if (name == "SRFL") return std::make_unique<tSurfaceTree>(name);
    if (listed(kBranchNames, name)) return std::make_unique<tTagBranch>(name);
    if (listed(kStringNames, name)) return std::make_unique<tStringLeaf>(name);
    if (listed(kColourNames, name)) return std::make_unique<tRGBLeaf>(name);
    if (listed(kShortNames, name)) return std::make_unique<tShortsLeaf>(name);
    // Long names are shorts leaves with Wide set.
    if (listed(kLongNames, name)) {
        auto l = std::make_unique<tShortsLeaf>(name);
        l->Wide = true;
        return l;
    }
    return std::make_unique<tSinglesLeaf>(name);
}

// Tag names and type codes as found in a file, for messages: printable
// ASCII stands, any other byte (and the backslash) is shown as \xNN, so that
// a damaged file puts no control bytes on a terminal or into a message box.
std::string shownTag(std::string_view raw) {
    // For example, byte 0x01 is shown as "\x" followed by its two hex digits, and so is the
    // backslash itself, so the output can always be read back unambiguously.
    std::string out;
    for (char ch : raw) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += ch;
        } else {
            out += "\\x" + common::hexDigits(b, 2);
        }
    }
    return out;
}

// Maps the type code of a BINA child to a leaf kind: floa and fclr become wide singles, inte wide
// shorts, colr RGB, and five codes string leaves; any other code throws. TypeCode is kept so that
// writeNodes writes the code back.
std::unique_ptr<tTagLeaf> pluginValue(const std::string& fileName, const std::string& name,
                                      const std::string& code) {
    std::unique_ptr<tTagLeaf> l;
    if (code == "floa" || code == "fclr") {
        auto s = std::make_unique<tSinglesLeaf>(name);
        s->Wide = true;
        l = std::move(s);
    } else if (code == "inte") {
        auto s = std::make_unique<tShortsLeaf>(name);
        s->Wide = true;
        l = std::move(s);
    } else if (code == "colr") {
        l = std::make_unique<tRGBLeaf>(name);
    } else if (code == "tgps" || code == "cstr" || code == "zlob" || code == "blob" || code == "bool") {
        l = std::make_unique<tStringLeaf>(name);
    } else {
        throw Error("Error loading file " + fileName +
                    " Unrecognised TGPGUILib plugin BINA data type: " + shownTag(code));
    }
    l->TypeCode = code;
    // Plugin values carry a big-endian length field and no padding, unlike the other tags.
    l->BigEndian = true;
    l->Padded = false;
    l->HasLengthField = true;
    return l;
}

// The caller must make sure four bytes remain at `at`.
std::string text4(std::span<const std::uint8_t> d, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(d.data() + at), 4);
}

std::uint32_t le32(std::span<const std::uint8_t> d, std::size_t at) {
    return common::loadLE32(d.data() + at);
}
// Bytes 00 00 01 00 give 256.
std::uint32_t be32(std::span<const std::uint8_t> d, std::size_t at) {
    return (static_cast<std::uint32_t>(d[at]) << 24) | (static_cast<std::uint32_t>(d[at + 1]) << 16) |
           (static_cast<std::uint32_t>(d[at + 2]) << 8) | d[at + 3];
}

// 5 gives 8, 8 stays 8, 0 stays 0.
std::int64_t roundUp4(std::int64_t v) {
    return (v + 3) / 4 * 4;
}

} // namespace

// Characters 8 to 12 of the header name the kind; a header shorter than 13 characters or an
// unknown word counts as a world.
int tTagFile::KindOfHeader(const std::string& header) {
    if (header.size() < 13) return kWorld;
    std::string k = header.substr(8, 5);
    if (k == "WORLD") return kWorld;
    if (k == "ATMOS") return kAtmosphere;
    if (k == "SURFM") return kSurfaceMap;
    if (k == "TERRA") return kTerrain;
    return kWorld;
}

// Loads at once; a failure leaves the constructor as an Error exception.
tTagFile::tTagFile(const std::string& fileName, common::Prompter* prompter) : FileName(fileName) {
    Load(prompter);
}

tTagFile::tTagFile(const std::string& fileName, common::Prompter* prompter, LeafBytes leafBytes)
    : FileName(fileName) {
    Load(prompter, leafBytes);
}

// Copied reads the whole file into a buffer that lives only for the parse, so every leaf gets its
// own copy of its data.
void tTagFile::Load(common::Prompter* prompter, LeafBytes leafBytes) {
    std::string err;
    if (leafBytes == LeafBytes::Copied) {
        common::Bytes bytes;
        if (!common::readFile(FileName, bytes, &err)) throw Error(err);
        LoadImage(bytes, prompter);
        return;
    }
    // Mapped: big leaves refer to their bytes where they lie in the file.
    auto file = std::make_shared<common::MappedFile>();
    if (!file->open(FileName, &err)) throw Error(err);
    // mapping_ is set only for the parse, so that ReadTag can pass it to the big leaves that refer
    // to the mapped bytes; the Reset guard clears it on return or on an exception.
    mapping_ = file;
    struct Reset {
        tTagFile* f;
        ~Reset() { f->mapping_.reset(); }
    } reset{this};
    LoadImage(file->bytes(), prompter);
}

void tTagFile::LoadFromBytes(const common::Bytes& bytes, common::Prompter* prompter) {
    LoadImage(bytes, prompter);
}

// The file-name prefix is only added when there is a name; LoadFromBytes may have none.
std::string tTagFile::InFile(const std::string& message) const {
    return FileName.empty() ? message : "Error loading file " + FileName + " " + message;
}

void tTagFile::LoadImage(std::span<const std::uint8_t> bytes, common::Prompter* prompter) {
    // Header plus at least one byte of tags.
    if (bytes.size() <= 16) WT_FAIL(InFile("Defective file: too short for header."));
    image_ = bytes;
    prompter_ = prompter;
    struct Reset {
        tTagFile* f;
        ~Reset() {
            f->image_ = {};
            f->prompter_ = nullptr;
        }
    } reset{this};

    std::string header(reinterpret_cast<const char*>(bytes.data()), 16);
    int kind = KindOfHeader(header);
    Header = header;
    Kind = kind;
    pos_ = 16;
    depth_ = 0;
    // The whole file is the enclosing extent of each top-level tag.
    std::unique_ptr<tTagTree> first = ReadTag("", nullptr, bytes.size());
    // Stray bytes too few for a tag at the end of the file are passed over.
    if (bytes.size() - pos_ < 4) pos_ = bytes.size();
    // A file that is exactly one branch tag uses that branch as its root; anything else gets an
    // invented root chosen by kind.
    if (pos_ >= bytes.size() && first->IsBranch()) {
        Root = std::move(first);
        return;
    }
    std::unique_ptr<tTagBranch> root;
    if (kind == kWorld)
        root = std::make_unique<tWorldTree>("(World file)");
    else if (kind == kTerrain)
        root = std::make_unique<tMapTree>("(Terrain file)");
    else
        root = std::make_unique<tMapTree>("(Broken file)");
    // A negative Length makes writeNodes write no name or length for this root, so its children
    // follow the file header directly.
    root->Length = -1;
    if (kind == kTerrain) root->HasLengthField = false;
    tTagTree* last = first.get();
    AppendChild(root.get(), std::move(first));
    while (pos_ < bytes.size()) {
        // Linked after the last one read: appending stays constant time.
        std::unique_ptr<tTagTree> next = ReadTag("", nullptr, bytes.size());
        tTagTree* made = next.get();
        InsertAfter(last, std::move(next));
        last = made;
        if (bytes.size() - pos_ < 4) pos_ = bytes.size();
    }
    Root = std::move(root);
}

// Reads one tag at pos_ and leaves pos_ after its data and padding. enclosingEnd is where the
// parent's data ends; it sizes BINA and bounds a cut-off leaf.
std::unique_ptr<tTagTree> tTagFile::ReadTag(const std::string& path, tTagTree* parent,
                                            std::size_t enclosingEnd) {
    const std::span<const std::uint8_t> d = image_;
    const std::size_t size = d.size();
    if (size - pos_ < 4)
        throw Error("Error loading file " + FileName + " Tag  is cut off by the end of the file.");
    const std::string marker = text4(d, pos_);
    // The name as messages show it (made only for a message).
    auto shown = [&] { return shownTag(marker); };
    auto cutOff = [&] {
        return Error("Error loading file " + FileName + " Tag " + shown() +
                     " is cut off by the end of the file.");
    };
    std::string name = marker;
    // A name starting with a zero byte is kept with \2 there; writeNodes turns it back into zero.
    if (name[0] == '\0') name[0] = '\2';
    pos_ += 4;

    const bool terrain = Kind == kTerrain;
    // Children of BINA are plugin values: a type code, a big-endian length, and unpadded data.
    const bool inBina = parent && parent->Name == "BINA";
    std::unique_ptr<tTagTree> node;
    bool plugin = false;
    if (name == "BINA") {
        node = std::make_unique<tTagBranch>(name);
    } else if (inBina) {
        // The type code and the length need 8 bytes.
        if (size - pos_ < 8) throw cutOff();
        node = pluginValue(FileName, name, text4(d, pos_));
        plugin = true;
    } else {
        node = nodeForName(name);
    }

    std::int64_t length = 0;
    // Terrain tags have no length field; the length follows from the name. ALTW takes everything
    // except the last 4 bytes of the file: in a 1000-byte file with pos_ at 200, its length is
    // 796.
    if (terrain) {
        node->HasLengthField = false;
        node->Padded = name != "ALTW";
        if (name == "XPTS" || name == "YPTS" || name == "SIZE")
            length = 2;
        else if (name == "SCAL")
            length = 12;
        else if (name == "CRAD" || name == "CRVM")
            length = 4;
        else if (name == "ALTW")
            length = static_cast<std::int64_t>(size) - 4 - static_cast<std::int64_t>(pos_);
        else if (name == "EOF ")
            length = 0;
        else
            throw Error("Error loading file " + FileName + " Unknown tag in terrain file: " + shown());
    } else if (name == "BINA") {
        // BINA has no length of its own and runs to the end of its parent.
        node->HasLengthField = false;
        node->Padded = false;
        length = static_cast<std::int64_t>(enclosingEnd) - static_cast<std::int64_t>(pos_);
    } else if (plugin) {
        // The length follows the 4-byte type code. Values above 0x7FFFFFFF are made negative
        // (0xFFFFFFFF becomes -1) so that the check below rejects them.
        length = be32(d, pos_ + 4);
        if (length > 0x7FFFFFFF) length -= 0x100000000LL;
        pos_ += 8;
    } else {
        // A world-style tag in a file whose header is the terrain header fails the load.
        if (Header == kTerrainHeader) WT_FAIL(InFile("Unexpected file situation - header is " + Header));
        if (size - pos_ < 4) throw cutOff();
        // Read as a signed 32-bit little-endian number, so a high bit gives a negative length.
        length = static_cast<std::int32_t>(le32(d, pos_));
        pos_ += 4;
    }
    if (length < 0)
        throw Error("Error loading file " + FileName + " Tag " + shown() +
                    " has an invalid length: " + std::to_string(length) + ".");

    // Padded data takes a multiple of 4 bytes: a length of 5 uses 8.
    std::int64_t extent = node->Padded ? roundUp4(length) : length;
    const bool isBranch = node->IsBranch();
    // When the data runs past the file, a branch throws. A leaf is warned about and cut to what is
    // left of its parent (at least 0 bytes), with no padding after it.
    if (static_cast<std::int64_t>(pos_) + extent > static_cast<std::int64_t>(size)) {
        if (isBranch)
            throw Error("Error loading file " + FileName + " Tag " + shown() +
                        " will read off end of buffer.  Length: " + std::to_string(length) + ".");
        if (prompter_)
            prompter_->message(
                "Worldtuner",
                "Warning: corrupted subtag of " + shownTag(path) +
                    " found.  This file may not save correctly.  This problem is known to occur "
                    "in files that hold photo-effects plug-in data.  Please send the file to " +
                    kReportAddress + ".\nFile: " + FileName,
                common::Icon::Warning);
        length = extent = std::max<std::int64_t>(0, static_cast<std::int64_t>(enclosingEnd) -
                                                        static_cast<std::int64_t>(pos_));
    }
    node->Length = static_cast<std::int32_t>(length);

    // Leaves of 64 KiB or more from a mapped file refer to the mapping; everything else is copied.
    if (auto* leaf = dynamic_cast<tTagLeaf*>(node.get())) {
        // Small values are always copied: they are what edits and captions read.
        constexpr std::int64_t kReferredBytes = 1 << 16;
        if (mapping_ && length >= kReferredBytes)
            leaf->ReferData(d.subspan(pos_, static_cast<std::size_t>(length)), mapping_);
        else
            leaf->SetData(std::string(reinterpret_cast<const char*>(d.data() + pos_),
                                      static_cast<std::size_t>(length)));
        pos_ += static_cast<std::size_t>(extent);
        return node;
    }

    auto* branch = static_cast<tTagBranch*>(node.get());
    // The nesting limit bounds the recursion of ReadTag on a damaged or hostile file.
    if (depth_ >= kMaxTagNesting)
        throw Error("Error loading file " + FileName + " Tag " + shown() + " is nested more than " +
                    std::to_string(kMaxTagNesting) + " tags deep.");
    // The guard undoes the increment on return and on an exception.
    struct Depth {
        int& d;
        explicit Depth(int& v) : d(v) { ++d; }
        ~Depth() { --d; }
    } depth{depth_};
    const std::size_t dataStart = pos_;
    const std::size_t end = pos_ + static_cast<std::size_t>(extent);
    const std::string childPath = path + "." + name;
    tTagTree* last = nullptr;
    while (pos_ < end) {
        // A SETT holding STNG is parsed as a text list, bounded by the unpadded length. pos_ then
        // jumps to the padded end, and last is found again because ReadSettings appended the node
        // itself.
        if (name == "SETT" && end - pos_ >= 4 && text4(d, pos_) == "STNG") {
            ReadSettings(branch, std::min(end, dataStart + static_cast<std::size_t>(length)));
            pos_ = end;
            last = LastSibling(branch->Head);
        } else {
            std::unique_ptr<tTagTree> child = ReadTag(childPath, branch, end);
            tTagTree* made = child.get();
            if (last)
                InsertAfter(last, std::move(child));
            else
                AppendChild(branch, std::move(child));
            last = made;
        }
        // A child that read past its parent's end fails the load.
        if (pos_ > end)
            WT_FAIL(InFile("Buffer got overrun by " + std::to_string(pos_ - end) + " characters in tag " +
                           shown() + "."));
        // Fewer than 4 remaining bytes (padding) are skipped.
        if (end - pos_ < 4) pos_ = end;
    }
    return node;
}

// Parses the STNG list of records "name;type;value;". A type starting with C or c takes two more
// fields, so "b;C;1;2;3;" gives the value "1;2;3". The raw bytes are kept in RawList, which
// writeNodes writes back unchanged.
void tTagFile::ReadSettings(tTagBranch* sett, std::size_t end) {
    const std::span<const std::uint8_t> d = image_;
    auto stng = std::make_unique<tTagBranch>("STNG");
    stng->HasRawList = true;
    stng->RawList.assign(reinterpret_cast<const char*>(d.data() + pos_), end - pos_);
    stng->Length = static_cast<std::int32_t>(end - pos_);
    // Assumes at least 5 bytes; the records start after them.
    std::size_t p = pos_ + 5; // "STNG" and one byte that is passed over

    // One field up to its ";". False when the list ended inside it.
    auto field = [&](std::string& out) {
        out.clear();
        while (p < end) {
            char c = static_cast<char>(d[p]);
            // A zero byte ends the list and is not consumed, so the loop below stops on it.
            if (c == '\0') return false;
            ++p;
            if (c == ';') return true;
            out += c;
        }
        return false;
    };
    tTagTree* last = nullptr;
    for (;;) {
        if (p >= end || d[p] == 0) break;
        std::string name, type, value;
        bool ok = field(name);
        if (name.empty()) break;
        ok = ok && field(type);
        if (ok) {
            ok = field(value);
            if (ok && !type.empty() && (type[0] == 'C' || type[0] == 'c')) {
                std::string part;
                for (int k = 0; k < 2 && ok; ++k) {
                    ok = field(part);
                    value += ";" + part;
                }
            }
        }
        // A record cut short is still added, with the fields read so far.
        auto rec = std::make_unique<tTagBranch>(name);
        auto t = std::make_unique<tStringLeaf>("(Type)", type);
        auto v = std::make_unique<tStringLeaf>("(Value)", value);
        t->Length = static_cast<std::int32_t>(type.size());
        v->Length = static_cast<std::int32_t>(value.size());
        AppendChild(rec.get(), std::move(t));
        AppendChild(rec.get(), std::move(v));
        tTagTree* made = rec.get();
        if (last)
            InsertAfter(last, std::move(rec));
        else
            AppendChild(stng.get(), std::move(rec));
        last = made;
        // An unfinished field or an empty type ends the list after this record.
        if (!ok || type.empty()) break;
    }
    AppendChild(sett, std::move(stng));
}

namespace {

// A file image under construction: the small bytes (tags, lengths, short
// values) gathered here, the data of big leaves referenced where the tree
// holds it, so that writing a big terrain copies none of its elevations.
class ImageWriter {
  public:
    // Leaf data of at least this many bytes is referenced, not copied.
    static constexpr std::size_t kReferenceBytes = 1 << 16;

    // The full image size, own bytes plus referenced bytes.
    std::size_t size() const { return size_; }
    // Where the next own byte goes (for patching it later).
    std::size_t ownPos() const { return own_.size(); }
    void text(std::string_view t) {
        own_.insert(own_.end(), t.begin(), t.end());
        size_ += t.size();
    }
    void zeros(std::size_t n) {
        own_.insert(own_.end(), n, 0);
        size_ += n;
    }
    // Small data is copied into own_. A big piece is recorded with the own-byte position it
    // follows, so Pieces can put it back in order.
    void leafData(const common::WritePiece& data) {
        if (data.bytes.size() < kReferenceBytes) {
            own_.insert(own_.end(), data.bytes.begin(), data.bytes.end());
            size_ += data.bytes.size();
            return;
        }
        pieces_.push_back({own_.size(), data});
        size_ += data.bytes.size();
    }
    // Positions, not pointers, must be kept across writes, because own_ can reallocate when it
    // grows.
    std::uint8_t* own(std::size_t at) { return own_.data() + at; }

    // The pieces in file order (valid while the writer and the tree live).
    std::vector<common::WritePiece> Pieces() const {
        // With 100 own bytes and one reference at ownAt 40, the pieces are own[0..40), the
        // reference, then own[40..100).
        std::vector<common::WritePiece> out;
        std::size_t from = 0;
        for (const Reference& r : pieces_) {
            out.push_back({{own_.data() + from, r.ownAt - from}});
            out.push_back(r.data);
            from = r.ownAt;
        }
        out.push_back({{own_.data() + from, own_.size() - from}});
        return out;
    }
    void AppendTo(common::ByteWriter& w) const {
        for (const auto& p : Pieces())
            w.bytes(p.bytes);
    }

  private:
    struct Reference {
        std::size_t ownAt; // the own bytes before it
        common::WritePiece data;
    };
    common::Bytes own_;
    std::vector<Reference> pieces_;
    std::size_t size_ = 0;
};

// Writes the node and every sibling after it. Name and length are first written as zeros and
// patched once the data is written, because the length is only known then.
void writeNodes(ImageWriter& w, tTagTree* node) {
    for (tTagTree* n = node; n; n = n->Next) {
        auto* branch = dynamic_cast<tTagBranch*>(n);
        // A settings list is written as its raw bytes, with nothing added.
        if (branch && branch->HasRawList) {
            w.leafData(
                {{reinterpret_cast<const std::uint8_t*>(branch->RawList.data()), branch->RawList.size()}});
            continue;
        }
        auto* leaf = dynamic_cast<tTagLeaf*>(n);
        const std::size_t start = w.size();
        const std::size_t ownStart = w.ownPos();
        // Nodes with a negative Length (invented roots) get no name, type code or length, only
        // their contents.
        const bool header = n->Length >= 0;
        const bool typed = leaf && !leaf->TypeCode.empty();
        std::size_t lenPos = 0;
        if (header) w.zeros(4);
        if (header && typed) {
            std::string code = leaf->TypeCode;
            code.resize(4, '\0');
            w.text(code);
        }
        if (header && n->HasLengthField) {
            lenPos = w.ownPos();
            w.zeros(4);
        }
        if (branch)
            writeNodes(w, branch->Head);
        else if (leaf)
            w.leafData(leaf->DataPiece());
        const std::size_t dataEnd = w.size();
        // The padding counts from the tag's start, header included: 4 name, 4 length and 6 data
        // bytes are 14 bytes, padded by 2 to 16.
        if (n->Padded) w.zeros((4 - (w.size() - start) % 4) % 4);
        if (header && n->HasLengthField) {
            // The data size without the name, the length and any type code: 14 bytes written with
            // no type code give 6.
            auto len = static_cast<std::int32_t>(dataEnd - start - 8 - (typed ? 4 : 0));
            auto u = static_cast<std::uint32_t>(len);
            // The bytes are swapped before the little-endian store, so the file holds the length
            // big-endian.
            if (leaf && leaf->BigEndian)
                u = (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
            common::storeLE32(w.own(lenPos), u);
            // The tree's Length is updated to what was written.
            n->Length = len;
        }
        if (header) {
            std::string name = n->Name;
            name.resize(4, '\0');
            if (name[0] == '\2') name[0] = '\0';
            std::memcpy(w.own(ownStart), name.data(), 4);
        }
    }
}

// The header (blank-padded to 16 characters) and the tree.
void writeImage(ImageWriter& w, const std::string& header, tTagTree* root) {
    // The header is padded with blanks to 16 characters, or cut to 16.
    std::string h = header;
    h.resize(16, ' ');
    w.text(h);
    if (root) writeNodes(w, root);
}

} // namespace

// Writes a subtree without the file header.
void WriteTree(common::ByteWriter& w, tTagTree* node) {
    ImageWriter image;
    writeNodes(image, node);
    image.AppendTo(w);
}

// Builds the whole file in one buffer, sized in advance from the writer.
common::Bytes tTagFile::Image() const {
    ImageWriter image;
    writeImage(image, Header, Root.get());
    common::ByteWriter w(image.size());
    image.AppendTo(w);
    return w.take();
}

// Hands the pieces straight to an atomic write, so big leaf data is never copied into one buffer;
// a failed write throws.
void tTagFile::Save() const {
    ImageWriter image;
    writeImage(image, Header, Root.get());
    std::string err;
    if (!common::writeFileAtomic(FileName, image.Pieces(), &err)) throw Error(err);
}

} // namespace worldtuner
