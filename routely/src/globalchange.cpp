// The "Global Change Menu": operations on all points of a path at once.
#include "common/numtext.h"
#include "common/rounding.h"
#include "routely/routely.h"

#include <algorithm>

namespace routely {

using common::Answer;
using common::Buttons;
using common::Icon;

namespace {

// Turns a computed speed into a stored one: it is rounded, raised to 1 when zero or negative and
// capped at 32767, so 20 - 30 = -10 gives 1.
short speedOf(double v) {
    std::int64_t s = common::roundHalfEven(v);
    if (s <= 0) s = 1;
    return static_cast<short>(std::min<std::int64_t>(s, 32767));
}

} // namespace

void Routely::universalSpeedChange(const std::string& value, bool percentage) {
    std::string t = value;
    // A decimal comma is accepted: "1,5" is parsed as 1.5.
    std::replace(t.begin(), t.end(), ',', '.');
    const auto v = common::parseStrict(t);
    // Zero is refused along with text that does not parse, so a 0% change cannot drop every speed
    // to the floor of 1.
    if (!v || *v == 0) {
        prompter_->message("Error", "Please enter a valid number first.", Icon::Error);
        return;
    }
    if (camCount == 0) {
        prompter_->message("Error", "You have not created any camera path points yet.", Icon::Error);
        return;
    }
    for (int i = 1; i <= camCount; ++i) {
        // With percentage set, the value scales each speed (50 turns 10 into 5); otherwise it is
        // added to it.
        if (percentage)
            cam[i].speed = speedOf(cam[i].speed * *v / 100);
        else
            cam[i].speed = speedOf(cam[i].speed + *v);
    }
    prompter_->message("Done", "Finished processing.", Icon::Information);
}

void Routely::universalZoomChange(const std::string& value) {
    double z = boxNumber(value);
    // Every camera point gets the same zoom, never below 0.1.
    if (z < 0.1) z = 0.1;
    for (int i = 1; i <= camCount; ++i)
        cam[i].zoom = static_cast<float>(z);
    prompter_->message("Done", "Finished changing zoom values.", Icon::Information);
}

void Routely::universalHeightChange(bool lookAt, const std::string& value, bool aboveTerrain) {
    const double h = boxNumber(value);
    auto& pts = lookAt ? look : cam;
    const int n = lookAt ? lookCount : camCount;
    for (int i = 1; i <= n; ++i)
        pts[i].height = aboveTerrain ? h + groundAt(pts[i].x, pts[i].y, false) : h;
    prompter_->message("Finished", "Processing complete.", Icon::Information);
}

void Routely::setRunTime(const std::string& seconds) {
    const int frames = RenderAnimation(RenderMode::Count, 0);
    // A failed count (-1) leaves every speed unchanged, without a message.
    if (frames == -1) return;
    const double s = boxNumber(seconds);
    if (!(s > 0)) {
        prompter_->message("Error", "Please enter a valid number first.", Icon::Error);
        return;
    }
    // Speeds are scaled by current frames over wanted frames: 600 frames for 10 s at 30 fps gives
    // a factor of 2, which doubles every speed.
    const double factor = frames / (s * options.framesPerSecond);
    for (int i = 1; i <= camCount; ++i)
        cam[i].speed = speedOf(cam[i].speed * factor);
    prompter_->message("Done", "Finished processing.", Icon::Information);
}

void Routely::copyCameraToLookat() {
    if (!useLookAt) {
        prompter_->message(
            "Error", "Please activate \"Use Lookat Path\" on the main screen before using this function.",
            Icon::None);
        return;
    }
    if (prompter_->ask(
            "Overwrite Warning",
            "Warning: This will overwrite your current Lookat path* and replace it with a path containing "
            "points coinciding with the points in your current Camera path. Continue?\r\n\r\n* ONLY if a "
            "Lookat path already exists.",
            Buttons::YesNo, Icon::Question) != Answer::Yes)
        return;
    // Whole points are copied, speed, zoom and bank included; Lookat entries past camCount keep
    // their old contents.
    for (int i = 1; i <= camCount; ++i)
        look[i] = cam[i];
    lookCount = camCount;
    prompter_->message("Done", "Finished processing.", Icon::Information);
}

void Routely::reversePath() {
    const Answer a = prompter_->askWithDefault(
        "Reverse Camera Path?",
        "Click Yes to reverse the points of the camera path, click No to reverse the "
        "points of the Lookat path, or press Cancel to cancel all operations.",
        Buttons::YesNoCancel, Icon::Question, Answer::Cancel);
    if (a == Answer::Cancel) return;
    // Yes reverses the camera path and No reverses the Lookat path; index 0 stays in place, since
    // points start at 1.
    auto& pts = a == Answer::Yes ? cam : look;
    const int n = a == Answer::Yes ? camCount : lookCount;
    std::reverse(pts.begin() + 1, pts.begin() + 1 + n);
    prompter_->message("Done", "Finished processing.", Icon::Information);
}

} // namespace routely
