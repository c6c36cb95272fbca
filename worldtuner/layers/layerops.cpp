/*
 * Rearranges and alters the surface layers of a tag tree by relinking Head and Next pointers, or
 * through Unlink, PrependChild, InsertAfter and AppendChild. Complicate first recurses into
 * sublayers, then puts randomised clones of the layer's own properties in front of its children.
 * Blend builds intermediate frames through tAnimation and splices them between the source and the
 * target. When building the new nodes throws, both restore the links they changed and free what
 * they made. The altitude helpers scale or shift limits, and the clone, move and delete functions
 * relink single nodes.
 */
#include "layers/layerops.h"
#include "common/rounding.h"
#include "morph/morphtree.h"
#include <vector>

namespace worldtuner {

// One generator seeded with 0, shared by every caller that takes the default, including the
// preview's colour noise, so each draw anywhere moves the sequence on.
common::PlatformRandom& GeneralRandom() {
    static common::PlatformRandom rng(0);
    return rng;
}

double RandomFactor(common::PlatformRandom& rng, int percent) {
    // With percent 10, r runs from 0 to 19, so the factor runs from 1.10 down to 0.91.
    int r = rng.nextInt(2 * percent);
    return (percent + 100.0 - r) / 100.0;
}

namespace {

// Draws are taken in a fixed order of properties, so a given generator state always produces the
// same copy i.
void randomise(tTagTree* copy, const ComplicateSettings& s, int i, common::PlatformRandom& rng) {
    tShortsLeaf* difc = copy->FindInts("TERM.DIFC", false);
    auto rgb = difc->GetInts();
    for (std::size_t k = 0; k < 3 && k < rgb.size(); ++k) {
        auto v = static_cast<std::int32_t>(common::roundHalfEven(rgb[k] * RandomFactor(rng, s.colour)));
        // Values above 256 are reflected back and negatives mirrored: 270 becomes 242, and -5
        // becomes 5.
        if (v > 256) v = 512 - v;
        if (v < 0) v = -v;
        rgb[k] = v;
    }
    difc->SetInts(rgb);
    ScaleProperty(copy, "TERM.BMAM", 0, "", RandomFactor(rng, s.bumpiness));
    ScaleProperty(copy, "TERM.MTER", 0, "", RandomFactor(rng, s.mimic));
    ScaleProperty(copy, "DENS.VARI", 0, "", RandomFactor(rng, s.noise));
    for (const char* p : {"DENS.ALTL", "DENS.ALTF"})
        for (int e = 0; e < 2; ++e)
            ScaleProperty(copy, p, e, "", RandomFactor(rng, s.altitude));
    for (const char* p : {"DENS.SLPL", "DENS.SLPF"})
        for (int e = 0; e < 2; ++e)
            ScaleProperty(copy, p, e, "", RandomFactor(rng, s.slope));
    // Automatic coverage gives copy i the share 1/(count - i + 1): with count 3, copies 1, 2 and 3
    // get 1/4, 1/3 and 1/2.
    if (s.autoCoverage)
        copy->FindSingles("DENS.COVR", false)->SetSingle(0, static_cast<float>(1.0 / (s.count - i + 1)));
    else
        ScaleProperty(copy, "DENS.COVR", 0, "", RandomFactor(rng, s.coverage));
    std::string name = copy->GetText("NAME");
    // The last character is replaced by the copy number, and a zero is put back at the end, so a
    // name "Rock" plus its terminator becomes "Rock2" plus its terminator for copy 2.
    if (!name.empty()) name.pop_back();
    name += std::to_string(i + 1);
    name += '\0';
    copy->SetOrCreate("NAME", name);
}

// Frees copies that were made but never linked into the tree.
void deleteChain(tTagTree* n) {
    while (n) {
        tTagTree* next = n->Next;
        delete n;
        n = next;
    }
}

} // namespace

void Complicate(tTagTree* node, const ComplicateSettings& s, common::PlatformRandom& rng) {
    auto* layer = dynamic_cast<tSurfaceTree*>(node);
    WT_ASSERT(layer != nullptr, "Selected tag is not a surface.");
    WT_ASSERT(layer->Head != nullptr, "Surface with no properties found");
    // Sublayers at the front of the children are complicated depth first, before this layer's
    // copies are made.
    for (tTagTree* c = layer->Head; c && IsSurface(c); c = c->Next)
        Complicate(c, s, rng);

    tTagTree* first = layer->Head;
    // The copies carry the layer's own properties only, not its sublayers.
    if (IsSurface(first)) layer->Head = NextWithOtherName(first);
    tTagTree* chain = first;
    tTagTree* made = nullptr; // copies made so far, newest first
    try {
        for (int i = 0; i < s.count; ++i) {
            std::unique_ptr<tTagTree> copy = layer->Clone(true);
            randomise(copy.get(), s, i, rng);
            tTagTree* c = copy.release();
            // Each new copy is pushed on the front, so the chain runs from copy count down to copy
            // 1.
            c->Next = made;
            made = c;
        }
    } catch (...) {
        layer->Head = first;
        deleteChain(made);
        throw;
    }
    // made holds copy count ... copy 1; link them in front of the first child.
    for (tTagTree* c = made; c; c = c->Next) {
        c->Parent = layer;
        if (!c->Next) {
            c->Next = chain;
            break;
        }
    }
    // When count is 0 no copy is made, and Head goes back to the original first child.
    layer->Head = made ? made : first;
}

void Blend(tTagTree* node, int steps, bool child) {
    auto* s = dynamic_cast<tSurfaceTree*>(node);
    WT_ASSERT(s != nullptr, "Blended source tag not a surface!");
    WT_ASSERT(steps > 0, "Please select a number of steps greater than 0, or cancel to abort the blend.");
    // The target is either the first child or the next sibling with the same name, as chosen by
    // child.
    tTagTree* t = child ? s->Head : NextWithName(s);
    WT_ASSERT(t != nullptr, "Blended destination tag not found.");
    WT_ASSERT(IsSurface(t), "Blended destination tag not a surface!");

    tTagTree* tNext = t->Next;
    tTagBranch* parent = s->Parent;
    // The target leaves the tree before any frame is cloned from s, so no frame carries it.
    std::unique_ptr<tTagTree> target = Unlink(t);
    tTagTree* savedHead = s->Head;
    if (child) {
        tTagTree* h = tNext;
        // With child set, the other children named like the target are hidden as well, so each
        // frame's clone of s holds only s's own properties.
        while (h && h->Name == t->Name)
            h = h->Next;
        s->Head = h;
    }
    std::vector<std::unique_ptr<tTagTree>> blends(static_cast<std::size_t>(steps) + 1);
    try {
        tAnimation anim(s);
        // Frames 1 to steps lie strictly between the base at 0 and the target at steps + 1; with 3
        // steps they fall at the quarters.
        anim.Length = static_cast<float>(steps + 1);
        anim.AddMorph(t);
        for (int a = steps; a >= 1; --a) {
            std::unique_ptr<tTagTree> b = anim.FrameAt(a);
            std::string name = "Blend " + std::to_string(a);
            // The name is padded with zero bytes to 10: "Blend 1" gains three zeros.
            name.resize(10, '\0');
            b->SetOrCreate("NAME", name);
            blends[static_cast<std::size_t>(a)] = std::move(b);
        }
    } catch (...) {
        s->Head = savedHead;
        // Put the target back where it was.
        if (child)
            PrependChild(s, std::move(target));
        else if (tTagTree* prev = [&] {
                     // The search runs from s for the node now followed by tNext, which is where
                     // the target stood; when the target was last in its list, that node is the
                     // last sibling.
                     for (tTagTree* c = s; c; c = c->Next)
                         if (c->Next == tNext) return c;
                     return static_cast<tTagTree*>(nullptr);
                 }())
            InsertAfter(prev, std::move(target));
        else
            AppendChild(parent, std::move(target));
        throw;
    }
    // Restoring Head gives s all its children back before the frames are linked in.
    s->Head = savedHead;
    if (child) {
        // S > Blend 1 > Blend 2 > ... > Blend n > T
        std::unique_ptr<tTagTree> prev = std::move(target);
        // The nesting is built from the inside out: Blend n takes T as its first child, Blend n-1
        // takes Blend n, and Blend 1 ends up in s.
        for (int a = steps; a >= 1; --a) {
            auto* b = static_cast<tTagBranch*>(blends[static_cast<std::size_t>(a)].get());
            PrependChild(b, std::move(prev));
            prev = std::move(blends[static_cast<std::size_t>(a)]);
        }
        PrependChild(s, std::move(prev));
    } else {
        // S, Blend 1, ..., Blend n, T, then whatever followed S before.
        tTagTree* at = s;
        for (int a = 1; a <= steps; ++a) {
            tTagTree* b = blends[static_cast<std::size_t>(a)].get();
            InsertAfter(at, std::move(blends[static_cast<std::size_t>(a)]));
            at = b;
        }
        InsertAfter(at, std::move(target));
    }
}

void RescaleAltitude(tTagTree* layer, int element, double newValue) {
    // Old value 200 and new value 300 give a factor of 1.5, applied to both the limit and the fuzz
    // of that element.
    float old =
        element == 0 ? layer->MinOf("DENS.ALTL", 0, "DENS.ALTE") : layer->MaxOf("DENS.ALTL", 1, "DENS.ALTE");
    // Returning at 0 also avoids dividing by zero.
    if (old == kNoValue || old == 0) return;
    double factor = newValue / old;
    ScaleProperty(layer, "DENS.ALTL", element, "DENS.ALTE", factor);
    ScaleProperty(layer, "DENS.ALTF", element, "DENS.ALTE", factor);
}

void RaiseAltitude(tTagTree* layer, double offset) {
    OffsetProperty(layer, "DENS.ALTL", 0, true, "DENS.ALTE", offset);
    OffsetProperty(layer, "DENS.ALTL", 1, true, "DENS.ALTE", offset);
}

tTagTree* CloneLayer(tTagTree* node) {
    // Returns nothing for a null node, a node of no length, or a node with no parent.
    if (!node || node->Length <= 0 || !node->Parent) return nullptr;
    std::unique_ptr<tTagTree> copy = node->Clone(true);
    tTagTree* c = copy.get();
    PrependChild(node->Parent, std::move(copy));
    return c;
}

bool MoveLayer(tTagTree* node, bool up) {
    tTagBranch* parent = node->Parent;
    if (!parent) return false;
    tTagTree* other = up ? PreviousSibling(node) : node->Next;
    if (!other) return false;
    tTagTree* first = up ? other : node;  // the one that comes first now
    tTagTree* second = up ? node : other; // right after it
    // When the pair starts the list there is no node before it, so the parent's Head moves to the
    // second node.
    tTagTree* before = PreviousSibling(first);
    first->Next = second->Next;
    second->Next = first;
    if (before)
        before->Next = second;
    else
        parent->Head = second;
    return true;
}

tTagTree* DeleteLayer(tTagTree* node) {
    // The node to select is found before Unlink, while the node's links are still intact.
    tTagTree* select = NextWithName(node);
    if (!select) select = node->Parent;
    Unlink(node); // the returned owner destroys it with its subtree
    return select;
}

bool DeleteChildren(tTagTree* node) {
    auto* s = dynamic_cast<tSurfaceTree*>(node);
    if (!s) return false;
    // The loop stops at the first child that is not a surface, and it returns true even when no
    // child was removed.
    while (s->Head && IsSurface(s->Head))
        Unlink(s->Head);
    return true;
}

} // namespace worldtuner
