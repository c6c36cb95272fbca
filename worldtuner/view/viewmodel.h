// What the file list and the tag view show of a tree, apart from the widgets.
#pragma once
#include "render/options.h"
#include "tagfile/tagfile.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace worldtuner {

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

// Drag and drop in the file list. A drop is accepted on a file node, or on a
// node that does not lie inside the dragged one.
bool DropAccepted(const tTagTree* dragged, const tTagTree* target, bool targetIsFileNode);
// Moves (same file) or copies (another file) the dragged branch: onto a tag
// node it becomes that node's first child and the node is marked expanded;
// onto a file node (target none) the last child of the file's root. A drop
// onto the dragged node or its parent does nothing. Returns the branch now
// in place, or none.
tTagTree* DropBranch(tTagTree* dragged, bool sameFile, tTagTree* target, tTagFile* targetFile);

// Renaming a surface layer in place, and editing a text leaf in place: the
// new text followed by a zero byte.
void RenameLayer(tTagTree* layer, const std::string& text);
void EditText(tTagLeaf* leaf, const std::string& text);
// The "Store" button of the atmosphere group: the cloud offset of ATLI.
void StoreCloudOffset(tTagTree* atli, float x, float y);

// The text colour (black or white) that stays readable on a colour value
// (red + 256 x green + 65536 x blue), chosen by the colour's lightness.
std::uint32_t ReadableTextColour(std::uint32_t colour);

// ---- what the window shows for a selection of the file list

// The group of the page "Tune" for a selection.
enum class TuneGroup { None = 0, Surface = 1, World = 2, Atmosphere = 3 };

struct SelectionView {
    // The surface layer handed to the preview (none: the preview is cleared).
    tTagTree* PreviewLayer = nullptr;
    // The ATLI branch whose values fill the atmosphere group (none: not filled).
    tTagTree* Atmosphere = nullptr;
    TuneGroup Group = TuneGroup::None;
    // The selection belongs to a world: "Render Image...", and the water
    // level of the world when it has one.
    bool World = false;
    bool HasWaterLevel = false;
    float WaterLevel = 0;
    // A surface layer: "Complicate...", "Rescale Surface...", "Write Surface
    // Info...", and the Layer commands its neighbours allow.
    bool SurfaceLayer = false;
    LayerCommands Layer;
    // Not a file node: "Delete", "Clone Layer".
    bool Deletable = false;
};
// The node kinds of the file list decide: a surface map's file node previews
// its root; a surface layer itself; a world's file node its top-level
// surface; ATLI and its sections show the atmosphere group.
SelectionView ViewOfSelection(const tTagFile* file, tTagTree* tree, bool fileNode);

// ---- the atmosphere group

struct HazeView {
    bool HasColour = false;
    std::uint32_t Colour = 0; // red + 256 x green + 65536 x blue
    bool HasHalfHeight = false;
    double HalfHeight = 0;
    bool HasAmount = false;
    double Amount = 0;
    std::string HalfHeightText; // 2 decimals, or empty
    std::string DensityText;    // 100 x the amount with 2 decimals and "%", or empty
};
struct AtmosphereView {
    // "Haze", "Blue", "Red": GHAZ.HCOL / HHH / HVAL, BCOL / BHH / BVAL, RCOL / RHH / RVAL.
    HazeView Haze[3];
    std::string CloudX, CloudY; // CLDL.OFFS elements 0 and 1, 2 decimals, or empty
};
AtmosphereView DescribeAtmosphere(tTagTree* atli);
// A haze panel: as high as the half-height and as wide as 100 x the amount,
// in an area of the given height (20 pixels kept for the names) and columns
// of the given width.
struct PanelSize {
    int Width = 0, Height = 0;
};
PanelSize HazePanelSize(const HazeView& haze, int areaHeight, int columnWidth);

// ---- the group "Current Item" and the status bar

// A leaf's bytes for the status bar: as characters (a zero byte as "_") and
// as "<n> bytes: " followed by each byte in hexadecimal; the bytes are left
// out for leaves of 50 bytes or more.
struct LeafBytesView {
    std::string Characters;
    std::string Bytes;
};
LeafBytesView DescribeLeafBytes(const tTagLeaf& leaf);

// The value grid of a leaf: one row per element of a number leaf of at most
// 15 elements (floats with 4 decimals, integers as they are).
struct LeafValuesView {
    std::vector<std::string> Rows;
    bool Editable = false; // the grid and "Set" are enabled
    bool IsColour = false; // the grid takes the colour; "Pick Colour" is enabled
    std::uint32_t Colour = 0;
};
LeafValuesView DescribeLeafValues(const tTagLeaf* leaf);
// The grid's texts as the leaf's new values: every row is read before
// anything is stored, and a text that is no number, or a value the element
// cannot hold, is refused with its error.
std::vector<double> ReadLeafValues(const tTagLeaf* leaf, const std::vector<std::string>& rows);
// Stores values read by ReadLeafValues (integers rounded).
void StoreLeafValues(tTagLeaf* leaf, const std::vector<double>& values);

// ---- colours and sliders

// A colour value (red + 256 x green + 65536 x blue) and its channels.
struct ColourChannels {
    int Red = 0, Green = 0, Blue = 0;
};
ColourChannels SplitColour(std::uint32_t colour);
std::uint32_t PackColour(int red, int green, int blue);

// The water slider: its position is -10 x the level, within its range.
int WaterSliderPosition(double level, int minimum, int maximum);
double WaterLevelAt(int position);
// The slider's range over a terrain, from -round((max + 10 % of |max|) x 10)
// to -round((min - 10 % of |min|) x 10).
struct SliderRange {
    int Minimum = 0, Maximum = 0;
};
SliderRange WaterSliderRange(double minHeight, double maxHeight);
// The text of the terrain's height range under the preview.
std::string TerrainRangeText(double minHeight, double maxHeight);

// The five controls of the page "Rendering" for one kind of render: the
// sliders stand at the stored values rounded; the values are the slider
// positions.
struct OverrideControls {
    bool On = false;
    int Accuracy = 0; // "Atmospheric Accuracy", 0 to 12
    int Shading = 0;  // "Cloud Shading", 0 to 8
    bool SimpleWater = false;
    bool NoWater = false;
};
OverrideControls ControlsOfOverride(const RenderOverride& o);
RenderOverride OverrideOfControls(const OverrideControls& c);

// File > "Load Directory": every file of the folder with the extension (for
// example ".tgw"), in name order; a file that fails is reported through the
// prompter ("Error loading " + name) and skipped.
std::vector<std::unique_ptr<tTagFile>> LoadDirectory(const std::string& folder, const std::string& extension,
                                                     common::Prompter* prompter);

} // namespace worldtuner
