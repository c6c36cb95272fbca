/*
 * Builds and evaluates morph animations between a base tree and a target. AddMorph records one
 * tMorphProp per differing numeric leaf, keeping pointers to leaves of both trees, so both trees
 * must live as long as the animation is used. Interpolate works on a clone of the start leaf and
 * moves each element linearly from start to end over the frame span. FrameAt writes those bytes
 * into a deep clone of the base. Saving frames, captions, property lists, frame file names and
 * diff text all build on these.
 */
#include "morph/morphtree.h"
#include "common/fileio.h"
#include "common/rounding.h"
#include "tagfile/tagfile.h"

namespace worldtuner {

void tAnimation::AddMorph(tTagTree* target) {
    for (const auto& [path, leaf] : ListDifferences(Base, target)) {
        // This path is never morphed.
        if (path == "WLDG.LDET") continue;
        tTagLeaf* start = Base->FindLeaf(path, false);
        tTagLeaf* end = target->FindLeaf(path, true);
        // Properties missing from the target are left out of the animation.
        if (!end) continue;
        // Strings are skipped quietly; any other non-numeric kind throws. A start leaf that was
        // not found also throws, because casting null gives null.
        if (dynamic_cast<tStringLeaf*>(start)) continue;
        if (!dynamic_cast<tSinglesLeaf*>(start) && !dynamic_cast<tShortsLeaf*>(start))
            throw Error("Unmorphable data type in addworldmorph.");
        tMorphProp p;
        p.Path = path;
        p.StartLeaf = start;
        p.EndLeaf = end;
        p.StartFrame = 0;
        // Each property spans the whole animation, from frame 0 to Length.
        p.EndFrame = Length;
        Props.push_back(p);
    }
}

namespace {

// Element k of a leaf of the same kind as the start leaf (0 past its end).
double endElement(const tTagLeaf* end, std::size_t k, bool floats) {
    // The end leaf may be of the other numeric kind. An element past its end counts as 0.
    if (floats) {
        if (auto* s = dynamic_cast<const tSinglesLeaf*>(end)) {
            auto v = s->GetSingles();
            return k < v.size() ? v[k] : 0.0;
        }
        if (auto* i = dynamic_cast<const tShortsLeaf*>(end)) {
            auto v = i->GetInts();
            return k < v.size() ? v[k] : 0.0;
        }
    } else {
        if (auto* i = dynamic_cast<const tShortsLeaf*>(end)) {
            auto v = i->GetInts();
            return k < v.size() ? v[k] : 0.0;
        }
        if (auto* s = dynamic_cast<const tSinglesLeaf*>(end)) {
            auto v = s->GetSingles();
            return k < v.size() ? v[k] : 0.0;
        }
    }
    return 0.0;
}

} // namespace

std::string tAnimation::Interpolate(const tMorphProp& prop, double x) const {
    // The edit happens on a clone, so the start leaf keeps its value.
    std::unique_ptr<tTagTree> copy = prop.StartLeaf->Clone(false);
    const double span = static_cast<double>(prop.EndFrame) - prop.StartFrame;
    // An animation of no length stays at its start.
    if (span == 0) return prop.StartLeaf->GetData();
    if (auto* s = dynamic_cast<tSinglesLeaf*>(copy.get())) {
        auto v = s->GetSingles();
        for (std::size_t k = 0; k < v.size(); ++k) {
            double start = v[k];
            double end = endElement(prop.EndLeaf, k, true);
            // With start 2, end 4, span 10 and x 5, the result is 3.
            v[k] = static_cast<float>(start + x * (end - start) / span);
        }
        s->SetSingles(v);
        return s->GetData();
    }
    if (auto* i = dynamic_cast<tShortsLeaf*>(copy.get())) {
        auto v = i->GetInts();
        for (std::size_t k = 0; k < v.size(); ++k) {
            double start = v[k];
            double end = endElement(prop.EndLeaf, k, false);
            // Integer results round half to even: start 0, end 5, span 2 and x 1 give 2.5, which
            // becomes 2.
            v[k] = static_cast<std::int32_t>(common::roundHalfEven(x * (end - start) / span + start));
        }
        i->SetInts(v);
        return i->GetData();
    }
    throw Error("I can't morph this kind of property: " + prop.Path);
}

std::unique_ptr<tTagTree> tAnimation::FrameAt(double x) const {
    std::unique_ptr<tTagTree> frame = Base->Clone(true);
    for (const tMorphProp& p : Props) {
        // The frame range is inclusive at both ends; a property outside it keeps the base value.
        if (p.StartFrame <= x && x <= p.EndFrame) frame->SetOrCreate(p.Path, Interpolate(p, x));
    }
    return frame;
}

void tAnimation::SaveFrame(const std::string& fileName, double x) const {
    // A base that is not a world fails here, before any file is made.
    WT_ASSERT(dynamic_cast<tWorldTree*>(Base) != nullptr, "Morphed world is not actually a world.");
    tTagFile f;
    f.FileName = fileName;
    f.Header = kWorldHeader;
    f.Kind = kWorld;
    f.Root = FrameAt(x);
    auto* world = static_cast<tWorldTree*>(f.Root.get());
    world->SetRenderPath("Waiting");
    // The frame number rounds half to even: x 2.5 is saved as frame 2.
    world->SetFrameNumber(static_cast<std::int32_t>(common::roundHalfEven(x)));
    f.Save();
}

std::string FrameValueCaption(const tAnimation& anim, const tMorphProp& prop, double x) {
    std::unique_ptr<tTagTree> copy = prop.StartLeaf->Clone(false);
    auto* leaf = static_cast<tTagLeaf*>(copy.get());
    // Clearing the name leaves only the value in the caption.
    leaf->SetName("");
    leaf->SetData(anim.Interpolate(prop, x));
    // Length is set to match the new bytes, because the interpolated data replaces the clone's.
    leaf->Length = static_cast<std::int32_t>(leaf->GetData().size());
    return leaf->Caption(true);
}

namespace {
void listProperties(tTagTree* node, std::vector<std::string>& out) {
    for (; node; node = node->Next) {
        if (auto* b = dynamic_cast<tTagBranch*>(node)) {
            // Such a layer is skipped whole, its own properties included.
            if (IsSurface(b) && b->Head && IsSurface(b->Head)) continue;
            listProperties(b->Head, out);
        } else {
            out.push_back(DisplayPath(node) + " (" + node->Description() + ")");
        }
    }
}
} // namespace

std::vector<std::string> PropertyList(tTagTree* base) {
    std::vector<std::string> out;
    if (auto* b = dynamic_cast<tTagBranch*>(base)) listProperties(b->Head, out);
    return out;
}

std::string FrameFileName(const std::string& chosen, int i, int n) {
    // The chosen name without the extension of its file name part.
    std::size_t slash = chosen.find_last_of('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The dot is searched for only in the file name part, so "out.d/anim.tgw" keeps "out.d/anim".
    // The first dot there counts, so "a.b.tgw" gives "a".
    std::size_t dot = chosen.find('.', nameStart);
    std::string base = dot == std::string::npos ? chosen : chosen.substr(0, dot);
    std::string digits = std::to_string(i);
    // The padding width is the digit count of n: n 100 with i 7 gives "007".
    std::size_t width = std::to_string(n).size();
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return base + digits + ".tgw";
}

std::string DiffsText(const std::vector<NamedTree>& worlds) {
    std::string out;
    // Only neighbours are compared: three worlds give two sections.
    for (std::size_t k = 0; k + 1 < worlds.size(); ++k) {
        const NamedTree& a = worlds[k];
        const NamedTree& b = worlds[k + 1];
        out += a.path + " || " + b.path + "\n";
        for (const auto& [path, leaf] : ListDifferences(a.root, b.root)) {
            out += path + ": " + leaf->Caption(false);
            // The value in b is looked up by the same path; if it is absent, "(not found)" is
            // shown.
            if (tTagTree* other = b.root->Find(path, true))
                out += " || " + other->Caption(false);
            else
                out += " (not found) ";
            out += "\n";
        }
    }
    return out;
}

std::string WriteDiffsFile(const std::string& folder, const std::vector<NamedTree>& worlds) {
    std::string path = common::joinPath(folder, "diffs.txt");
    std::string err;
    // The write failure text becomes the Error message.
    if (!common::writeFileAtomic(path, std::string_view(DiffsText(worlds)), &err)) throw Error(err);
    return path;
}

} // namespace worldtuner
