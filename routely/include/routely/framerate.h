// The frame rate of the 3-D view while it draws frame after frame.
#pragma once
#include <optional>
#include <string>

namespace routely {

// Counts the frames drawn one after another and tells their rate over
// every ten: ten divided by the time they took.
class FrameRate {
  public:
    static constexpr int kFrames = 10;
    // A frame drawn at `seconds` (on any steady clock). Every tenth frame
    // after the first gives the rate; the first only starts the count.
    std::optional<double> frameAt(double seconds);
    // Drawing stopped: the next frame starts a new count.
    void reset();

  private:
    std::optional<double> last_;
    int frames_ = 0;
    double sum_ = 0;
};

// The caption with the rate: "3-D View - 45.5 fps".
std::string captionWithRate(const std::string& caption, double fps);

} // namespace routely
