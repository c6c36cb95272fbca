/*
 * Exercises the preview module with in-memory fixtures: the ISAAC generator, the layer cache built
 * from a surface tree, the choice of a layer for a slope and altitude, the graph ranges, and the
 * drawing of graph and terrain pictures. The helpers build surface trees from an L description
 * (makeLayer) and terrains from a height function (makeTerrain). Each test hands these to
 * BuildLayerCache, ChooseLayer, LayerGraphRanges, SetPreview, SetSource, Draw, ClearPreview or
 * HeightAt. Caches and layers point at each other through PreviewCache and Layer, so several tests
 * free one side and then the other. Drawing reports each pass through ProcessMessages, and white
 * pixels mark points still undrawn.
 */
#include "common/rounding.h"
#include "fixtures.h"
#include "preview/isaac.h"
#include "preview/terrapreview.h"
#include "tagfile/tagfile.h"
#include "terrain/terramap.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

using namespace worldtuner;

namespace {

// ------------------------------------------------------------------ surfaces

struct Lim {
    // One limit axis: on0 and on1 switch the lower and upper limits on, lo and hi are the limit
    // values, and fuzz0 and fuzz1 are their fuzz. makeLayer writes them as the pairs ALTE/SLPE,
    // ALTL/SLPL and ALTF/SLPF.
    float on0 = 0, on1 = 0, lo = 0, hi = 0, fuzz0 = 0, fuzz1 = 0;
};

// A surface layer as Terragen writes it: child layers first, then NAME,
// TERM and DENS.
struct L {
    std::string name = "Layer";
    int r = 100, g = 150, b = 50;
    float covr = 1, bmam = 0, mter = 0, smsz = 1;
    Lim alt, slp;
    std::vector<L> children;
    // When false, makeLayer leaves out DENS.SMSZ, which is how
    // MissingPropertyStopsTheDrawingAndRestoresReady provokes its error.
    bool withSmsz = true;
};

// Sizes the leaf's raw data to four zero bytes per value, sets the values as singles, then appends
// the leaf to br.
void addFloats(tTagBranch* br, const std::string& name, std::vector<float> v) {
    auto leaf = MakeLeaf(LeafClass::Singles, name);
    leaf->SetData(std::string(v.size() * 4, '\0'));
    static_cast<tSinglesLeaf*>(leaf.get())->SetSingles(v);
    AppendChild(br, std::move(leaf));
}

// Recurses into the children first, so each nested SRFL comes before the layer's own NAME, TERM
// and DENS. The name gets a trailing NUL, and TERM holds the DIFC colour with BMAM and MTER.
std::unique_ptr<tSurfaceTree> makeLayer(const L& l) {
    auto s = std::make_unique<tSurfaceTree>("SRFL");
    for (const L& c : l.children)
        AppendChild(s.get(), makeLayer(c));
    AppendChild(s.get(), std::make_unique<tStringLeaf>("NAME", l.name + std::string(1, '\0')));
    auto term = std::make_unique<tTagBranch>("TERM");
    AppendChild(term.get(), std::make_unique<tRGBLeaf>("DIFC", fx::rgb(l.r, l.g, l.b)));
    addFloats(term.get(), "BMAM", {l.bmam});
    addFloats(term.get(), "MTER", {l.mter});
    AppendChild(s.get(), std::move(term));
    auto dens = std::make_unique<tTagBranch>("DENS");
    addFloats(dens.get(), "COVR", {l.covr});
    if (l.withSmsz) addFloats(dens.get(), "SMSZ", {l.smsz});
    addFloats(dens.get(), "ALTE", {l.alt.on0, l.alt.on1});
    addFloats(dens.get(), "ALTL", {l.alt.lo, l.alt.hi});
    addFloats(dens.get(), "ALTF", {l.alt.fuzz0, l.alt.fuzz1});
    addFloats(dens.get(), "SLPE", {l.slp.on0, l.slp.on1});
    addFloats(dens.get(), "SLPL", {l.slp.lo, l.slp.hi});
    addFloats(dens.get(), "SLPF", {l.slp.fuzz0, l.slp.fuzz1});
    AppendChild(s.get(), std::move(dens));
    return s;
}

// Returns the k-th surface child in file order, counting from 0, and skips non-surface tags such
// as XTRA; it returns nullptr when there are fewer than k + 1 surface children. For threeBands,
// index 0 is grass, 1 rock and 2 snow.
tSurfaceTree* childLayer(tTagTree* s, int k) {
    int n = 0;
    for (tTagTree* c = AsBranch(s)->Head; c; c = c->Next)
        if (IsSurface(c) && n++ == k) return static_cast<tSurfaceTree*>(c);
    return nullptr;
}

// Three child layers over a base: low grass, a steep rock band, high snow.
L threeBands() {
    // Grass has an upper altitude limit of 20 with fuzz 1.5 and an upper slope limit of 30 with
    // fuzz 0.5. Rock has a lower slope limit of 25 with fuzz 2, and snow a lower altitude limit of
    // 15 with fuzz 3.
    L base;
    base.name = "Base";
    base.r = 90, base.g = 70, base.b = 40;
    L grass;
    grass.name = "Grass";
    grass.r = 40, grass.g = 160, grass.b = 40, grass.covr = 0.8f;
    grass.alt = {0, 1, 0, 20, 0, 1.5f};
    grass.slp = {0, 1, 0, 30, 0, 0.5f};
    L rock;
    rock.name = "Rock";
    rock.r = 120, rock.g = 120, rock.b = 120, rock.covr = 0.6f;
    rock.slp = {1, 0, 25, 0, 2, 0};
    L snow;
    snow.name = "Snow";
    snow.r = 240, snow.g = 240, snow.b = 250, snow.covr = 0.9f;
    snow.alt = {1, 0, 15, 0, 3, 0};
    base.children = {grass, rock, snow};
    return base;
}

// ------------------------------------------------------------------ terrains

struct Terrain {
    worldtuner::tTagFile file;
    // Returns nullptr when the loaded root is not a map tree.
    tMapTree* tree() { return dynamic_cast<tMapTree*>(file.Root.get()); }
};

// A terrain n x n whose elevation at (x, y) is f(x, y), with the given scale word.
template <class F> Terrain makeTerrain(int n, F f, int scale = 65536 / 64, int base = 0) {
    // Heights are stored row by row: index y * n + x.
    std::vector<int> e(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            e[static_cast<std::size_t>(y * n + x)] = f(x, y);
    // The fixture builds the terrain file in memory from the heights, scale word and base, and
    // loads it under the name mem.ter.
    return {fx::loadImage(fx::terrainFile(n, n, e, scale, base), "mem.ter")};
}

Terrain hills(int n = 33) {
    return makeTerrain(n, [n](int x, int y) {
        // The sine and cosine terms, plus a tilt on both axes, give heights and slopes that vary
        // across the grid; at (0, 0) the height is 0 + 700 = 700.
        double v = std::sin(x * 6.0 / n) * 900 + std::cos(y * 5.0 / n) * 700 + x * 40 - y * 15;
        return static_cast<int>(v);
    });
}

int countWhite(const common::Image32& img) {
    // Pure white is the colour an undrawn pixel still has, so this counts the points a drawing has
    // not reached.
    return static_cast<int>(std::count(img.pixels.begin(), img.pixels.end(), common::makeRgb(255, 255, 255)));
}

std::int32_t rnd(double v) {
    // Rounds half to even, so 2.5 gives 2 and 3.5 gives 4; the plain rules below use it to
    // reproduce the preview's pixel positions and colours.
    return static_cast<std::int32_t>(common::roundHalfEven(v));
}

} // namespace

// ------------------------------------------------------------------ ISAAC

TEST(Isaac, ReferenceOutputOfTheZeroSeed) {
    // The reference program's initialisation generates one batch, then it
    // prints the next two.
    TIsaac g;
    // The seeded initialisation; the 256 values drawn next are the batch that the initialisation
    // itself produces, and they are discarded.
    g.Init(true);
    for (int i = 0; i < 256; ++i)
        g.Val();
    const std::uint32_t first[24] = {0xf650e4c8, 0xe448e96d, 0x98db2fb4, 0xf5fad54f, 0x433f1afb, 0xedec154a,
                                     0xd8370487, 0x46ca4f9a, 0x5de3743e, 0x88381097, 0xf1d444eb, 0x823cedb6,
                                     0x6a83e1e0, 0x4a5f6355, 0xc7442433, 0x25890e2e, 0x7452e319, 0x57161df6,
                                     0x38a824f3, 0x002ed713, 0x29f55449, 0x51c08d83, 0xd78cb99e, 0xa0cc74f3};
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(g.Val(), first[i]) << "results[" << i << "]";
    std::uint32_t last = 0;
    // With the 24 already checked, the loop draws up to 512 values after the discarded batch, so
    // last is the final value of the second printed batch.
    for (int i = 24; i < 256 + 256; ++i)
        last = g.Val();
    EXPECT_EQ(last, 0x4bb5af29u);
}

TEST(Isaac, UnseededVariantInIncreasingOrder) {
    // Values of an independent implementation of the unseeded initialisation.
    TIsaac g;
    const std::uint32_t head[8] = {0x9fc09148, 0xf989e740, 0x0898e634, 0x6e4d10ef,
                                   0xfee2d7e8, 0xecd81b8f, 0xcf5e308a, 0x1719f4fd};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(g.Val(), head[i]);
    EXPECT_EQ(g.Results()[0], head[0]); // taken from index 0 upwards
    std::uint32_t v = 0;
    // This loop draws 249 values, 257 in all, so v is the first value of the second batch of 256.
    for (int i = 8; i <= 256; ++i)
        v = g.Val();
    EXPECT_EQ(v, 0x050755e4u); // the first of the second batch
    // The generator has now given 600 values in all.
    for (int i = 257; i < 600; ++i)
        v = g.Val();
    EXPECT_EQ(v, 0x40dcb34eu);
}

// ------------------------------------------------------------------ layer cache

TEST(LayerCache, ChildrenInReverseFileOrderWithLinks) {
    auto root = makeLayer(threeBands());
    // A tag between the layers is skipped.
    InsertAfter(childLayer(root.get(), 0), std::make_unique<tTagBranch>("XTRA"));
    auto cache = BuildLayerCache(root.get());
    EXPECT_EQ(root->PreviewCache, cache.get());
    EXPECT_EQ(cache->Layer, root.get());
    EXPECT_EQ(cache->Next, nullptr);
    std::vector<int> reds;
    for (tFastTree* c = cache->FirstChild; c; c = c->Next) {
        // Colour packs red in the low byte, then green times 256, then blue times 65536.
        reds.push_back(static_cast<int>(c->Colour & 255));
        EXPECT_EQ(c->ParentNode, cache.get());
        EXPECT_EQ(c->Layer->PreviewCache, c);
    }
    // The file order is grass, rock, snow, and the cache links them in reverse, so snow is tried
    // first.
    EXPECT_EQ(reds, (std::vector<int>{240, 120, 40})); // snow, rock, grass
    tFastTree* grass = cache->FirstChild->Next->Next;
    EXPECT_EQ(grass->Colour, 40u + 256u * 160u + 65536u * 40u);
    EXPECT_EQ(grass->Coverage, 819); // round(0.8 x 1024)
    EXPECT_TRUE(grass->AltitudeMaxOn);
    EXPECT_FALSE(grass->AltitudeMinOn);
    // Fuzz is kept as tenths: grass's altitude fuzz 1.5 gives 15 steps and its slope fuzz 0.5
    // gives 5.
    EXPECT_EQ(grass->AltitudeFuzzMaxSteps, 15);
    EXPECT_EQ(grass->SlopeFuzzMaxSteps, 5);

    // Destroying the cache clears PreviewCache on the root and on each child layer it covered.
    cache.reset();
    EXPECT_EQ(root->PreviewCache, nullptr);
    EXPECT_EQ(childLayer(root.get(), 2)->PreviewCache, nullptr);
}

TEST(LayerCache, FreedLayerIsForgottenByItsNode) {
    auto root = makeLayer(threeBands());
    auto cache = BuildLayerCache(root.get());
    tFastTree* snowNode = cache->FirstChild;
    // Snow is the third surface child in the file but the first node in the cache.
    std::unique_ptr<tTagTree> snow = Unlink(childLayer(root.get(), 2));
    snow.reset();
    EXPECT_EQ(snowNode->Layer, nullptr);
    // The node's Layer is already null, so the cache's destructor must skip it rather than clear a
    // PreviewCache in freed memory.
    cache.reset(); // must not reach the freed layer
    EXPECT_EQ(root->PreviewCache, nullptr);
}

TEST(LayerCache, TwoCachesOfOneLayerAreEachToldWhenItIsFreed) {
    auto root = makeLayer(threeBands());
    auto first = BuildLayerCache(root.get());
    auto second = BuildLayerCache(root.get());
    tFastTree* snowFirst = first->FirstChild;
    tFastTree* snowSecond = second->FirstChild;
    ASSERT_EQ(snowFirst->Layer, childLayer(root.get(), 2));
    ASSERT_EQ(snowSecond->Layer, childLayer(root.get(), 2));
    Unlink(childLayer(root.get(), 2)).reset();
    EXPECT_EQ(snowFirst->Layer, nullptr);
    EXPECT_EQ(snowSecond->Layer, nullptr);
    // Either cache goes first without reaching the freed layer; the other
    // stays linked to the layers still there.
    first.reset();
    // After the first cache goes, the root and rock point at the second cache, not at nothing.
    EXPECT_EQ(root->PreviewCache, second.get());
    EXPECT_EQ(childLayer(root.get(), 1)->PreviewCache, second->FirstChild->Next); // rock
    second.reset();
    EXPECT_EQ(root->PreviewCache, nullptr);
    EXPECT_EQ(childLayer(root.get(), 1)->PreviewCache, nullptr);
}

TEST(TerraPreview, TwoPreviewsOfOneSurfaceDrawAsEachAlone) {
    // The small and the big preview of the window show the same selection.
    Terrain t = hills();
    // Mode 2 draws the graph alone, and mode 4 draws the surface over the hills terrain. Both
    // modes are checked for crosstalk between two caches of one layer.
    for (int mode : {2, 4}) {
        SCOPED_TRACE(mode);
        auto root = makeLayer(threeBands());
        tSurfaceTree* rock = childLayer(root.get(), 1);
        auto drawAlone = [&](int size) {
            tTerraPreview p(size, size);
            SetPreview(p, rock, mode == 4 ? t.tree() : nullptr, mode);
            // Each preview gets its own default-constructed noise source, here and below, so the
            // noise sequence is the same for the lone and the paired drawings.
            common::PlatformRandom noise;
            p.ColourNoise = &noise;
            p.Draw();
            return p.Picture.pixels;
        };
        const auto smallAlone = drawAlone(40), bigAlone = drawAlone(90);
        tTerraPreview small(40, 40), big(90, 90);
        common::PlatformRandom smallNoise, bigNoise;
        small.ColourNoise = &smallNoise;
        big.ColourNoise = &bigNoise;
        for (tTerraPreview* p : {&small, &big})
            SetPreview(*p, rock, mode == 4 ? t.tree() : nullptr, mode);
        // The big picture is drawn first, the reverse of the drawAlone order, so a drawing that
        // depends on which cache was built last shows up as a difference.
        big.Draw();
        small.Draw();
        EXPECT_EQ(small.Picture.pixels, smallAlone);
        EXPECT_EQ(big.Picture.pixels, bigAlone);
        EXPECT_EQ(small.TargetLayer->Layer, rock);
        EXPECT_EQ(big.TargetLayer->Layer, rock);
        // A layer deleted while both keep their caches, then the next
        // drawings: neither reaches back into it.
        Unlink(childLayer(root.get(), 2)).reset();
        big.Draw();
        small.Draw();
        ClearPreview(small);
        ClearPreview(big);
        small.LayerRoot.reset();
        big.LayerRoot.reset();
        // With both previews cleared and their LayerRoot caches freed, no cache is left on the
        // root.
        EXPECT_EQ(root->PreviewCache, nullptr);
    }
}

TEST(LayerCache, MissingPropertyStopsTheDrawingAndRestoresReady) {
    L l = threeBands();
    // The rock layer loses its SMSZ, so building the cache fails partway through.
    l.children[1].withSmsz = false;
    auto root = makeLayer(l);
    tTerraPreview p(30, 30);
    SetPreview(p, root.get(), nullptr, 2);
    try {
        p.Draw();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Floating point property \"DENS.SMSZ\" not found."),
                  std::string::npos)
            << e.what();
    }
    // Draw must set Ready again even when it leaves through an exception.
    EXPECT_TRUE(p.Ready);
    EXPECT_EQ(root->PreviewCache, nullptr); // the half-built cache is gone
}

// ------------------------------------------------------------------ choosing a layer

TEST(ChooseLayer, CoverageOneAlwaysTriedZeroNever) {
    struct Case {
        float covr;
        bool alwaysChild;
        bool neverChild;
    };
    // With coverage 0.5, about half of 2000 draws should pick the child; the bounds allow 1000 ±
    // 150.
    for (const Case& c : {Case{1.0f, true, false}, Case{0.0f, false, true}, Case{0.5f, false, false}}) {
        L base;
        L child;
        child.covr = c.covr;
        child.r = 7;
        base.children = {child};
        auto root = makeLayer(base);
        auto cache = BuildLayerCache(root.get());
        TIsaac isaac;
        int chosen = 0;
        for (int i = 0; i < 2000; ++i)
            if (ChooseLayer(cache.get(), 0, 0, isaac, false, false) == cache->FirstChild) ++chosen;
        if (c.alwaysChild) {
            EXPECT_EQ(chosen, 2000) << c.covr;
        }
        if (c.neverChild) {
            EXPECT_EQ(chosen, 0) << c.covr;
        }
        if (!c.alwaysChild && !c.neverChild) {
            EXPECT_GT(chosen, 850);
            EXPECT_LT(chosen, 1150);
        }
    }
}

TEST(ChooseLayer, FuzzOnTheLimits) {
    // Lower altitude limit 10 (or upper 10, or the same for slope); the
    // point lies on the limit or one unit inside. Each test draws one r.
    struct Case {
        const char* what;
        float fuzz;
        double offset; // inside the limit
        // What a single ChooseLayer call gives: always passes, always fails, or fails only when
        // the drawn r is 0.
        enum { Pass, Fail, FailWhenRZero } expect;
    };
    const Case cases[] = {
        {"fuzz 0 on the limit", 0.0f, 0, Case::Pass},
        {"fuzz 0.1 on the limit", 0.1f, 0, Case::Fail},
        {"fuzz 0.1 one unit inside", 0.1f, 1, Case::FailWhenRZero},
        {"fuzz 0.1 five units inside", 0.1f, 5, Case::FailWhenRZero},
        {"fuzz 0 below the limit", 0.0f, -0.5, Case::Fail},
    };
    // which picks the axis and end: 0 and 1 are the altitude minimum and maximum, and 2 and 3 the
    // slope minimum and maximum.
    for (int which = 0; which < 4; ++which) { // alt min, alt max, slope min, slope max
        for (const Case& c : cases) {
            L l;
            Lim lim;
            const bool upper = which % 2 == 1;
            (upper ? lim.on1 : lim.on0) = 1;
            // The limit is 10 at both ends, but only the end chosen by upper is switched on.
            lim.lo = lim.hi = 10;
            (upper ? lim.fuzz1 : lim.fuzz0) = c.fuzz;
            (which < 2 ? l.alt : l.slp) = lim;
            auto root = makeLayer(l);
            auto cache = BuildLayerCache(root.get());
            // For an upper limit, inside means below: offset 1 gives 9, while for a lower limit it
            // gives 11.
            const double v = upper ? 10 - c.offset : 10 + c.offset;
            // twin is a second generator with the same state, advanced in step with isaac, so the
            // test can know the r that ChooseLayer drew.
            TIsaac isaac, twin;
            int rZero = 0;
            for (int i = 0; i < 3000; ++i) {
                // The root layer has no children, so ChooseLayer returns nullptr exactly when the
                // root's own limit test fails.
                const bool failed = which < 2 ? !ChooseLayer(cache.get(), 0, v, isaac, false, false)
                                              : !ChooseLayer(cache.get(), v, 0, isaac, false, false);
                bool expected = c.expect == Case::Fail;
                if (c.offset >= 0) {
                    // the test draws one value (none when the point is outside)
                    const int r = std::abs(static_cast<std::int32_t>(twin.Val()) % 50);
                    if (r == 0) ++rZero;
                    if (c.expect == Case::FailWhenRZero) expected = r == 0;
                }
                ASSERT_EQ(failed, expected) << c.what << ", test " << which << ", draw " << i;
            }
            if (c.expect == Case::FailWhenRZero) {
                // r == 0 happens about once in 50, so about 60 of 3000 draws; more than 20 shows
                // that the fail branch was really hit.
                EXPECT_GT(rZero, 20);
            }
        }
    }
}

TEST(ChooseLayer, IgnoredAxesAndFirstChildThatGivesALayer) {
    auto root = makeLayer(threeBands());
    auto cache = BuildLayerCache(root.get());
    TIsaac isaac;
    // High and flat: snow (tried first) or, when its coverage test fails, rock
    // fails its slope limit and grass its altitude limit: the base.
    int snow = 0, base = 0;
    for (int i = 0; i < 1000; ++i) {
        // Slope 0 and altitude 100: snow passes its lower altitude limit of 15 and wins when its
        // 0.9 coverage draw succeeds, about 900 times in 1000.
        const tFastTree* t = ChooseLayer(cache.get(), 0, 100, isaac, false, false);
        snow += t == cache->FirstChild;
        base += t == cache.get();
    }
    EXPECT_EQ(snow + base, 1000);
    EXPECT_GT(snow, 800);
    // With altitude ignored, the altitude limits of grass and snow do not count.
    int grass = 0;
    for (int i = 0; i < 1000; ++i)
        grass += ChooseLayer(cache.get(), 0, 1000, isaac, false, true) == cache->FirstChild->Next->Next;
    EXPECT_GT(grass, 0);
}

// ------------------------------------------------------------------ graph ranges

TEST(GraphRanges, MarginsAndMissingEnds) {
    struct Case {
        // The expected altitude range runs from altLo to altHi, and the slope range from 0 to
        // slopeHi.
        Lim baseAlt, childAlt, childSlp;
        double altLo, altHi, slopeHi;
    };
    const Case cases[] = {
        {{}, {}, {}, -11, 11, 1},                                     // no enabled limit
        {{}, {1, 0, 5, 0}, {}, -5, 25, 1},                            // lower end only
        {{}, {0, 1, 0, 40}, {}, 20, 50, 1},                           // upper end only
        {{1, 1, -20, 30}, {1, 1, 5, 60}, {0, 1, 0, 45}, -30, 70, 45}, // over the subtree
        {{0, 0, -500, 500}, {}, {1, 0, 10, 80}, -11, 11, 1},          // disabled limits do not count
    };
    for (const Case& c : cases) {
        L base;
        base.alt = c.baseAlt;
        L child;
        child.alt = c.childAlt;
        child.slp = c.childSlp;
        base.children = {child};
        auto root = makeLayer(base);
        GraphRanges r = LayerGraphRanges(root.get());
        EXPECT_DOUBLE_EQ(r.AltitudeOrigin, c.altLo);
        EXPECT_DOUBLE_EQ(r.AltitudeOrigin + r.AltitudeExtent, c.altHi);
        EXPECT_DOUBLE_EQ(r.SlopeOrigin, 0);
        EXPECT_DOUBLE_EQ(r.SlopeExtent, c.slopeHi);
    }
}

// ------------------------------------------------------------------ drawing

TEST(Drawing, SameSurfaceTwiceGivesTheSamePicture) {
    auto root = makeLayer(threeBands());
    Terrain t = hills();
    for (int mode : {0, 1, 2, 4}) {
        tTerraPreview p(90, 75);
        // Two generators with the same seed, so the second drawing gets the same colour noise as
        // the first.
        common::PlatformRandom noise1(5), noise2(5);
        SetPreview(p, root.get(), mode == 4 ? t.tree() : nullptr, mode);
        p.ColourNoise = &noise1;
        p.Draw();
        const common::Image32 first = p.Picture;
        // The picture is reset to white so that the second drawing must paint every pixel again to
        // match.
        p.Picture = common::Image32(90, 75, common::makeRgb(255, 255, 255));
        p.ColourNoise = &noise2;
        p.Draw();
        EXPECT_EQ(p.Picture.pixels, first.pixels) << "mode " << mode;
        EXPECT_TRUE(p.Ready);
    }
}

TEST(Drawing, GraphShowsTheWinningLayersWhereTheyBelong) {
    // Coverage 1, no fuzz: the graph is exact.
    L base;
    base.r = 1, base.g = 2, base.b = 3;
    L low;
    low.r = 50;
    low.alt = {0, 1, 0, 0, 0, 0}; // below 0
    L steep;
    steep.r = 150;
    steep.slp = {1, 0, 40, 0, 0, 0}; // slope 40 and more
    base.children = {low, steep};    // steep lies on top
    // The base has an upper slope limit of 80, which sets the slope axis to 0..80. Low's lone
    // upper altitude limit of 0 gives the altitude axis 0 - 20 to 0 + 10, that is -20 to 10.
    base.slp = {0, 1, 0, 80, 0, 0};  // slope axis 0..80 (the base is enabled to 80)
    auto root = makeLayer(base);
    tTerraPreview p(80, 88); // altitude axis -20..10 (the upper limit 0, less 10, then the margins)
    SetPreview(p, root.get(), nullptr, 2);
    p.Draw();
    for (int y = 3; y < 88; y += 7)
        for (int x = 3; x < 80; x += 5) {
            // Axis values at the pixel: at y = 3, alt = 30 × 85 / 88 - 20 ≈ 8.98, so neither
            // child's altitude rule gives low there; at x = 43, slope = 43, so steep wins.
            const double slope = x / 80.0 * 80, alt = 30.0 * (88 - y) / 88 - 20;
            int red = slope >= 40 ? 150 : (alt <= 0 ? 50 : 1);
            if (slope > 80) red = 1;
            EXPECT_EQ(common::redOf(p.Picture.at(x, y)), red) << x << "," << y;
        }
    // Slope only: the altitude limit of "low" no longer counts.
    SetPreview(p, root.get(), nullptr, 1);
    p.Draw();
    EXPECT_EQ(common::redOf(p.Picture.at(10, 5)), 50);
    EXPECT_EQ(common::redOf(p.Picture.at(60, 5)), 150);
    // Altitude only: the slope limit of "steep" no longer counts.
    SetPreview(p, root.get(), nullptr, 0);
    p.Draw();
    EXPECT_EQ(common::redOf(p.Picture.at(10, 80)), 150);
}

TEST(Drawing, TheBundledSampleSurfaceShowsEveryBandInItsGraph) {
    // WORLDTUNER_SAMPLES names the sample directory, set at build time.
    tTagFile f(std::string(WORLDTUNER_SAMPLES) + "/valley.srf");
    auto* valley = dynamic_cast<tSurfaceTree*>(f.Root.get()); // the outermost layer
    ASSERT_NE(valley, nullptr);
    const GraphRanges r = LayerGraphRanges(valley);
    EXPECT_GT(r.AltitudeExtent, 100); // upwards, over all the bands
    tTerraPreview p(100, 100);
    SetPreview(p, valley, nullptr, 2);
    p.Draw();
    std::map<std::uint32_t, int> area;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ++area[p.Picture.at(x, y)];
    // Grass, rock and snow each take a fair part of the graph.
    for (auto [name, colour] :
         {std::pair{"grass", common::makeRgb(70, 120, 40)}, std::pair{"rock", common::makeRgb(110, 100, 90)},
          std::pair{"snow", common::makeRgb(240, 240, 250)}})
        EXPECT_GE(area[colour], 500) << name;
}

TEST(Drawing, FastQualityLeavesTheFirstCellsUndrawn) {
    auto root = makeLayer(threeBands());
    Terrain t = hills();
    struct Case {
        int mode, quality;
    };
    for (const Case& c : {Case{2, 1}, Case{3, 1}, Case{4, 1}}) {
        tTerraPreview p(24, 18);
        // Mode 3 is terrain alone, so it gets no surface; modes 3 and 4 get the hills terrain.
        SetPreview(p, c.mode == 3 ? nullptr : root.get(), c.mode >= 3 ? t.tree() : nullptr, c.mode);
        // Quality 1 runs a single pass, so ProcessMessages is called once.
        p.Quality = c.quality;
        p.Shadow = false;
        // With every point under water, each drawn pixel gets a water colour, so white can only
        // mean undrawn.
        if (c.mode == 3) p.WaterLevel = 1e9f; // all water: never white
        int passes = 0;
        p.ProcessMessages = [&] { ++passes; };
        p.Draw();
        EXPECT_EQ(passes, 1);
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 24; ++x) {
                const bool white = p.Picture.at(x, y) == common::makeRgb(255, 255, 255);
                // After the one pass, only the first three columns and rows stay undrawn.
                if (x < 3 || y < 3) {
                    EXPECT_TRUE(white) << "mode " << c.mode << " at " << x << "," << y;
                } else {
                    EXPECT_FALSE(white) << "mode " << c.mode << " at " << x << "," << y;
                }
            }
    }
}

TEST(Drawing, NinePassesDrawEveryPoint) {
    auto root = makeLayer(threeBands());
    Terrain t = hills();
    // Surface over terrain sets single pixels in every pass: nothing is left.
    tTerraPreview p(31, 29);
    SetPreview(p, root.get(), t.tree(), 4);
    std::vector<int> whiteAfterPass;
    p.ProcessMessages = [&] { whiteAfterPass.push_back(countWhite(p.Picture)); };
    p.Shadow = false;
    p.Draw();
    ASSERT_EQ(whiteAfterPass.size(), 9u);
    EXPECT_EQ(whiteAfterPass.back(), 0);
    // 31 × 29 = 899 pixels; pass 0 sets about one in nine, so more than 799 - 40 = 759 must still
    // be white.
    EXPECT_GT(whiteAfterPass.front(), 31 * 29 * 8 / 9 - 40); // single pixels in pass 0
    // The graph fills 3 x 3 cells in pass 0; the points of pass 0 with x or
    // y not above 1 are never drawn.
    tTerraPreview g(30, 30);
    SetPreview(g, root.get(), nullptr, 2);
    g.Draw();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // With 3 × 3 cells, the points at x = 1 with y % 3 == 1, such as (1, 4), and those at
            // y = 1 with x % 3 == 1 stay white; (1, 1) is in both sets.
            const bool skipped = (x == 1 && y % 3 == 1) || (y == 1 && x % 3 == 1);
            EXPECT_EQ(g.Picture.at(x, y) == common::makeRgb(255, 255, 255), skipped) << x << "," << y;
        }
}

TEST(Drawing, ViewLeftAndTopShiftTheLattice) {
    auto root = makeLayer(threeBands());
    tTerraPreview p(12, 12);
    SetPreview(p, root.get(), nullptr, 2);
    p.Quality = 1;
    p.ViewLeft = 3;
    p.ViewTop = 6;
    p.Draw();
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(p.Picture.at(x, y) == common::makeRgb(255, 255, 255), x < 3 || y < 6) << x << "," << y;
}

namespace {

// The grey and water rules of the terrain alone, written out plainly.
std::uint32_t plainTerrainPixel(const tTerraMap& m, int W, int H, int x, int y, bool shadow, float water) {
    // Screen x maps to a over Rows, and screen y is flipped so that the top row maps to the
    // highest b. Both are then clamped to 1..size-2 so that the neighbours a - 1 and a + 1 exist.
    int a = rnd(static_cast<double>(x) / W * m.Rows), b = rnd(static_cast<double>(H - y) / H * m.Cols);
    a = std::clamp(a, 1, m.Rows - 2);
    b = std::clamp(b, 1, m.Cols - 2);
    const double alt = m.GetHeight(a, b);
    if (alt < water) {
        int l =
            rnd((alt - m.MinHeight) * 150 / std::max(10.0, static_cast<double>(water) - m.MinHeight)) + 100;
        l = std::clamp(l, 0, 255);
        return common::makeRgb(l / 4, l / 2, std::min(l, 200));
    }
    // Above water, grey spans 0..255 from MinHeight to MaxHeight. The shadow term adds 50 for each
    // 4 units by which a - 1 stands above a + 1, and subtracts when it stands below.
    int grey = rnd((alt - m.MinHeight) * 255 / (static_cast<double>(m.MaxHeight) - m.MinHeight));
    if (shadow) grey += rnd((static_cast<double>(m.GetHeight(a - 1, b)) - m.GetHeight(a + 1, b)) / 4 * 50);
    grey = std::clamp(grey, 0, 255);
    return common::makeRgb(grey, grey, grey);
}

} // namespace

TEST(Drawing, TerrainAloneMatchesThePlainRules) {
    Terrain t = hills(41);
    const tTerraMap& m = *GetMap(t.tree());
    struct Case {
        bool shadow;
        float water;
    };
    // A water level of -1e9 means no water; 5 and 20 put part of the hills under water, once with
    // and once without shadow.
    for (const Case& c : {Case{false, -1e9f}, Case{true, -1e9f}, Case{true, 5.0f}, Case{false, 20.0f}}) {
        tTerraPreview p(61, 52);
        SetPreview(p, nullptr, t.tree(), 3);
        p.Shadow = c.shadow;
        p.WaterLevel = c.water;
        p.Draw();
        EXPECT_EQ(p.Mode, 3);
        int compared = 0;
        for (int y = 0; y < 52; ++y)
            for (int x = 0; x < 61; ++x) {
                const bool skipped = (x == 1 && y % 3 == 1) || (y == 1 && x % 3 == 1);
                if (skipped) continue;
                // The later passes draw over the cells that pass 0 filled, so
                // every pixel shows its own colour.
                ASSERT_EQ(p.Picture.at(x, y), plainTerrainPixel(m, 61, 52, x, y, c.shadow, c.water))
                    << x << "," << y << " shadow " << c.shadow << " water " << c.water;
                ++compared;
            }
        // 61 × 52 = 3172 pixels, less the 36 never-drawn points, leaves 3136 compared.
        EXPECT_GT(compared, 3000);
    }
}

TEST(Drawing, SurfaceOverTerrainColours) {
    // One layer, selected: its colour + 10 (bumpiness 0), then the shadow,
    // and under water halved with 100 more blue. A selected child that never
    // wins leaves the base in dark red.
    Terrain t = makeTerrain(
        9, [](int x, int) { return x * 400; }, 16384); // heights 0..800 along a
    const tTerraMap& m = *GetMap(t.tree());
    L one;
    one.r = 100, one.g = 150, one.b = 50, one.mter = 0.5f;
    auto root = makeLayer(one);
    for (bool shadow : {false, true}) {
        tTerraPreview p(27, 27);
        SetPreview(p, root.get(), t.tree(), 4);
        p.Shadow = shadow;
        p.WaterLevel = 250;
        p.Draw();
        for (int y = 0; y < 27; ++y)
            for (int x = 0; x < 27; ++x) {
                int a = std::clamp(rnd(x / 27.0 * 9), 1, 7), b = std::clamp(rnd((27 - y) / 27.0 * 9), 1, 7);
                const double alt = m.GetHeight(a, b);
                // Slope: the a neighbours differ by 200, the diagonals by 200 each.
                const double slope = 200.0 / 4 + (200.0 + 200.0) / 1.414 / 4;
                int add = 10;
                if (shadow) {
                    // Here the shadow term is about 1810.6 + (-200) × 40 ≈ -6189, clamped to -50,
                    // so add is -40. The colour is then (60, 110, 10) on land, or, below 250 (a =
                    // 1 or 2), (30, 55, 105).
                    double l =
                        slope * 30 * 0.5 + (m.GetHeight(a - 1, b + 1) - m.GetHeight(a + 1, b - 1)) * 40;
                    add += rnd(std::clamp(l, -50.0, 50.0));
                }
                int r = std::clamp(100 + add, 0, 255), g = std::clamp(150 + add, 0, 255),
                    bl = std::clamp(50 + add, 0, 255);
                if (alt < 250) r /= 2, g /= 2, bl = bl / 2 + 100;
                ASSERT_EQ(p.Picture.at(x, y), common::makeRgb(r, g, bl))
                    << x << "," << y << " shadow " << shadow;
            }
    }
    L base;
    base.r = 5;
    L never;
    never.covr = 0;
    base.children = {never};
    auto root2 = makeLayer(base);
    tTerraPreview p(9, 9);
    // The never-winning child is the selected layer. The base's dark red (128, 0, 0), halved with
    // 100 more blue under water, gives (64, 0, 100).
    SetPreview(p, childLayer(root2.get(), 0), t.tree(), 4);
    p.WaterLevel = -1000;
    p.Draw();
    EXPECT_EQ(p.Picture.at(4, 4), common::makeRgb(128, 0, 0));
    p.WaterLevel = 1000;
    p.Draw();
    EXPECT_EQ(p.Picture.at(4, 4), common::makeRgb(64, 0, 100));
}

TEST(Drawing, OutermostLayerCoversTheWholeTerrain) {
    // The selected child's parent has altitude limits the terrain never
    // meets; in surface-over-terrain they are switched off.
    L base;
    // Both altitude limits are on, at 5000 and 6000, far above the hills.
    base.alt = {1, 1, 5000, 6000, 0, 0};
    base.r = 33;
    L child;
    child.covr = 0;
    base.children = {child};
    auto root = makeLayer(base);
    Terrain t = hills();
    tTerraPreview p(30, 30);
    SetPreview(p, root.get(), t.tree(), 4);
    p.Shadow = false;
    p.WaterLevel = -1e9f;
    p.Draw();
    EXPECT_EQ(p.LayerRoot->Layer, root.get());
    // The cache switches the outermost layer's limits off, so every terrain point gets a layer and
    // none stays white.
    EXPECT_FALSE(p.LayerRoot->AltitudeMinOn || p.LayerRoot->AltitudeMaxOn);
    // The root itself was selected here, so the target is the cache's root node.
    EXPECT_EQ(p.TargetLayer, p.LayerRoot.get());
    EXPECT_EQ(countWhite(p.Picture), 0);
    EXPECT_EQ(common::redOf(p.Picture.at(15, 15)), 43); // 33 + 10
    // The limits stay in the file.
    EXPECT_EQ(root->GetSingle("DENS.ALTE", 0), 1.0f);
}

TEST(Drawing, FlatTerrainDrawsWithoutDividingByZero) {
    for (int base : {0, 7, 3000, -3000}) {
        Terrain t = makeTerrain(
            17, [](int, int) { return 0; }, 256, base);
        tMapTree* tree = t.tree();
        // Even with all heights equal, the map's range is wider than zero, so the grey scale does
        // not divide by zero.
        EXPECT_GT(GetMap(tree)->MaxHeight, GetMap(tree)->MinHeight) << base;
        auto root = makeLayer(threeBands());
        for (int mode : {3, 4}) {
            tTerraPreview p(20, 20);
            SetPreview(p, mode == 4 ? root.get() : nullptr, tree, mode);
            p.WaterLevel = -1e9f;
            p.Draw();
            if (mode == 3) {
                // In terrain mode the flat map sits at its lowest height, so the grey is 0.
                EXPECT_EQ(p.Picture.at(10, 10), common::makeRgb(0, 0, 0)) << base;
            } else {
                EXPECT_NE(p.Picture.at(10, 10), common::makeRgb(255, 255, 255)) << base;
            }
        }
    }
}

TEST(Drawing, NewerDrawingOvertakesAnOlderOne) {
    auto first = makeLayer(threeBands());
    L other;
    other.r = 222, other.g = 11, other.b = 33;
    auto second = makeLayer(other);
    tTerraPreview p(40, 40);
    SetPreview(p, first.get(), nullptr, 2);
    int calls = 0;
    bool nested = false;
    // On its first call, from inside the first drawing's pass 0, this starts a newer drawing for
    // the second surface.
    p.ProcessMessages = [&] {
        ++calls;
        if (!nested) {
            nested = true;
            EXPECT_FALSE(p.Ready);
            SetSource(p, second.get(), nullptr); // begins a newer drawing
        }
    };
    p.Draw();
    // One call from the older drawing, then nine passes of the newer one, after which the older
    // one stops instead of going on.
    EXPECT_EQ(calls, 1 + 9); // the older drawing stopped after its first pass
    EXPECT_TRUE(p.Ready);
    EXPECT_EQ(p.DrawingNumber, 2);
    // The picture is the newer drawing's, over what pass 0 of the older left.
    tTerraPreview q(40, 40);
    SetPreview(q, second.get(), nullptr, 2);
    q.Draw();
    // q is drawn the same way; where q leaves white, p may still show what the older pass 0 put
    // there.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (q.Picture.at(x, y) != common::makeRgb(255, 255, 255)) {
                ASSERT_EQ(p.Picture.at(x, y), q.Picture.at(x, y)) << x << "," << y;
            }
    // Clearing the preview stops a running drawing as well.
    calls = 0;
    // Clearing from inside the callback must end the drawing after its first pass.
    p.ProcessMessages = [&] {
        ++calls;
        ClearPreview(p);
    };
    // SetSource starts a drawing by itself, with no explicit Draw.
    SetSource(p, first.get(), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(p.Ready);
}

// ------------------------------------------------------------------ interface

TEST(PreviewInterface, SetPreviewChecksAndFlags) {
    auto root = makeLayer(threeBands());
    Terrain t = hills();
    struct Case {
        int mode;
        bool surface, terrain;
        const char* error; // none: accepted
        bool ignoreSlope, ignoreAltitude, keepsSurface, keepsTerrain;
    };
    // Each row gives mode, surface and terrain given, the expected error (nullptr when the call is
    // accepted), the expected ignore flags, and which sources are kept. Mode 0 ignores slope and
    // mode 1 ignores altitude; modes 0 to 2 drop the terrain, and mode 3 drops the surface.
    const Case cases[] = {
        {0, true, true, nullptr, true, false, true, false},
        {1, true, false, nullptr, false, true, true, false},
        {2, true, true, nullptr, false, false, true, false},
        {3, true, true, nullptr, false, false, false, true},
        {4, true, true, nullptr, false, false, true, true},
        {0, false, true, "No surface map provided for SetPreview.", false, false, false, false},
        {3, true, false, "No terrain provided for SetPreview.", false, false, false, false},
        {4, false, true, "No surface map provided for SetPreview.", false, false, false, false},
        {4, true, false, "No terrain provided for SetPreview.", false, false, false, false},
    };
    for (const Case& c : cases) {
        tTerraPreview p(10, 10);
        // Both flags start set, so an accepted call must reset them to the values for its mode.
        p.IgnoreSlope = p.IgnoreAltitude = true;
        try {
            SetPreview(p, c.surface ? root.get() : nullptr, c.terrain ? t.tree() : nullptr, c.mode);
            ASSERT_EQ(c.error, nullptr) << c.mode;
        } catch (const Error& e) {
            ASSERT_NE(c.error, nullptr) << c.mode << e.what();
            // Errors from SetPreview carry the assertion text as well as their own message.
            EXPECT_NE(std::string(e.what()).find(std::string("An assertion has failed.")), std::string::npos);
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            continue;
        }
        EXPECT_EQ(p.Mode, c.mode);
        EXPECT_EQ(p.IgnoreSlope, c.ignoreSlope) << c.mode;
        EXPECT_EQ(p.IgnoreAltitude, c.ignoreAltitude) << c.mode;
        EXPECT_EQ(p.Surface != nullptr, c.keepsSurface) << c.mode;
        EXPECT_EQ(p.Terrain != nullptr, c.keepsTerrain) << c.mode;
    }
}

TEST(PreviewInterface, DrawingDecidesTheModeFromWhatIsPresent) {
    auto root = makeLayer(threeBands());
    Terrain t = hills();
    tTerraPreview p(12, 12);
    SetPreview(p, root.get(), nullptr, 2);
    // SetSource picks the mode from what is given: mode 4 with surface and terrain, and mode 3
    // with terrain only, which also drops LayerRoot.
    SetSource(p, root.get(), t.tree());
    EXPECT_EQ(p.Mode, 4);
    SetSource(p, nullptr, t.tree());
    EXPECT_EQ(p.Mode, 3);
    EXPECT_EQ(p.LayerRoot, nullptr);
    // Nothing to draw: nothing happens.
    ClearPreview(p);
    const std::int64_t n = p.DrawingNumber;
    // With neither surface nor terrain, Draw neither starts a drawing nor changes DrawingNumber.
    p.Draw();
    EXPECT_EQ(p.DrawingNumber, n);
    EXPECT_TRUE(p.Ready);
}

TEST(PreviewInterface, HeightAtClampsToTheGrid) {
    Terrain t = makeTerrain(
        5, [](int x, int y) { return (x * 10 + y * 1000) * 4; }, 16384);
    tTerraPreview p(100, 100);
    // No terrain has been set yet, so HeightAt throws.
    EXPECT_THROW(HeightAt(p, 1, 1), Error);
    try {
        HeightAt(p, 1, 1);
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Trying to get height of non-existent map.");
    }
    SetSource(p, nullptr, t.tree());
    struct Case {
        int x, y;
        float h;
    };
    // a = round(x / 100 x 5), b = round((100 - y) / 100 x 5), kept in 0..4.
    for (const Case& c : {Case{0, 100, 0}, Case{50, 50, 2 * 10 + 2 * 1000}, Case{99, 0, 4 * 10 + 4 * 1000},
                          Case{100, -5, 4 * 10 + 4 * 1000}, Case{30, 70, 2 * 10 + 2 * 1000}})
        EXPECT_FLOAT_EQ(HeightAt(p, c.x, c.y), c.h) << c.x << "," << c.y;
}
