/*
 * Turns the tag trees into plain data for the windows: node lists for the file list and the tag
 * view, the flags and Tune group for a selection, and texts and sizes for the atmosphere and leaf
 * editors. It also converts between water levels and slider positions, and between render
 * overrides and their controls. A few functions write into the tree: renaming, text and value
 * edits, the cloud offset and drag-and-drop. LoadDirectory reads every file of one extension from
 * a folder.
 */
#include "view/viewmodel.h"
#include "common/numtext.h"
#include "common/rounding.h"
#include <algorithm>
#include <cmath>
#include <filesystem>

namespace worldtuner {

namespace {

// Walks a sibling chain through Next and skips leaves. In the short view a branch is kept only if
// it is a surface, sits at the top (no parent, or a parent of length 0) or lies directly under
// ATLI. A branch of length 0 is not listed itself: its children are lifted to its level.
void fill(tTagTree* node, bool full, bool raw, std::vector<FileListNode>& out) {
    for (; node; node = node->Next) {
        auto* b = dynamic_cast<tTagBranch*>(node);
        if (!b) continue;
        if (!full && !IsSurface(b) && b->Parent && b->Parent->Length > 0 && b->Parent->Name != "ATLI")
            continue;
        if (b->Length < 1) {
            fill(b->Head, full, raw, out);
            continue;
        }
        FileListNode n;
        n.Branch = b;
        n.Caption = b->Caption(raw);
        n.Expanded = b->Expanded;
        // Children are listed in the full view, under ATLI, or when the first child is a surface
        // layer.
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

// With no '/', find_last_of gives npos and npos+1 wraps to 0, so the whole name is kept. A world
// with frame 12 named "anim/f.tgw" gives "f.tgw (12)".
std::string FileCaption(const tTagFile& file) {
    std::string name = file.FileName.substr(file.FileName.find_last_of('/') + 1);
    if (auto* w = dynamic_cast<tWorldTree*>(file.Root.get())) {
        int frame = w->FrameNumber();
        if (frame >= 0) name += " (" + std::to_string(frame) + ")";
    }
    return name;
}

// The codes 1–5 for files, and 6 and 0 for tag nodes in TagNodeKind, are the kinds that
// ViewOfSelection tests.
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

// A node is shown if its path contains the filter or the filter contains its path, so the
// ancestors of a match stay visible. The filter "ATLI.GHAZ" shows both "ATLI" and
// "ATLI.GHAZ.HCOL".
bool TagFilterShows(const tTagTree* node, const std::string& filter) {
    if (filter.empty()) return true;
    std::string path = DisplayPath(node);
    return path.find(filter) != std::string::npos || filter.find(path) != std::string::npos;
}

std::vector<TagViewNode> TagViewNodes(tTagTree* first, const std::string& filter, bool raw) {
    std::vector<TagViewNode> out;
    for (tTagTree* n = first; n; n = n->Next) {
        // SRFL is left out together with all its children.
        if (n->Name == "SRFL" || !TagFilterShows(n, filter)) continue;
        TagViewNode v;
        v.Node = n;
        v.Caption = n->Caption(raw);
        if (auto* b = dynamic_cast<tTagBranch*>(n)) v.Children = TagViewNodes(b->Head, filter, raw);
        out.push_back(std::move(v));
    }
    return out;
}

// Down and BlendNext need a later sibling of the same name, and Up needs the sibling just before
// to share the name. The child commands need a surface as the first child. The cast assumes that
// every node IsSurface accepts is a tTagBranch.
LayerCommands CommandsFor(const tTagTree* node) {
    LayerCommands c;
    if (!IsSurface(node)) return c;
    c.Down = c.BlendNext = NextWithName(node) != nullptr;
    const tTagTree* prev = PreviousSibling(node);
    c.Up = prev && prev->Name == node->Name;
    const tTagTree* head = static_cast<const tTagBranch*>(node)->Head;
    c.BlendChild = c.DeleteChildren = head && IsSurface(head);
    return c;
}

bool DropAccepted(const tTagTree* dragged, const tTagTree* target, bool targetIsFileNode) {
    if (targetIsFileNode) return true;
    auto* b = dynamic_cast<const tTagBranch*>(dragged);
    return target && !(b && IsInside(target, b));
}

// Returns the placed node, or nullptr when the drop is refused: a leaf was dragged, the target is
// the dragged node or its parent, the target is a leaf, or the target lies inside the dragged
// branch. Within one file the branch is moved; across files a deep clone is placed and the source
// is left as it was.
tTagTree* DropBranch(tTagTree* dragged, bool sameFile, tTagTree* target, tTagFile* targetFile) {
    if (!dragged->IsBranch()) return nullptr;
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
    std::unique_ptr<tTagTree> moving = sameFile ? Unlink(dragged) : dragged->Clone(true);
    tTagTree* placed = moving.get();
    // A drop on a node makes the branch its first child and expands the node; a drop on a file
    // node appends it to the file's root.
    if (target) {
        PrependChild(into, std::move(moving));
        into->Expanded = true;
    } else {
        AppendChild(into, std::move(moving));
    }
    return placed;
}

// Text values are stored with a trailing NUL byte, here and in EditText.
void RenameLayer(tTagTree* layer, const std::string& text) {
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

// For a world file, the water level is read from the first value of WATR.LEVL, whichever node of
// the file is selected.
SelectionView ViewOfSelection(const tTagFile* file, tTagTree* tree, bool fileNode) {
    SelectionView v;
    const int kind = fileNode ? (file ? FileNodeKind(*file) : 5) : TagNodeKind(tree);
    tTagTree* root = file ? file->Root.get() : nullptr;
    if (dynamic_cast<tWorldTree*>(root)) {
        v.World = true;
        if (tSinglesLeaf* levl = root->FindSingles("WATR.LEVL", true)) {
            auto values = levl->GetSingles();
            if (!values.empty()) {
                v.HasWaterLevel = true;
                v.WaterLevel = values[0];
            }
        }
    }
    tTagTree* layer = nullptr;
    // The preview layer is the root of a surface map file, the selected surface node itself, or
    // the world's SRFL when that is a surface.
    if (kind == 2) {
        layer = root;
    } else if (kind == 6) {
        layer = tree;
        v.SurfaceLayer = true;
        v.Layer = CommandsFor(tree);
    } else if (tree && tree->Name == "ATLI") {
        v.Atmosphere = tree;
    } else if (kind == 1 && root) {
        tTagTree* srfl = root->Find("SRFL", true);
        if (IsSurface(srfl)) layer = srfl;
    }
    v.PreviewLayer = IsSurface(layer) ? layer : nullptr;
    v.Deletable = !fileNode;
    // `rfind(x, 0) == 0` is a prefix test: any tag node whose display path starts with "ATLI"
    // selects the atmosphere group.
    if (IsSurface(tree) && !fileNode)
        v.Group = TuneGroup::Surface;
    else if (tree && !fileNode && DisplayPath(tree).rfind("ATLI", 0) == 0)
        v.Group = TuneGroup::Atmosphere;
    else if (fileNode && kind == 1)
        v.Group = TuneGroup::World;
    if (v.Group == TuneGroup::Atmosphere && tree->Name != "ATLI") {
        // A section of ATLI: the group shows the whole atmosphere.
        tTagTree* atli = tree;
        while (atli && atli->Name != "ATLI")
            atli = atli->Parent;
        if (atli) v.Atmosphere = atli;
    }
    return v;
}

// For each of the three hazes, a missing leaf leaves its Has flag false and its text empty, while
// a leaf with no values gives 0. The density is shown as a percentage: 0.25 gives "25.00%".
AtmosphereView DescribeAtmosphere(tTagTree* atli) {
    static const char* const colours[3] = {"GHAZ.HCOL", "GHAZ.BCOL", "GHAZ.RCOL"};
    static const char* const heights[3] = {"GHAZ.HHH ", "GHAZ.BHH ", "GHAZ.RHH "};
    static const char* const amounts[3] = {"GHAZ.HVAL", "GHAZ.BVAL", "GHAZ.RVAL"};
    AtmosphereView a;
    if (!atli) return a;
    for (int i = 0; i < 3; ++i) {
        HazeView& h = a.Haze[i];
        if (auto* rgb = dynamic_cast<tRGBLeaf*>(atli->FindLeaf(colours[i], true))) {
            h.HasColour = true;
            h.Colour = rgb->GetColor();
        }
        if (tSinglesLeaf* hh = atli->FindSingles(heights[i], true)) {
            h.HasHalfHeight = true;
            h.HalfHeight = hh->Count() > 0 ? hh->GetSingles()[0] : 0;
            h.HalfHeightText = common::formatFixed(h.HalfHeight, 2);
        }
        if (tSinglesLeaf* amount = atli->FindSingles(amounts[i], true)) {
            h.HasAmount = true;
            h.Amount = amount->Count() > 0 ? amount->GetSingles()[0] : 0;
            h.DensityText = common::formatFixed(100 * h.Amount, 2) + "%";
        }
    }
    tSinglesLeaf* offs = atli->FindSingles("CLDL.OFFS", true);
    auto v = offs ? offs->GetSingles() : std::vector<float>{};
    // CloudX and CloudY are filled only when the offset leaf has that many values.
    if (v.size() >= 1) a.CloudX = common::formatFixed(v[0], 2);
    if (v.size() >= 2) a.CloudY = common::formatFixed(v[1], 2);
    return a;
}

// The height is the half-height rounded, kept between 0 and areaHeight−20. The width is the
// density in percent, kept between 0 and columnWidth−6. A half-height of 300 in an area of 140
// gives 120.
PanelSize HazePanelSize(const HazeView& haze, int areaHeight, int columnWidth) {
    PanelSize p;
    p.Height =
        std::clamp(static_cast<int>(common::roundHalfEven(haze.HalfHeight)), 0, std::max(areaHeight - 20, 0));
    p.Width = std::clamp(static_cast<int>(common::roundHalfEven(100 * haze.Amount)), 0,
                         std::max(columnWidth - 6, 0));
    return p;
}

LeafBytesView DescribeLeafBytes(const tTagLeaf& leaf) {
    LeafBytesView v;
    const std::string& data = leaf.GetData();
    // The bytes the value holds now (the length read from the file is stale after an edit).
    v.Bytes = common::formatInt(static_cast<std::int64_t>(leaf.DataSize())) + " bytes: ";
    // For values of 50 bytes or more, only the count is shown.
    if (data.size() >= 50) return v;
    // A NUL byte is shown as '_'. "AB" plus a NUL gives the characters "AB_" and the bytes "3
    // bytes: 41 42 00 ".
    for (unsigned char c : data) {
        v.Characters += c == 0 ? '_' : static_cast<char>(c);
        v.Bytes += common::hexDigits(c, 2) + ' ';
    }
    return v;
}

// More than 15 values gives an empty view that cannot be edited. Float values get 4 decimals and
// are editable when there is at least one. Integer leaves are always editable, and colour leaves
// are also marked with their colour.
LeafValuesView DescribeLeafValues(const tTagLeaf* leaf) {
    LeafValuesView v;
    if (auto* singles = dynamic_cast<const tSinglesLeaf*>(leaf)) {
        auto values = singles->GetSingles();
        if (values.size() > 15) return v;
        for (float f : values)
            v.Rows.push_back(common::formatFixed(f, 4));
        v.Editable = !values.empty();
    } else if (auto* ints = dynamic_cast<const tShortsLeaf*>(leaf)) {
        if (ints->Count() > 15) return v;
        for (std::int32_t i : ints->GetInts())
            v.Rows.push_back(common::formatInt(i));
        v.Editable = true;
        if (auto* rgb = dynamic_cast<const tRGBLeaf*>(leaf)) {
            v.IsColour = true;
            v.Colour = rgb->GetColor();
        }
    }
    return v;
}

// Every row must parse; the first bad row throws, and nothing is returned. Integer leaves are
// checked with the rounded value, but the unrounded value is returned: StoreLeafValues rounds it
// when storing.
std::vector<double> ReadLeafValues(const tTagLeaf* leaf, const std::vector<std::string>& rows) {
    std::vector<double> values;
    const bool integers = dynamic_cast<const tShortsLeaf*>(leaf) != nullptr;
    for (const std::string& text : rows) {
        auto v = common::parseStrict(text);
        if (!v) throw Error("'" + text + "' is not a valid number.");
        CheckElementValue(leaf, integers ? static_cast<double>(common::roundHalfEven(*v)) : *v, text);
        values.push_back(*v);
    }
    return values;
}

void StoreLeafValues(tTagLeaf* leaf, const std::vector<double>& values) {
    if (auto* ints = dynamic_cast<tShortsLeaf*>(leaf)) {
        for (std::size_t i = 0; i < values.size(); ++i)
            ints->SetInt(static_cast<int>(i), static_cast<std::int32_t>(common::roundHalfEven(values[i])));
    } else if (auto* singles = dynamic_cast<tSinglesLeaf*>(leaf)) {
        for (std::size_t i = 0; i < values.size(); ++i)
            singles->SetSingle(static_cast<int>(i), static_cast<float>(values[i]));
    }
}

// Red is the low byte: 0x0080FF gives red 255, green 128 and blue 0. PackColour is the inverse,
// with each channel clamped to 0–255.
ColourChannels SplitColour(std::uint32_t colour) {
    return {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
            static_cast<int>((colour >> 16) & 0xFF)};
}

std::uint32_t PackColour(int red, int green, int blue) {
    auto channel = [](int c) { return static_cast<std::uint32_t>(std::clamp(c, 0, 255)); };
    return channel(red) + 256u * channel(green) + 65536u * channel(blue);
}

// The slider position is −10 × level, so a level of 2.5 sits at −25, and WaterLevelAt(−25) gives
// 2.5 back; the slider moves in steps of 0.1.
int WaterSliderPosition(double level, int minimum, int maximum) {
    const double pos = std::clamp(-10.0 * level, static_cast<double>(minimum), static_cast<double>(maximum));
    return static_cast<int>(common::roundHalfEven(pos));
}

double WaterLevelAt(int position) {
    return -position / 10.0;
}

// Adds a margin of 10% of each height's size beyond it, then negates, so the top height becomes
// the minimum position. Heights −50..200 give top = round(220·10) = 2200 and bottom =
// round(−55·10) = −550, hence the range −2200..550.
SliderRange WaterSliderRange(double minHeight, double maxHeight) {
    const auto top = static_cast<int>(common::roundHalfEven((maxHeight + 0.1 * std::fabs(maxHeight)) * 10));
    const auto bottom =
        static_cast<int>(common::roundHalfEven((minHeight - 0.1 * std::fabs(minHeight)) * 10));
    return {-top, -bottom};
}

std::string TerrainRangeText(double minHeight, double maxHeight) {
    return "This terrain's altitude ranges between about " + common::formatFixed(minHeight, 2) + " and " +
           common::formatFixed(maxHeight, 2) + " units.";
}

OverrideControls ControlsOfOverride(const RenderOverride& o) {
    OverrideControls c;
    c.On = o.On;
    // Rounded half-even and clamped: accuracy to 0–12, shading to 0–8. OverrideOfControls copies
    // them back without clamping.
    c.Accuracy = static_cast<int>(std::clamp<std::int64_t>(common::roundHalfEven(o.AA), 0, 12));
    c.Shading = static_cast<int>(std::clamp<std::int64_t>(common::roundHalfEven(o.CS), 0, 8));
    c.SimpleWater = o.SimpleWater;
    c.NoWater = o.NoWater;
    return c;
}

RenderOverride OverrideOfControls(const OverrideControls& c) {
    RenderOverride o;
    o.On = c.On;
    o.AA = static_cast<float>(c.Accuracy);
    o.CS = static_cast<float>(c.Shading);
    o.SimpleWater = c.SimpleWater;
    o.NoWater = c.NoWater;
    return o;
}

// The error_code overloads keep the iteration from throwing, so a missing folder gives no files.
// Extensions are compared in lower case with their dot, so `extension` must be given that way, for
// example ".tgw".
std::vector<std::unique_ptr<tTagFile>> LoadDirectory(const std::string& folder, const std::string& extension,
                                                     common::Prompter* prompter) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (e.is_regular_file(ec) && ext == extension) names.push_back(e.path().string());
    }
    // Files load in sorted order of their full paths. A file that fails to load is skipped, with a
    // warning only when a prompter is given.
    std::sort(names.begin(), names.end());
    std::vector<std::unique_ptr<tTagFile>> files;
    for (const std::string& n : names) {
        try {
            files.push_back(std::make_unique<tTagFile>(n, prompter));
        } catch (const std::exception& e) {
            // The reason follows the name, as File > Open shows it.
            if (prompter)
                prompter->message("Worldtuner",
                                  "Error loading " + std::filesystem::path(n).filename().string() + ": " +
                                      e.what(),
                                  common::Icon::Warning);
        }
    }
    return files;
}

// The weights 299, 587 and 114 add up to 1000. Yellow, 0x00FFFF, gives 225930 ≥ 128000, so black
// text; pure blue, 0xFF0000, gives 29070, so white.
std::uint32_t ReadableTextColour(std::uint32_t colour) {
    const std::uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    // Perceived lightness (in thousandths): black text on light colours, white on dark ones.
    return 299 * r + 587 * g + 114 * b >= 128000 ? 0x000000u : 0xFFFFFFu;
}

} // namespace worldtuner
