// The strata engine: the current strata (one colour per pixel row), its
// generation from a palette as bands or as a gradient, the edit operations,
// the undo stack, the preview picture and the exchange with bitmap files and
// clipboard pictures.
#pragma once
#include "colors.h"
#include "common/bmp.h"
#include "common/lcg.h"
#include <functional>
#include <string>
#include <vector>

namespace bandloom {

// A 24-bit strata bitmap. Every row has one colour, so the picture is kept as
// its width and one colour per row, top row first.
struct Strata {
    int width = 0;
    std::vector<Color> rows;

    int height() const { return static_cast<int>(rows.size()); }
    bool empty() const { return width <= 0 || rows.empty(); }
    // Sets the size; new rows are black, kept rows keep their colour.
    void setSize(int w, int h);
    common::Image32 toImage() const;
    // Takes a picture and repaints every row in the colour of its leftmost pixel.
    static Strata fromImage(const common::Image32& img);
    bool operator==(const Strata&) const = default;
};

// The inverse and the grey of a strata (the bitmap operations of the colour model).
void InvertBitmap(Strata& s);
void GrayBitmap(Strata& s);

// The preview control is 100 x 249 pixels; the blank field is 100 x 250.
inline constexpr int kPreviewWidth = 100;
inline constexpr int kPreviewHeight = 249;
inline constexpr int kBackgroundHeight = 250;
inline constexpr Color kBackgroundColor = 0xFFFFFF;

struct Preview {
    common::Image32 image;      // kPreviewWidth x kPreviewHeight
    bool visible = false;       // false: the image is hidden (no strata)
    bool scrollEnabled = false; // the strata is taller than the view
};

// The repeat a gradient of `colors` stops over `height` rows is made with:
// one for which repeat x colors x 2 reaches the height becomes
// round(height / colors / 2), so that the stops stay apart.
int gradientRepeat(int repeat, int colors, int height);
// The gamma the gamma dialog's value (0.01 .. 3.00) stands for: 1 / value - 0.135.
double gammaOfDialogValue(double value);

// Positions of the gradient's colour stops; exposed for tests.
std::vector<int> GradientStops(common::PlatformRandom& rng, int height, int count, bool randomDistance);

class TBandloom {
  public:
    // `rng` is the program's one generator; `undoItem` is told when the
    // Undo menu item is to be enabled or disabled.
    explicit TBandloom(common::PlatformRandom& rng, std::function<void(bool)> undoItem = {});

    int StrataHeight() const { return strata_.height(); }
    int StrataWidth() const { return strata_.width; }
    const Strata& strata() const { return strata_; }
    bool undoEnabled() const { return undoEnabled_; }
    std::size_t undoDepth() const { return undo_.size(); }

    void Reset();
    void GenerateStrata(int height, int width, int thickness, int repeat, int vh, int vs, int vl,
                        const std::vector<Color>& palette);
    void GenerateGradient(int height, int width, int repeat, int vh, int vs, int vl, bool randomOrder,
                          bool randomDistance, const std::vector<Color>& palette);
    void AddRandomStripes(int percentage, int vh, int vs, int vl, const std::vector<Color>& palette);
    void InvertStrata();
    void GrayStrata();
    void SmoothStrata(int radius);
    void GammaStrata(double gamma);

    void PushUndo();
    void Undo();

    // Draws the preview with the strata moved down by `offset` rows (negative
    // to scroll a tall strata up).
    Preview DrawPreview(int offset) const;

    bool SaveStrata24(const std::string& path, std::string* error = nullptr);
    // Turns the strata grey (not undoable) and saves it with a 256-level grey palette.
    bool SaveStrata8(const std::string& path, std::string* error = nullptr);
    // The picture for the clipboard; empty when there is no strata.
    common::Image32 CopyStrata() const;
    // Takes a clipboard picture, cut or extended to the current strata size.
    void PasteStrata(const common::Image32& picture);
    // Loads a bitmap file of any depth. On success the strata is as tall as
    // the picture and keeps its width (20 when there was none); `loadedHeight`
    // and `width` receive the new size for the window's fields. On failure
    // the strata is unchanged.
    bool LoadStrata(const std::string& path, int& loadedHeight, int& width, std::string* error = nullptr);

    // Direct access for loading a strata from elsewhere (tests, command line).
    void setStrata(Strata s) { strata_ = std::move(s); }

  private:
    void setUndoItem(bool enabled);

    common::PlatformRandom& rng_;
    std::function<void(bool)> undoItem_;
    bool undoEnabled_ = false;
    Strata strata_;
    std::vector<Strata> undo_;
};

} // namespace bandloom
