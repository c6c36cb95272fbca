// Operations on surface layers: complicate, blend, rescale and raise, clone,
// move and delete.
#pragma once
#include "common/lcg.h"
#include "tagtree/tagtree.h"

namespace worldtuner {

// The platform's general random generator of the program (never seeded, so
// it starts at 0 when the program starts).
common::PlatformRandom& GeneralRandom();

// (p + 100 - r) / 100 with r a draw below 2p.
double RandomFactor(common::PlatformRandom& rng, int percent);

struct ComplicateSettings {
    int count = 1;
    int colour = 10;
    bool autoCoverage = true;
    int coverage = 10;
    int slope = 10;
    int altitude = 10;
    int noise = 10;
    int mimic = 10;
    int bumpiness = 10;
};

void Complicate(tTagTree* layer, const ComplicateSettings& s, common::PlatformRandom& rng = GeneralRandom());

// Blends S with its next sibling layer of the same name (child = false) or
// with its first child layer (child = true) in `steps` intermediate layers.
void Blend(tTagTree* layer, int steps, bool child);

// Rescales the enabled altitude minima (element 0) or maxima (element 1) of
// a layer and its sublayers so that the extreme becomes `newValue`. Nothing
// happens when there is no enabled extreme or it is 0.
void RescaleAltitude(tTagTree* layer, int element, double newValue);
// Adds `offset` to every enabled altitude limit of the layer and its sublayers.
void RaiseAltitude(tTagTree* layer, double offset);

// A deep clone of a node read from a file becomes its parent's first child.
// Returns the clone, or none when nothing was done.
tTagTree* CloneLayer(tTagTree* node);
// Swaps a node with its previous (up) or next sibling. False when there is none.
bool MoveLayer(tTagTree* node, bool up);
// Destroys a node with its subtree; returns the node to select next: its
// next sibling of the same name, else its parent.
tTagTree* DeleteLayer(tTagTree* node);
// Destroys the child layers at the front of a surface layer's children.
// False (and nothing done) when the node is not a surface layer.
bool DeleteChildren(tTagTree* node);

} // namespace worldtuner
