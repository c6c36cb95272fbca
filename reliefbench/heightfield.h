// The one 257 x 257 heightfield of Reliefbench, the grey picture that mirrors
// it, the four filter preview pictures, the range statistics and the replace
// flag.
#pragma once
#include "common/bmp.h"
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace reliefbench {

inline constexpr int kGrid = 257;
// Only the top-left 128 x 128 pixels of a preview picture are on screen.
inline constexpr int kPreviewVisible = 128;

inline constexpr const char* kReplaceQuestion = "Are you sure you wish to replace the current heightfield";

enum class PreviewId { Noise = 0, Pixelize = 1, Stretch = 2, Posterize = 3 };

// Grey level of a picture pixel: the channel itself when red = green = blue,
// else (30 red + 59 green + 11 blue) / 100 with integer division.
std::uint8_t colourToGrey(std::uint32_t pixel);
inline std::uint32_t greyPixel(std::uint8_t g) {
    return common::makeRgb(g, g, g);
}

// value x 100 / 65535 rounded as the platform's multiply-then-divide.
int heightPercent(int value);

// Mouse readout texts.
std::string decimalText(std::uint16_t height); // "4660"
std::string hexText(std::uint16_t height);     // "1234H"
std::string percentText(std::uint16_t height); // "7%"
std::string greyPercentText(int grey);         // grey x 100 / 255, "50%"

class Heightfield {
  public:
    // All heights 0, black pictures, statistics computed (as at start-up).
    Heightfield();

    std::uint16_t height(int x, int y) const { return h_[index(x, y)]; }
    // Stores the height and paints its grey (height >> 8) into the main picture.
    void setHeight(int x, int y, std::uint16_t v) {
        h_[index(x, y)] = v;
        pic_.at(x, y) = greyPixel(static_cast<std::uint8_t>(v >> 8));
    }
    // height = g x 256, painted.
    void setActiveImageByte(int x, int y, std::uint8_t g) {
        setHeight(x, y, static_cast<std::uint16_t>(g << 8));
    }

    const common::Image32& picture() const { return pic_; }
    common::Image32& picture() { return pic_; }
    // Green channel of the main picture at (x, y).
    std::uint8_t pictureGrey(int x, int y) const {
        return static_cast<std::uint8_t>(common::greenOf(pic_.at(x, y)));
    }

    const common::Image32& preview(PreviewId id) const { return prev_[static_cast<int>(id)]; }
    common::Image32& preview(PreviewId id) { return prev_[static_cast<int>(id)]; }
    void paintPreview(PreviewId id, int x, int y, std::uint8_t g) { preview(id).at(x, y) = greyPixel(g); }

    // Range statistics of the last recomputation.
    std::uint16_t highest() const { return hi_; }
    std::uint16_t lowest() const { return lo_; }
    void maxmin();
    std::string maximumText() const;
    std::string minimumText() const;
    std::string rangeText() const;

    bool replaceFlag() const { return replace_; }
    void setReplaceFlag() { replace_ = true; }

    // Heights as stored, column after column ([x][y]).
    const std::vector<std::uint16_t>& heights() const { return h_; }

  private:
    static std::size_t index(int x, int y) {
        return static_cast<std::size_t>(x) * kGrid + static_cast<std::size_t>(y);
    }

    std::vector<std::uint16_t> h_;
    common::Image32 pic_;
    std::array<common::Image32, 4> prev_;
    std::uint16_t hi_ = 0;
    std::uint16_t lo_ = 65535;
    bool replace_ = false;
};

// Fills the heightfield with one height, the main picture and the visible part
// of every preview with its grey, and recomputes the statistics.
void blankTerrain(Heightfield& hf, std::uint16_t height);

// Every height becomes (height >> 8) x 256 (as before a bitmap save or a
// copy); the statistics are recomputed.
void quantize(Heightfield& hf);

} // namespace reliefbench
