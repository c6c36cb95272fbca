/*
 * Keeps a strata as one colour per row plus a width, and TBandloom builds, edits, previews and
 * saves it. The generators and filters call PushUndo before changing strata_, and Undo takes the
 * last copy back; the callback enables the undo item once more than one copy is stored and
 * disables it when one is left. All random choices come from the PlatformRandom held by reference,
 * so for a given seed the order of the draws fixes the picture. Images use 0xAARRGGBB pixels, with
 * each row's colour repeated across the width.
 */
#include "strata.h"

#include "common/rounding.h"
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace bandloom {

void Strata::setSize(int w, int h) {
    width = std::max(0, w);
    // Existing rows are kept and new ones are black; a negative size counts as 0.
    rows.resize(static_cast<std::size_t>(std::max(0, h)), rgb(0, 0, 0));
}

common::Image32 Strata::toImage() const {
    if (empty()) return {};
    common::Image32 img(width, height());
    for (int y = 0; y < height(); ++y) {
        const std::uint32_t p = toPixel(rows[static_cast<std::size_t>(y)]);
        // The row's single colour fills the whole image line.
        std::fill_n(img.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width, width, p);
    }
    return img;
}

Strata Strata::fromImage(const common::Image32& img) {
    Strata s;
    if (img.empty()) return s;
    s.width = img.width;
    s.rows.resize(static_cast<std::size_t>(img.height));
    for (int y = 0; y < img.height; ++y)
        s.rows[static_cast<std::size_t>(y)] = fromPixel(img.at(0, y));
    return s;
}

void InvertBitmap(Strata& s) {
    for (Color& c : s.rows)
        c = rgb(255 - red(c), 255 - green(c), 255 - blue(c));
}

void GrayBitmap(Strata& s) {
    for (Color& c : s.rows) {
        const int g = GrayOf(c);
        c = rgb(g, g, g);
    }
}

int gradientRepeat(int repeat, int colors, int height) {
    // Unchanged while 2*repeat*colors stays below the height: 20 repeats of 4 colours fit 3000
    // rows; otherwise the result is the height shared out over 2*colors.
    if (colors <= 0 || static_cast<long long>(repeat) * colors * 2 < height) return repeat;
    return static_cast<int>(common::roundHalfEven(static_cast<double>(height) / colors / 2));
}

double gammaOfDialogValue(double value) {
    // Maps the dialog value to the exponent for GammaColor: 0.5 gives 2 - 0.135 = 1.865.
    return 1 / value - 0.135;
}

std::vector<int> GradientStops(common::PlatformRandom& rng, int height, int count, bool randomDistance) {
    // Fewer than two stops leave only zeros.
    std::vector<int> p(static_cast<std::size_t>(count));
    if (count < 2) return p;
    const int last = count - 1;
    for (int j = 0; j < count; ++j)
        p[j] = static_cast<int>(common::roundHalfEven(static_cast<double>(height) / last * j));
    p[last] = height;
    if (!randomDistance) return p;
    // With every stop at least two rows after the one before, the rule below
    // always has room; the last inner stop may then land on the final stop,
    // which only means the last colour is never reached.
    bool roomy = true;
    for (int j = 1; j < count; ++j)
        roomy = roomy && p[j] - p[j - 1] >= 2;
    // Stops are set from left to right, so p[i-1] is already the moved stop while p[i+1] is still
    // the even one.
    for (int i = 1; i < last; ++i) {
        // Between two rows after the predecessor and the successor's place.
        int v = p[i - 1] + 2 + rng.nextInt(p[i + 1] - p[i - 1] - 1);
        if (!roomy) {
            // Stops closer than two rows leave that rule no room: keep every
            // stop strictly after its predecessor and leave one row for each
            // stop still to come, so no two stops meet.
            const int lo = p[i - 1] + 1;
            // hi leaves one row for each stop after this one.
            const int hi = height - (last - i);
            v = std::clamp(v, lo, std::max(lo, hi));
        }
        p[i] = v;
    }
    return p;
}

TBandloom::TBandloom(common::PlatformRandom& rng, std::function<void(bool)> undoItem)
    : rng_(rng), undoItem_(std::move(undoItem)) {}

void TBandloom::setUndoItem(bool enabled) {
    // Stores the state and passes it to the window's callback when there is one.
    undoEnabled_ = enabled;
    if (undoItem_) undoItem_(enabled);
}

void TBandloom::Reset() {
    strata_ = Strata{};
}

void TBandloom::PushUndo() {
    undo_.push_back(strata_);
    // The first copy alone does not enable the undo item; the second one does.
    if (undo_.size() > 1) setUndoItem(true);
}

void TBandloom::Undo() {
    if (undo_.empty()) return;
    Strata last = std::move(undo_.back());
    undo_.pop_back();
    // A copy without width is dropped without replacing the current strata.
    if (last.width > 0) strata_ = std::move(last);
    if (undo_.size() == 1) setUndoItem(false);
}

namespace {
void checkPalette(const std::vector<Color>& palette) {
    if (palette.empty()) throw std::invalid_argument("The palette holds no colours.");
}
bool allEqual(const std::vector<Color>& palette) {
    return std::all_of(palette.begin(), palette.end(), [&](Color c) { return c == palette.front(); });
}
} // namespace

void TBandloom::GenerateStrata(int height, int width, int thickness, int repeat, int vh, int vs, int vl,
                               const std::vector<Color>& palette) {
    checkPalette(palette);
    // With one colour no choice could ever differ from the band before.
    if (allEqual(palette)) throw std::invalid_argument("All palette colours are equal.");
    thickness = std::max(1, thickness);
    repeat = std::max(1, repeat);
    PushUndo();
    strata_ = Strata{};
    strata_.setSize(width, height);
    const int n = static_cast<int>(palette.size());
    // `same` counts consecutive bands with exactly the previous row's colour; because `previous`
    // follows every row, it carries across band borders.
    int same = 1;
    std::optional<Color> previous;
    Color band = 0;
    for (int y = 0; y < height; ++y) {
        if (y % thickness == 0) {
            do {
                const int index = rng_.nextInt(n);
                band = ScatterColor(rng_, palette[static_cast<std::size_t>(index)], vh, vs, vl);
                // A draw that would make more than `repeat` equal bands in a row is drawn again:
                // repeat 2 and thickness 3 allow at most two 3-row bands of one colour next to
                // each other.
                if (previous && band == *previous)
                    ++same;
                else
                    same = 1;
            } while (same > repeat);
        }
        strata_.rows[static_cast<std::size_t>(y)] = band;
        previous = band;
    }
}

void TBandloom::GenerateGradient(int height, int width, int repeat, int vh, int vs, int vl, bool randomOrder,
                                 bool randomDistance, const std::vector<Color>& palette) {
    checkPalette(palette);
    PushUndo();
    strata_ = Strata{};
    strata_.setSize(width, height);
    // A height below 1 leaves an empty strata, with the copy already pushed for undo.
    if (height < 1) return;
    const int n = static_cast<int>(palette.size());
    // More stops than rows cannot lie apart; a strata of h rows holds h + 1 stops.
    const long long wanted = static_cast<long long>(n) * std::max(1, repeat);
    // Example: 4 colours and repeat 20 want 80 stops; a height of 50 keeps that to 51.
    const int count = static_cast<int>(std::clamp<long long>(wanted, 2, static_cast<long long>(height) + 1));
    std::vector<Color> k(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j)
        k[j] = ScatterColor(rng_, palette[static_cast<std::size_t>(j % n)], vh, vs, vl);
    if (randomOrder) {
        // count*100 swaps of two different positions; with count at least 2 the inner loop always
        // finds one.
        for (int s = 0; s < count * 100; ++s) {
            const int a = rng_.nextInt(count);
            int b;
            do
                b = rng_.nextInt(count);
            while (b == a);
            std::swap(k[a], k[b]);
        }
    }
    const std::vector<int> p = GradientStops(rng_, height, count, randomDistance);
    int s = 0;
    for (int y = 0; y < height; ++y) {
        // Every stop up to the last inner one lies after the one before; when
        // the last inner one sits on the final stop, no row steps past it.
        if (y > p[s + 1]) ++s;
        // t is 1 at p[s] and falls toward 0 at p[s+1], so EasedMix goes from k[s] to k[s+1]; the
        // row on p[s+1] itself is exactly k[s+1].
        const double t = 1.0 - static_cast<double>(y - p[s]) / (p[s + 1] - p[s]);
        strata_.rows[static_cast<std::size_t>(y)] = EasedMix(k[s], k[s + 1], t);
    }
}

void TBandloom::AddRandomStripes(int percentage, int vh, int vs, int vl, const std::vector<Color>& palette) {
    checkPalette(palette);
    PushUndo();
    const int n = static_cast<int>(palette.size());
    for (Color& row : strata_.rows) {
        const int r = rng_.nextInt(100);
        // With r in 0..99, a percentage of 30 replaces a row in 30 of 100 cases; 0 or less
        // replaces none and 100 replaces all.
        if (percentage >= r + 1) {
            const int index = rng_.nextInt(n);
            row = ScatterColor(rng_, palette[static_cast<std::size_t>(index)], vh, vs, vl);
        }
    }
}

void TBandloom::InvertStrata() {
    PushUndo();
    InvertBitmap(strata_);
}

void TBandloom::GrayStrata() {
    PushUndo();
    GrayBitmap(strata_);
}

void TBandloom::SmoothStrata(int radius) {
    PushUndo();
    // A radius of 0 or less still pushes an undo copy but changes no row.
    if (radius <= 0) return;
    const int h = strata_.height();
    const int divisor = 2 * radius + 1;
    for (int i = 0; i < h; ++i) {
        int r = 0, g = 0, b = 0;
        // The window i-radius .. i+radius is cut at both ends of the strata.
        for (int j = std::max(0, i - radius); j <= std::min(h - 1, i + radius); ++j) {
            const Color c = strata_.rows[static_cast<std::size_t>(j)];
            r += red(c);
            g += green(c);
            b += blue(c);
        }
        strata_.rows[static_cast<std::size_t>(i)] = rgb(r / divisor, g / divisor, b / divisor);
    }
}

void TBandloom::GammaStrata(double gamma) {
    // Checked before PushUndo, so a refused value leaves the undo list alone; the negated test
    // also refuses NaN.
    if (!(gamma > 0)) throw std::invalid_argument("The gamma value must be above 0.");
    PushUndo();
    for (Color& row : strata_.rows)
        row = GammaColor(row, gamma);
}

Preview TBandloom::DrawPreview(int offset) const {
    Preview out;
    out.image = common::Image32(kPreviewWidth, kPreviewHeight, toPixel(kBackgroundColor));
    // Scrolling is offered only when the strata is taller than the view.
    out.scrollEnabled = strata_.height() > kPreviewHeight;
    if (strata_.width < 1) return out;
    out.visible = true;
    // Draws one copy from column `left`, cut at the preview's right edge, with rows shifted down
    // by `offset` and rows outside the view skipped.
    auto drawAt = [&](int left) {
        const int right = std::min(kPreviewWidth, left + strata_.width);
        for (int y = 0; y < strata_.height(); ++y) {
            const int py = y + offset;
            if (py < 0) continue;
            if (py >= kPreviewHeight) break;
            const std::uint32_t p = toPixel(strata_.rows[static_cast<std::size_t>(y)]);
            for (int x = left; x < right; ++x)
                out.image.at(x, py) = p;
        }
    };
    if (strata_.width >= kPreviewWidth) {
        drawAt(0);
        return out;
    }
    // Copies are tiled side by side until the view is full.
    for (int left = 0; left < kPreviewWidth; left += strata_.width)
        drawAt(left);
    // A red line where the first copy ends, as long as the strata is tall
    // (it is not moved with the strata: a tall one fills the view anyway).
    const int lineEnd = std::min(kPreviewHeight, strata_.height());
    for (int y = 0; y < lineEnd; ++y)
        out.image.at(strata_.width, y) = toPixel(rgb(255, 0, 0));
    return out;
}

bool TBandloom::SaveStrata24(const std::string& path, std::string* error) {
    if (strata_.empty()) {
        if (error) *error = "There is no strata to save.";
        return false;
    }
    return common::writeBmp24(path, strata_.toImage(), error);
}

bool TBandloom::SaveStrata8(const std::string& path, std::string* error) {
    if (strata_.empty()) {
        if (error) *error = "There is no strata to save.";
        return false;
    }
    // The engine's strata itself turns grey here, without an undo copy.
    GrayBitmap(strata_);
    std::vector<std::uint32_t> palette(256);
    // Palette entry g is the grey g,g,g, so after GrayBitmap a row's red channel is also its
    // palette index.
    for (std::uint32_t g = 0; g < 256; ++g)
        palette[g] = (g << 16) | (g << 8) | g;
    // Row-major, width bytes per row, each row filled with its grey level.
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(strata_.width) * strata_.height());
    for (int y = 0; y < strata_.height(); ++y)
        std::fill_n(indices.begin() + static_cast<std::ptrdiff_t>(y) * strata_.width, strata_.width,
                    static_cast<std::uint8_t>(red(strata_.rows[static_cast<std::size_t>(y)])));
    return common::writeBmp8(path, strata_.width, strata_.height(), indices, palette, error);
}

common::Image32 TBandloom::CopyStrata() const {
    return strata_.toImage();
}

void TBandloom::PasteStrata(const common::Image32& picture) {
    const int w = strata_.width, h = strata_.height();
    Strata s = Strata::fromImage(picture);
    s.setSize(w, h);
    // The pasted rows are cut or padded with black to the current size; with no current strata the
    // result is empty.
    if (w <= 0 || h <= 0) s = Strata{};
    strata_ = std::move(s);
}

bool TBandloom::LoadStrata(const std::string& path, int& loadedHeight, int& width, std::string* error) {
    common::Image32 img;
    if (!common::readBmp(path, img, error)) return false;
    // The width stays that of the current strata, or 20 when there is none; the height comes from
    // the file.
    const int w = strata_.width < 1 ? 20 : strata_.width;
    Strata s = Strata::fromImage(img);
    s.setSize(w, img.height);
    strata_ = std::move(s);
    loadedHeight = img.height;
    width = w;
    return true;
}

} // namespace bandloom
