/*
 * Turns frame timestamps into a frame rate: frameAt sums the gaps between calls and, once kFrames
 * gaps are in, returns kFrames over that sum and starts a new batch; reset also forgets the last
 * timestamp.
 */
#include "routely/framerate.h"

#include "common/numtext.h"

namespace routely {

std::optional<double> FrameRate::frameAt(double seconds) {
    const std::optional<double> last = last_;
    last_ = seconds;
    if (!last) return std::nullopt;
    sum_ += seconds - *last;
    if (++frames_ < kFrames) return std::nullopt;
    const double fps = sum_ > 0 ? kFrames / sum_ : 0;
    frames_ = 0;
    sum_ = 0;
    return fps;
}

void FrameRate::reset() {
    last_.reset();
    frames_ = 0;
    sum_ = 0;
}

std::string captionWithRate(const std::string& caption, double fps) {
    return caption + " - " + common::formatFixed(fps, 1) + " fps";
}

} // namespace routely
