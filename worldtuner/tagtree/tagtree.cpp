/*
 * Implements the tag tree that the file reader builds. Branches own their children through a
 * singly linked Head/Next chain with Parent back-links and delete them on destruction. Lookups
 * walk dotted paths of unique names, in which repeated names carry a digit suffix. Leaves keep raw
 * bytes and decode them on demand as floats, 16- or 32-bit integers, colours or text, copying
 * bytes out of a mapped file only on first use. Free functions edit the structure, scale or offset
 * a number through whole subtrees, list leaves that differ between two trees, and check typed
 * values against a leaf's range.
 */
#include "tagtree/tagtree.h"
#include "common/numtext.h"
#include "common/rounding.h"
#include "tagtree/mapgrid.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace worldtuner {

const char* const kReportAddress = "the Worldtuner issue page of the Terragen suite project";

AssertionFailure::AssertionFailure(const std::string& message, const char* unit, int line)
    : Error(message + " (" + unit + ", line " + std::to_string(line) + ")"), message_(message) {}

void assertionFailed(const std::string& message, const char* unit, int line) {
    throw AssertionFailure(message, unit, line);
}

std::string checkFailureText(const std::string& message) {
    std::string m = message;
    std::replace(m.begin(), m.end(), '\0', '_');
    return std::string(
               "An assertion has failed.  This indicates either a bug in this program, or an error in a "
               "data file that was not detected earlier.  Please email ") +
           kReportAddress +
           ", attaching any relevant data files, with a description of what happened and the exception "
           "produced:\n" +
           m;
}

void checkFailed(const std::string& message) {
    throw Error(checkFailureText(message));
}

// `what` is a prefix with its trailing space, so "Integer property " and "ANIM._FRM" give: Integer
// property "ANIM._FRM" not found, followed by the request to report it.
std::string PropertyErrorText(const char* what, std::string_view path) {
    return std::string(what) + "\"" + std::string(path) +
           "\" not found.  This indicates a bug in this program or a faulty data file.  Please send all "
           "relevant files and a description of what happened to " +
           kReportAddress + ".";
}

namespace {

// A negative indent gives no blanks instead of a string of enormous length from a negative value
// cast to size_t.
std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(std::max(n, 0)), ' ');
}

} // namespace

// ---------------------------------------------------------------- tTagTree

tTagTree::tTagTree(const std::string& name) {
    // Named with its class, since a derived override would not run from a base constructor anyway.
    tTagTree::SetName(name);
}
// Each link is told its layer is gone. The next link is read and the link unhooked before
// LayerFreed, so the walk never depends on the link after its callback.
tTagTree::~tTagTree() {
    for (tPreviewCacheLink* link = PreviewCache; link;) {
        tPreviewCacheLink* next = link->NextLink;
        link->NextLink = nullptr;
        link->LayerFreed();
        link = next;
    }
    PreviewCache = nullptr;
}

// Pushed to the front of the chain in constant time.
void tTagTree::AttachPreviewCache(tPreviewCacheLink* link) {
    link->NextLink = PreviewCache;
    PreviewCache = link;
}

// Walking a pointer to each link field removes the head and an inner link alike. A link not in the
// chain leaves it untouched.
void tTagTree::DetachPreviewCache(tPreviewCacheLink* link) {
    for (tPreviewCacheLink** at = &PreviewCache; *at; at = &(*at)->NextLink)
        if (*at == link) {
            *at = link->NextLink;
            link->NextLink = nullptr;
            return;
        }
}

// A leaf has no children, so only the empty path resolves, to the node itself.
tTagTree* tTagTree::Find(std::string_view path, bool quiet) {
    if (path.empty()) return this;
    if (quiet) return nullptr;
    throw Error("Tag " + std::string(path) + " not found.");
}

std::string tTagTree::Caption(bool raw) const {
    return raw ? Name : Description();
}

void tTagTree::WriteText(std::string& out, int indent) const {
    out += blanks(indent);
    out += Caption(false);
    out += '\n';
}

std::string tTagTree::Description() const {
    return DescriptionOf(Name, DisplayPath(this));
}

// quiet covers only a missing node. Finding a branch where a leaf was expected always throws the
// report text through checkFailed.
tTagLeaf* tTagTree::FindLeaf(std::string_view path, bool quiet) {
    tTagTree* n = Find(path, quiet);
    if (!n) return nullptr;
    auto* leaf = dynamic_cast<tTagLeaf*>(n);
    if (!leaf) checkFailed("Expected to find leaf, not branch.  Tag found: " + n->Name + ".");
    return leaf;
}

tSinglesLeaf* tTagTree::FindSingles(std::string_view path, bool quiet) {
    tTagLeaf* leaf = FindLeaf(path, quiet);
    if (!leaf) return nullptr;
    auto* s = dynamic_cast<tSinglesLeaf*>(leaf);
    if (!s) checkFailed("Expected to find floating point tag, but didn't.  Tag found: " + leaf->Name + ".");
    return s;
}

tShortsLeaf* tTagTree::FindInts(std::string_view path, bool quiet) {
    tTagLeaf* leaf = FindLeaf(path, quiet);
    if (!leaf) return nullptr;
    auto* s = dynamic_cast<tShortsLeaf*>(leaf);
    if (!s) checkFailed("Expected to find short integer tag, but didn't.  Tag found: " + leaf->Name + ".");
    return s;
}

// The quiet lookup lets a missing leaf raise the property message rather than the bare "Tag not
// found". The whole leaf is decoded to read one element.
float tTagTree::GetSingle(std::string_view path, int index) {
    tSinglesLeaf* leaf = FindSingles(path, true);
    if (!leaf) throw Error(PropertyErrorText("Floating point property ", path));
    auto v = leaf->GetSingles();
    if (index < 0 || index >= static_cast<int>(v.size()))
        throw Error("Element " + std::to_string(index) + " of " + std::string(path) + " does not exist.");
    return v[static_cast<std::size_t>(index)];
}

std::int32_t tTagTree::GetInt(std::string_view path, int index) {
    tShortsLeaf* leaf = FindInts(path, true);
    if (!leaf) throw Error(PropertyErrorText("Integer property ", path));
    auto v = leaf->GetInts();
    if (index < 0 || index >= static_cast<int>(v.size()))
        throw Error("Element " + std::to_string(index) + " of " + std::string(path) + " does not exist.");
    return v[static_cast<std::size_t>(index)];
}

std::string tTagTree::GetText(std::string_view path) {
    tTagLeaf* leaf = FindLeaf(path, true);
    if (!leaf) throw Error(PropertyErrorText("Property ", path));
    return leaf->GetData();
}

// An existing leaf takes the new bytes whatever its class. Otherwise the path splits at its last
// dot, so "ANIM._FRM" makes _FRM inside ANIM, and a path without a dot adds the leaf to this node.
// The new leaf becomes the first child, and its Length is set here because SetData does not set
// it.
void tTagTree::SetOrCreate(std::string_view path, const std::string& bytes, LeafClass cls, bool create) {
    if (tTagLeaf* leaf = FindLeaf(path, true)) {
        leaf->SetData(bytes);
        return;
    }
    if (!create) throw Error(PropertyErrorText("Property ", path));
    auto dot = path.rfind('.');
    std::string_view branchPath = dot == std::string_view::npos ? std::string_view() : path.substr(0, dot);
    std::string_view name = dot == std::string_view::npos ? path : path.substr(dot + 1);
    tTagTree* target = Find(branchPath, false);
    auto* branch = dynamic_cast<tTagBranch*>(target);
    // Find above already threw if the branch path was missing, so this is reached only when that
    // path names a leaf.
    if (!branch) throw Error("Tag " + std::string(branchPath) + " not found.");
    auto leaf = MakeLeaf(cls, std::string(name));
    leaf->SetData(bytes);
    leaf->Length = static_cast<std::int32_t>(bytes.size());
    PrependChild(branch, std::move(leaf));
}

// ---------------------------------------------------------------- tTagBranch

tTagBranch::tTagBranch(const std::string& name) : tTagTree(name) {}

// Deletes the whole sibling chain; Head is cleared first so no pointer to freed children remains.
tTagBranch::~tTagBranch() {
    tTagTree* n = Head;
    Head = nullptr;
    while (n) {
        tTagTree* next = n->Next;
        delete n;
        n = next;
    }
}

tTagTree* tTagBranch::Find(std::string_view path, bool quiet) {
    if (path.empty()) return this;
    auto dot = path.find('.');
    std::string_view seg = dot == std::string_view::npos ? path : path.substr(0, dot);
    // A child answers to its name when no sibling shares it, else to its name
    // followed by its place among the namesakes (see UniqueName): only
    // children named `seg` or `seg` less its last character can match, and
    // one pass counting those finds the match without naming every child.
    const std::string_view stem = seg.empty() ? seg : seg.substr(0, seg.size() - 1);
    // For example, with children LAYR, LAYR and LAYR, the segment "LAYR2" has stem "LAYR",
    // wholeCount 0 and stemCount 3.
    int wholeCount = 0, stemCount = 0;
    for (tTagTree* c = Head; c; c = c->Next) {
        if (c->Name == seg)
            ++wholeCount;
        else if (!seg.empty() && c->Name == stem)
            ++stemCount;
    }
    int stemBefore = 0;
    // The walk runs only when a match is possible: exactly one child with the whole name, or two
    // or more namesakes of the stem. Two children named LAYR make a bare "LAYR" unreachable here.
    for (tTagTree* c = Head; c && (wholeCount == 1 || stemCount >= 2); c = c->Next) {
        bool match = false;
        if (c->Name == seg) {
            match = wholeCount == 1;
        } else if (!seg.empty() && c->Name == stem) {
            // The suffix is the digit '1' plus the namesakes passed so far, so the second LAYR
            // answers to "LAYR2", matching UniqueName.
            match = static_cast<char>(49 + stemBefore) == seg.back();
            ++stemBefore;
        }
        if (match) {
            if (dot == std::string_view::npos) return c;
            // The rest of the path goes to the child. A leaf child then resolves only an empty
            // rest.
            return c->Find(path.substr(dot + 1), quiet);
        }
    }
    if (quiet) return nullptr;
    throw Error("Tag " + std::string(path) + " not found.");
}

// kNoValue marks "no value yet". This branch's own element counts only when its enable flag is on,
// and each child's result joins the running extreme unless that result is kNoValue.
float tTagBranch::Extreme(std::string_view path, int index, std::string_view enablePath, bool max) {
    float v = kNoValue;
    if (IsEnabled(this, index, enablePath)) v = GetSingle(path, index);
    for (tTagTree* c = Head; c; c = c->Next) {
        float cv = max ? c->MaxOf(path, index, enablePath) : c->MinOf(path, index, enablePath);
        if (v == kNoValue)
            v = cv;
        else if (cv != kNoValue)
            v = max ? std::max(v, cv) : std::min(v, cv);
    }
    return v;
}

float tTagBranch::MaxOf(std::string_view path, int index, std::string_view enablePath) {
    return Extreme(path, index, enablePath, true);
}
float tTagBranch::MinOf(std::string_view path, int index, std::string_view enablePath) {
    return Extreme(path, index, enablePath, false);
}

std::unique_ptr<tTagTree> tTagBranch::Clone(bool deep) const {
    std::unique_ptr<tTagBranch> copy;
    // The concrete branch type is chosen by dynamic_cast so the copy keeps the subclass behaviour
    // of Caption, FrameNumber and the rest.
    if (dynamic_cast<const tSurfaceTree*>(this))
        copy = std::make_unique<tSurfaceTree>(Name);
    else if (dynamic_cast<const tWorldTree*>(this))
        copy = std::make_unique<tWorldTree>(Name);
    else if (auto* terrain = dynamic_cast<const tMapTree*>(this)) {
        // A terrain's copy keeps its heights as they are now, flips included.
        auto map = std::make_unique<tMapTree>(Name);
        if (deep && terrain->Map) {
            // The grid is copied and pointed at the new tree, which will delete it in its
            // destructor. A shallow copy leaves Map empty for GetMap to build again.
            map->Map = new tTerraMap(*terrain->Map);
            map->Map->Tree = map.get();
        }
        copy = std::move(map);
    } else
        copy = std::make_unique<tTagBranch>(Name);
    copy->Length = Length;
    copy->HasLengthField = HasLengthField;
    copy->Padded = Padded;
    copy->Expanded = Expanded;
    copy->HasRawList = HasRawList;
    copy->RawList = RawList;
    // A shallow clone copies the branch's own fields but has no children. A deep one clones each
    // child and links the copies in the same order with Parent set.
    if (deep) {
        tTagTree* last = nullptr;
        for (tTagTree* c = Head; c; c = c->Next) {
            tTagTree* cc = c->Clone(true).release();
            cc->Parent = copy.get();
            if (last)
                last->Next = cc;
            else
                copy->Head = cc;
            last = cc;
        }
    }
    return copy;
}

void tTagBranch::WriteText(std::string& out, int indent) const {
    tTagTree::WriteText(out, indent);
    for (tTagTree* c = Head; c; c = c->Next)
        c->WriteText(out, indent + 2);
}

// ---------------------------------------------------------------- tWorldTree

std::int32_t tWorldTree::FrameNumber() {
    // Returns -1 when the frame leaf is missing or holds no element.
    tShortsLeaf* leaf = FindInts("ANIM._FRM", true);
    if (!leaf) return -1;
    auto v = leaf->GetInts();
    return v.empty() ? -1 : v[0];
}

void tWorldTree::SetFrameNumber(std::int32_t n) {
    // The number is stored as four little-endian bytes: 258 becomes 02 01 00 00.
    std::string b(4, '\0');
    auto u = static_cast<std::uint32_t>(n);
    for (int i = 0; i < 4; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
    SetOrCreate("ANIM._FRM", b, LeafClass::Shorts, true);
}

std::string tWorldTree::RenderPath() {
    tTagLeaf* leaf = FindLeaf("ANIM._REN", true);
    return leaf ? leaf->GetData() : std::string();
}

void tWorldTree::SetRenderPath(const std::string& text) {
    SetOrCreate("ANIM._REN", text, LeafClass::String, true);
}

// ---------------------------------------------------------------- tSurfaceTree

std::string tSurfaceTree::Caption(bool raw) const {
    // Uses the first NAME child that is a leaf, and "(surface)" when there is none.
    if (raw) return Name;
    for (tTagTree* c = Head; c; c = c->Next) {
        if (c->Name == "NAME") {
            if (auto* leaf = dynamic_cast<tTagLeaf*>(c)) {
                // The name ends at its terminating zero byte.
                const std::string& d = leaf->GetData();
                return d.substr(0, d.find('\0'));
            }
        }
    }
    return "(surface)";
}

void tSurfaceTree::WriteSurfaceInfo(std::string& out, int indent) {
    // TERM.DIFC is looked up with quiet false, so a surface without it throws.
    WT_ASSERT(Head != nullptr, "Broken surface has no children");
    out += blanks(indent);
    out += Caption(false);
    out += ' ';
    out += FindLeaf("TERM.DIFC", false)->Caption(false);
    out += '\n';
    // Recurses only over the run of surfaces at the head of the chain and stops at the first child
    // that is not one.
    for (tTagTree* c = Head; c && IsSurface(c); c = c->Next)
        static_cast<tSurfaceTree*>(c)->WriteSurfaceInfo(out, indent + 2);
}

// ---------------------------------------------------------------- tMapTree

tMapTree::tMapTree(const std::string& name) : tTagBranch(name) {}
tMapTree::~tMapTree() {
    delete Map;
}

// ---------------------------------------------------------------- leaves

tTagLeaf::tTagLeaf(const std::string& name) : tTagTree(name) {}
tTagLeaf::tTagLeaf(const std::string& name, const std::string& bytes) : tTagTree(name) {
    Data = bytes;
    BigEndian = false;
}

// Replacing the bytes drops any mapped reference, so the leaf then owns its data.
void tTagLeaf::SetData(std::string bytes) {
    Data = std::move(bytes);
    referred_ = {};
    owner_.reset();
}

// On first read a mapped leaf copies its bytes into Data and releases the mapping. Every later
// call returns Data, and the cache fields change even through a const leaf.
const std::string& tTagLeaf::GetData() const {
    if (owner_) {
        Data.assign(reinterpret_cast<const char*>(referred_.data()), referred_.size());
        referred_ = {};
        owner_.reset();
    }
    return Data;
}

// Forces the copy first, so that editing a mapped leaf works on its real bytes rather than on the
// empty Data.
std::string& tTagLeaf::MutableData() {
    GetData();
    return Data;
}

// Data is cleared and the owner keeps the mapping alive for as long as this leaf refers into it.
void tTagLeaf::ReferData(std::span<const std::uint8_t> bytes,
                         std::shared_ptr<const common::MappedFile> owner) {
    Data.clear();
    referred_ = bytes;
    owner_ = std::move(owner);
}

// The writer takes the mapped bytes through the owner, or else a span over Data, which stays valid
// only while Data is unchanged.
common::WritePiece tTagLeaf::DataPiece() const {
    if (owner_) return owner_->piece(referred_);
    return {{reinterpret_cast<const std::uint8_t*>(Data.data()), Data.size()}};
}

// Each override keeps its class, and the numeric ones keep their width, so Clone yields a leaf
// that decodes the same way.
std::unique_ptr<tTagLeaf> tTagLeaf::MakeEmpty() const {
    return std::make_unique<tTagLeaf>(Name);
}
std::unique_ptr<tTagLeaf> tSinglesLeaf::MakeEmpty() const {
    auto l = std::make_unique<tSinglesLeaf>(Name);
    l->Wide = Wide;
    return l;
}
std::unique_ptr<tTagLeaf> tShortsLeaf::MakeEmpty() const {
    auto l = std::make_unique<tShortsLeaf>(Name);
    l->Wide = Wide;
    return l;
}
std::unique_ptr<tTagLeaf> tRGBLeaf::MakeEmpty() const {
    return std::make_unique<tRGBLeaf>(Name);
}
std::unique_ptr<tTagLeaf> tStringLeaf::MakeEmpty() const {
    return std::make_unique<tStringLeaf>(Name);
}

std::unique_ptr<tTagTree> tTagLeaf::Clone(bool) const {
    auto l = MakeEmpty();
    // A mapped leaf's copy refers to the same mapped bytes and owner instead of copying them.
    if (owner_)
        l->ReferData(referred_, owner_);
    else
        l->Data = Data;
    l->Length = Length;
    l->Padded = Padded;
    l->HasLengthField = HasLengthField;
    l->BigEndian = BigEndian;
    l->TypeCode = TypeCode;
    return l;
}

std::string tTagLeaf::LeafCaption(bool raw) const {
    std::string c = tTagTree::Caption(raw);
    if (!TypeCode.empty()) c += " " + TypeCode;
    return c;
}

std::string tTagLeaf::Caption(bool raw) const {
    return LeafCaption(raw);
}

std::string tTagLeaf::ValueText() const {
    // Trailing bytes up to and including space are cut, zero padding among them: "abc" followed by
    // two zero bytes shows as 'abc'.
    std::string s = GetData();
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.pop_back();
    return "'" + s + "'";
}

// Floats.

int tSinglesLeaf::Count() const {
    int size = ElementSize();
    int len = static_cast<int>(DataSize());
    return len / size + len % size;
}

namespace {

// The bytes of element i (zero-filled past the data), in host order.
void elementBytes(const std::string& data, int index, int size, bool bigEndian, std::uint8_t* out) {
    // The buffer is zeroed to 8 bytes, so elements past the data read as zero. A big-endian
    // element is reversed: 3F 80 00 00 becomes 00 00 80 3F, which loadLE reads as 0x3F800000, the
    // float 1.0.
    std::memset(out, 0, 8);
    std::size_t start = static_cast<std::size_t>(index) * static_cast<std::size_t>(size);
    for (int k = 0; k < size; ++k) {
        std::size_t at = start + static_cast<std::size_t>(k);
        if (at < data.size()) out[k] = static_cast<std::uint8_t>(data[at]);
    }
    if (bigEndian) std::reverse(out, out + size);
}

// Reverses the caller's buffer in place. Bytes past the end of data are dropped, so storing never
// grows a leaf.
void storeElement(std::string& data, int index, int size, bool bigEndian, std::uint8_t* bytes) {
    if (bigEndian) std::reverse(bytes, bytes + size);
    std::size_t start = static_cast<std::size_t>(index) * static_cast<std::size_t>(size);
    for (int k = 0; k < size; ++k) {
        std::size_t at = start + static_cast<std::size_t>(k);
        if (at < data.size()) data[at] = static_cast<char>(bytes[k]);
    }
}

// The first byte is least significant: 34 12 with size 2 gives 0x1234.
std::uint64_t loadLE(const std::uint8_t* b, int size) {
    std::uint64_t v = 0;
    for (int k = size - 1; k >= 0; --k)
        v = (v << 8) | b[k];
    return v;
}

void storeLE(std::uint8_t* b, std::uint64_t v, int size) {
    for (int k = 0; k < size; ++k)
        b[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

} // namespace

std::vector<float> tSinglesLeaf::GetSingles() const {
    int n = Count();
    int size = ElementSize();
    std::vector<float> out(static_cast<std::size_t>(n));
    std::uint8_t b[8];
    for (int i = 0; i < n; ++i) {
        elementBytes(GetData(), i, size, BigEndian, b);
        if (Wide) {
            // A wide leaf holds 8-byte doubles, which are narrowed to float here.
            std::uint64_t bits = loadLE(b, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            out[static_cast<std::size_t>(i)] = static_cast<float>(d);
        } else {
            auto bits = static_cast<std::uint32_t>(loadLE(b, 4));
            float f;
            std::memcpy(&f, &bits, 4);
            out[static_cast<std::size_t>(i)] = f;
        }
    }
    return out;
}

void tSinglesLeaf::SetSingles(const std::vector<float>& values) {
    // The count must match, so re-encoding never changes the leaf's length. A wide leaf gets each
    // float widened back to a double.
    WT_ASSERT(static_cast<int>(values.size()) == Count(),
              "Trying to set an incompatible number of single precision floating point numbers");
    int size = ElementSize();
    std::uint8_t b[8];
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (Wide) {
            double d = values[i];
            std::uint64_t bits;
            std::memcpy(&bits, &d, 8);
            storeLE(b, bits, 8);
        } else {
            float f = values[i];
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            storeLE(b, bits, 4);
        }
        storeElement(MutableData(), static_cast<int>(i), size, BigEndian, b);
    }
}

void tSinglesLeaf::SetSingle(int index, float value) {
    // The whole leaf is decoded, one element replaced and all of it encoded again.
    auto v = GetSingles();
    if (index < 0 || index >= static_cast<int>(v.size()))
        throw Error("Tag " + DisplayPath(this) + " has no element " + std::to_string(index) + ".");
    v[static_cast<std::size_t>(index)] = value;
    SetSingles(v);
}

std::string tSinglesLeaf::ValueText() const {
    // Goes by Length as read or set, not by the bytes held.
    if (Length == 0) return "(no data)";
    // Long lists are only counted, never converted.
    if (const int n = Count(); n >= 30) return " (" + std::to_string(n) + " floats)";
    auto v = GetSingles();
    std::string s;
    for (float f : v)
        s += " " + common::formatFixed(f, 3);
    return s;
}

std::string tSinglesLeaf::Caption(bool raw) const {
    return "f " + LeafCaption(raw) + ValueText();
}

// Integers.

std::vector<std::int32_t> tShortsLeaf::GetInts() const {
    int size = ElementSize();
    // A length that is not a whole number of elements, such as 5 bytes in a narrow leaf, fails the
    // assertion with the leaf's path.
    if (DataSize() % static_cast<std::size_t>(size) != 0)
        WT_FAIL("Unexpected integer value of length: " + std::to_string(DataSize()) +
                ".  Tag is: " + DisplayPath(this));
    int n = Count();
    std::vector<std::int32_t> out(static_cast<std::size_t>(n));
    std::uint8_t b[8];
    for (int i = 0; i < n; ++i) {
        elementBytes(GetData(), i, size, BigEndian, b);
        if (Wide)
            out[static_cast<std::size_t>(i)] =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(loadLE(b, 4)));
        else
            out[static_cast<std::size_t>(i)] =
                static_cast<std::int16_t>(static_cast<std::uint16_t>(loadLE(b, 2)));
    }
    return out;
}

void tShortsLeaf::SetInts(const std::vector<std::int32_t>& values) {
    WT_ASSERT(static_cast<int>(values.size()) == Count(), "Trying to set an incompatible number of integers");
    int size = ElementSize();
    std::uint8_t b[8];
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Each value is cut to the element size, so 70000 in a 2-byte element keeps only its low
        // 16 bits, 4464.
        storeLE(b, static_cast<std::uint32_t>(values[i]), size);
        storeElement(MutableData(), static_cast<int>(i), size, BigEndian, b);
    }
}

void tShortsLeaf::SetInt(int index, std::int32_t value) {
    auto v = GetInts();
    if (index < 0 || index >= static_cast<int>(v.size()))
        throw Error("Tag " + DisplayPath(this) + " has no element " + std::to_string(index) + ".");
    v[static_cast<std::size_t>(index)] = value;
    SetInts(v);
}

std::string tShortsLeaf::ValueText() const {
    // Long lists (a terrain's elevations) are only counted, never converted;
    // a length that is no whole number of elements fails in GetInts.
    const auto size = static_cast<std::size_t>(ElementSize());
    // Forty or more elements are shown only as "(much data)". A ragged length goes on to GetInts
    // so that it still fails there.
    if (DataSize() % size == 0 && DataSize() / size >= 40) return "(much data)";
    auto v = GetInts();
    std::string s;
    for (auto i : v)
        s += " " + std::to_string(i);
    return s;
}

std::string tShortsLeaf::Caption(bool raw) const {
    return "i " + LeafCaption(raw) + ValueText();
}

std::string tRGBLeaf::Caption(bool raw) const {
    auto v = GetInts();
    // Missing components show and pack as 0.
    while (v.size() < 3)
        v.push_back(0);
    return "r " + tTagTree::Caption(raw) + "[" + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " +
           std::to_string(v[2]) + "]";
}

std::uint32_t tRGBLeaf::GetColor() const {
    auto v = GetInts();
    while (v.size() < 3)
        v.push_back(0);
    // Each component is clamped to 0..255 and red is the low byte: (10, 20, 30) packs to 10 + 5120
    // + 1966080 = 1971210.
    auto cap = [](std::int32_t x) { return static_cast<std::uint32_t>(std::clamp(x, 0, 255)); };
    return cap(v[0]) + 256u * cap(v[1]) + 65536u * cap(v[2]);
}

void tRGBLeaf::SetColor(std::uint32_t colour) {
    std::int32_t parts[3] = {static_cast<std::int32_t>(colour & 255),
                             static_cast<std::int32_t>((colour >> 8) & 255),
                             static_cast<std::int32_t>((colour >> 16) & 255)};
    // Writes three 2-byte components. storeElement keeps a shorter leaf at its own length.
    std::uint8_t b[2];
    for (int i = 0; i < 3; ++i) {
        storeLE(b, static_cast<std::uint32_t>(parts[i]), 2);
        storeElement(MutableData(), i, 2, BigEndian, b);
    }
}

std::string tStringLeaf::Caption(bool raw) const {
    return "s " + LeafCaption(raw) + ": " + ValueText();
}

std::unique_ptr<tTagLeaf> MakeLeaf(LeafClass cls, const std::string& name) {
    switch (cls) {
    case LeafClass::Tag:
        return std::make_unique<tTagLeaf>(name);
    case LeafClass::String:
        return std::make_unique<tStringLeaf>(name);
    case LeafClass::Singles:
        return std::make_unique<tSinglesLeaf>(name);
    case LeafClass::Shorts:
        return std::make_unique<tShortsLeaf>(name);
    case LeafClass::RGB:
        return std::make_unique<tRGBLeaf>(name);
    }
    // Reached only by a value outside the enumerators, which gets a string leaf.
    return std::make_unique<tStringLeaf>(name);
}

// ---------------------------------------------------------------- structure

void AppendChild(tTagBranch* branch, std::unique_ptr<tTagTree> node) {
    // Walks to the last sibling, so appending costs time in proportion to the number of children.
    tTagTree* n = node.release();
    n->Parent = branch;
    n->Next = nullptr;
    if (!branch->Head) {
        branch->Head = n;
        return;
    }
    LastSibling(branch->Head)->Next = n;
}

void PrependChild(tTagBranch* branch, std::unique_ptr<tTagTree> node) {
    tTagTree* n = node.release();
    n->Parent = branch;
    n->Next = branch->Head;
    branch->Head = n;
}

// Hands ownership back to the caller, with the node's own children still attached. A node without
// a parent only has its links cleared.
std::unique_ptr<tTagTree> Unlink(tTagTree* node) {
    if (tTagBranch* p = node->Parent) {
        if (p->Head == node)
            p->Head = node->Next;
        else if (tTagTree* prev = PreviousSibling(node))
            prev->Next = node->Next;
    }
    node->Next = nullptr;
    node->Parent = nullptr;
    return std::unique_ptr<tTagTree>(node);
}

// The new node joins `after`'s parent without that parent being told, which needs nothing since
// only Head is kept there.
void InsertAfter(tTagTree* after, std::unique_ptr<tTagTree> node) {
    tTagTree* n = node.release();
    n->Parent = after->Parent;
    n->Next = after->Next;
    after->Next = n;
}

tTagTree* PreviousSibling(const tTagTree* node) {
    if (!node->Parent) return nullptr;
    for (tTagTree* c = node->Parent->Head; c; c = c->Next)
        if (c->Next == node) return c;
    return nullptr;
}

tTagTree* LastSibling(tTagTree* node) {
    while (node && node->Next)
        node = node->Next;
    return node;
}

tTagTree* NextWithName(const tTagTree* node) {
    for (tTagTree* c = node->Next; c; c = c->Next)
        if (c->Name == node->Name) return c;
    return nullptr;
}

tTagTree* NextWithOtherName(const tTagTree* node) {
    for (tTagTree* c = node->Next; c; c = c->Next)
        if (c->Name != node->Name) return c;
    return nullptr;
}

bool IsInside(const tTagTree* node, const tTagBranch* branch) {
    for (const tTagBranch* p = node->Parent; p; p = p->Parent)
        if (p == branch) return true;
    return false;
}

// Counts namesakes and those before the node in one pass. With three LAYR children the third is
// "LAYR3", and a lone name is left bare, which is how Find resolves it.
std::string UniqueName(const tTagTree* node) {
    if (!node->Parent) return node->Name;
    int same = 0, before = 0;
    bool passed = false;
    for (tTagTree* c = node->Parent->Head; c; c = c->Next) {
        if (c == node) passed = true;
        if (c->Name == node->Name) {
            ++same;
            if (!passed) ++before;
        }
    }
    if (same < 2) return node->Name;
    return node->Name + static_cast<char>(49 + before);
}

// Gives every child's unique name with one count per name in a single pass, instead of a call to
// UniqueName for each child.
std::vector<std::string> UniqueNames(const tTagBranch* branch) {
    std::unordered_map<std::string, int> count;
    for (const tTagTree* c = branch->Head; c; c = c->Next)
        ++count[c->Name];
    std::unordered_map<std::string, int> before;
    std::vector<std::string> names;
    for (const tTagTree* c = branch->Head; c; c = c->Next) {
        if (count[c->Name] < 2)
            names.push_back(c->Name);
        else
            names.push_back(c->Name + static_cast<char>(49 + before[c->Name]++));
    }
    return names;
}

// The root's name is left out because paths are resolved from the root, whose Find starts at its
// children.
std::string UniquePath(const tTagTree* node) {
    if (node->Parent && node->Parent->Parent) return UniquePath(node->Parent) + "." + UniqueName(node);
    return UniqueName(node);
}

std::string DisplayPath(const tTagTree* node) {
    // The climb stops below the first ancestor whose name is not four characters, and no digits
    // are added. With parents TERM, then SRFL, then a root with a longer name, a DIFC leaf shows
    // as "SRFL.TERM.DIFC".
    if (node->Parent && node->Parent->Name.size() == 4) return DisplayPath(node->Parent) + "." + node->Name;
    return node->Name;
}

// ---------------------------------------------------------------- properties

bool IsEnabled(tTagTree* branch, int index, std::string_view enablePath) {
    // An empty enable path means always on. A missing or non-float flag means off, and so does an
    // element that is 0 or below.
    if (enablePath.empty()) return true;
    tTagTree* n = branch->Find(enablePath, true);
    auto* s = dynamic_cast<tSinglesLeaf*>(n);
    if (!s) return false;
    auto v = s->GetSingles();
    return index >= 0 && index < static_cast<int>(v.size()) && v[static_cast<std::size_t>(index)] > 0;
}

// Levels without a leaf at `path` are passed over but their sub-branches are still visited. An
// error at the top level propagates, while errors in sub-branches are swallowed so one faulty
// layer does not stop the rest.
void ScaleProperty(tTagTree* branch, std::string_view path, int index, std::string_view enablePath,
                   double factor) {
    tTagTree* n = branch->Find(path, true);
    auto* leaf = dynamic_cast<tTagLeaf*>(n);
    if (!leaf) return;
    if (IsEnabled(branch, index, enablePath)) {
        tSinglesLeaf* s = branch->FindSingles(path, false);
        auto v = s->GetSingles();
        if (index < 0 || index >= static_cast<int>(v.size()))
            throw Error("Tag " + DisplayPath(s) + " has no element " + std::to_string(index) + ".");
        s->SetSingle(index, static_cast<float>(v[static_cast<std::size_t>(index)] * factor));
    }
    auto* b = dynamic_cast<tTagBranch*>(branch);
    if (!b) return;
    for (tTagTree* c = b->Head; c; c = c->Next) {
        if (!c->IsBranch()) continue;
        try {
            ScaleProperty(c, path, index, enablePath, factor);
        } catch (const std::exception&) {
        }
    }
}

// Unlike ScaleProperty, every enabled level must hold the float leaf and any error propagates.
// recurse set to false touches only `branch`.
void OffsetProperty(tTagTree* branch, std::string_view path, int index, bool recurse,
                    std::string_view enablePath, double offset) {
    if (IsEnabled(branch, index, enablePath)) {
        tSinglesLeaf* s = branch->FindSingles(path, false);
        auto v = s->GetSingles();
        if (index < 0 || index >= static_cast<int>(v.size()))
            throw Error("Tag " + DisplayPath(s) + " has no element " + std::to_string(index) + ".");
        s->SetSingle(index, static_cast<float>(v[static_cast<std::size_t>(index)] + offset));
    }
    if (!recurse) return;
    auto* b = dynamic_cast<tTagBranch*>(branch);
    if (!b) return;
    for (tTagTree* c = b->Head; c; c = c->Next)
        if (c->IsBranch()) OffsetProperty(c, path, index, true, enablePath, offset);
}

// A float leaf takes the value as is. An integer leaf takes it rounded by common::roundHalfEven,
// and any other leaf class is a check failure.
void SetNumber(tTagTree* root, std::string_view path, int index, double value) {
    tTagLeaf* leaf = root->FindLeaf(path, false);
    if (auto* s = dynamic_cast<tSinglesLeaf*>(leaf)) {
        s->SetSingle(index, static_cast<float>(value));
    } else if (auto* i = dynamic_cast<tShortsLeaf*>(leaf)) {
        i->SetInt(index, static_cast<std::int32_t>(common::roundHalfEven(value)));
    } else {
        checkFailed("Expected to find floating point tag, but didn't.  Tag found: " + leaf->Name + ".");
    }
}

namespace {

// `other` is the node at the same path in the other tree, or null.
void collectDifferences(tTagTree* node, const std::string& path, tTagTree* other,
                        std::vector<TagDifference>& out) {
    if (auto* leaf = dynamic_cast<tTagLeaf*>(node)) {
        auto* ol = dynamic_cast<tTagLeaf*>(other);
        // A leaf counts as different when the other tree lacks the path or holds a leaf there with
        // other bytes.
        if (!other || (ol && ol->GetData() != leaf->GetData())) out.push_back({path, leaf, other});
        return;
    }
    auto* b = dynamic_cast<tTagBranch*>(node);
    // The other level's children by their unique names, the first of equal
    // names winning as Find would; made once per level.
    std::unordered_map<std::string, tTagTree*> others;
    // emplace keeps the first entry for each name.
    if (auto* ob = dynamic_cast<tTagBranch*>(other)) {
        const std::vector<std::string> names = UniqueNames(ob);
        std::size_t k = 0;
        for (tTagTree* c = ob->Head; c; c = c->Next, ++k)
            others.emplace(names[k], c);
    }
    const std::vector<std::string> names = UniqueNames(b);
    std::size_t k = 0;
    for (tTagTree* c = b->Head; c; c = c->Next, ++k) {
        const std::string& name = names[k];
        // Paths are built from unique names, so Find on the tree's root resolves each one.
        std::string p = path.empty() ? name : path + "." + name;
        auto it = others.find(name);
        collectDifferences(c, p, it == others.end() ? nullptr : it->second, out);
    }
}

} // namespace

// Only nodes present in `branch` are reported, so leaves found only in `other` never appear. A
// leaf passed as `branch` gives an empty list.
std::vector<TagDifference> FindDifferences(tTagTree* branch, tTagTree* other) {
    std::vector<TagDifference> out;
    if (!branch->IsBranch()) return out;
    collectDifferences(branch, "", other, out);
    return out;
}

std::vector<std::pair<std::string, tTagLeaf*>> ListDifferences(tTagTree* branch, tTagTree* other) {
    std::vector<std::pair<std::string, tTagLeaf*>> out;
    for (auto& d : FindDifferences(branch, other))
        out.emplace_back(std::move(d.path), d.leaf);
    return out;
}

// Only float and integer leaves are checked. A narrow integer leaf refuses 40000, a wide one
// refuses 3e9, and a float leaf refuses infinities, NaN and values beyond float's range.
void CheckElementValue(const tTagLeaf* leaf, double value, const std::string& typed) {
    // What the element takes, said when the value does not fit.
    std::string problem;
    if (dynamic_cast<const tSinglesLeaf*>(leaf)) {
        if (!std::isfinite(value) ||
            std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
            problem = "it takes a floating point value from -3.4e38 to 3.4e38";
        // A value other than 0 that would be kept as 0 is refused, and so is
        // one that would be kept as a denormal: that holds fewer digits than
        // the value was written with (1e-45 becomes 1.4e-45), and renderers
        // may read it as 0. Values that round to a normal float are taken.
        else if (value != 0 && std::fabs(static_cast<float>(value)) < std::numeric_limits<float>::min())
            problem = "it is too close to 0 to be kept; it takes 0 or a floating point value from 1.2e-38 to "
                      "3.4e38, positive or negative";
    } else if (auto* ints = dynamic_cast<const tShortsLeaf*>(leaf)) {
        if (ints->Wide) {
            if (!std::isfinite(value) || value < INT32_MIN || value > INT32_MAX)
                problem = "it takes a whole number from -2147483648 to 2147483647";
        } else if (!std::isfinite(value) || value < INT16_MIN || value > INT16_MAX) {
            problem = "it takes a whole number from -32768 to 32767";
        }
    }
    if (problem.empty()) return;
    std::string what = leaf->Description();
    // The message names the leaf by its description, falling back to the raw name when the
    // description is empty.
    if (what.empty()) what = leaf->Name;
    throw Error("'" + typed + "' is out of range for " + what + " (" + DisplayPath(leaf) + "): " + problem +
                ".");
}

} // namespace worldtuner
