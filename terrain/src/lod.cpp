/*
 * Builds and queries the block quadtree of lod.h. build reads the grid through the row callback in
 * bands shared among threads. It finds the height range, keeps each height as a 16-bit level over
 * it, and gathers the finest blocks' level ranges on the way. It then lays out every depth's
 * blocks in one array (root, then each depth row by row) and works out each coarser block's error
 * from its children upward. select walks the tree each frame: it splits blocks whose error shows
 * too much, splits more to keep neighbours within one level, and marks edges to stitch.
 * blockVertices and blockIndices make a block's geometry.
 */
#include "terrain/lod.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace terrain {

namespace {

// Runs f(begin, end, part) over [0, n) split into `threads` parts, the
// last part on the calling thread.
template <class F> void runParallel(int n, int threads, F f) {
    // The parts are clamped to 1..n, so n = 0 still makes one call f(0, 0, 0). With n = 10 and 3
    // threads the parts are [0,3), [3,6) and [6,10), the last on this thread.
    threads = std::max(1, std::min(threads, n));
    if (threads == 1) {
        f(0, n, 0);
        return;
    }
    std::vector<std::thread> pool;
    // Every thread gets its part number, which callers use to pick scratch of their own. The joins
    // below keep the captured references alive until each thread is done.
    for (int t = 0; t + 1 < threads; ++t)
        pool.emplace_back([&, t] { f(n * t / threads, n * (t + 1) / threads, t); });
    f(n * (threads - 1) / threads, n, threads - 1);
    for (auto& th : pool)
        th.join();
}

// Rounds up for positive arguments: ceilDiv(10, 4) is 3.
int ceilDiv(int a, int b) {
    return (a + b - 1) / b;
}

// A row of heights brought to the nearest of 65536 levels over a range:
// level = trunc(clamp((h - low) x inv + 0.5, 0, 65535)), worked out in
// doubles; and the row's lowest and highest height (`lo`, `hi`).
void quantizeRow(const float* in, int n, double low, double inv, std::uint16_t* out, float& lo, float& hi) {
    // Both extremes start at in[0], so the row must hold at least one height.
    float a = in[0], c = in[0];
    int x = 0;
#if defined(__SSE2__)
    // Four at a time; the same operations in the same order, so the same
    // levels to the bit.
    const __m128d vlow = _mm_set1_pd(low), vinv = _mm_set1_pd(inv), half = _mm_set1_pd(0.5);
    const __m128d zero = _mm_setzero_pd(), top = _mm_set1_pd(65535.0);
    // _mm_packs_epi32 saturates to signed 16 bits, so each level is first moved down by 32768 and
    // then has its top bit flipped back: level 65535 becomes 32767 (0x7FFF), and 0x7FFF xor 0x8000
    // is 0xFFFF.
    const __m128i bias = _mm_set1_epi32(32768), flip = _mm_set1_epi16(static_cast<short>(0x8000));
    __m128 va = _mm_set1_ps(a), vc = va;
    // The scalar formula below in vector form; _mm_cvttpd_epi32 truncates toward zero, as the int
    // cast does.
    auto level = [&](__m128d v) {
        v = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(v, vlow), vinv), half);
        v = _mm_min_pd(_mm_max_pd(v, zero), top);
        return _mm_cvttpd_epi32(v);
    };
    for (; x + 4 <= n; x += 4) {
        const __m128 f = _mm_loadu_ps(in + x);
        va = _mm_min_ps(f, va);
        vc = _mm_max_ps(f, vc);
        // The low two floats and, through movehl, the high two are widened to doubles separately,
        // since one register holds only two doubles.
        const __m128i l0 = level(_mm_cvtps_pd(f)), l1 = level(_mm_cvtps_pd(_mm_movehl_ps(f, f)));
        // 0..65535 as signed 16 bits and back.
        const __m128i both = _mm_sub_epi32(_mm_unpacklo_epi64(l0, l1), bias);
        // Both halves of the pack are the same, so the low 64 bits hold the four levels in order.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x),
                         _mm_xor_si128(_mm_packs_epi32(both, both), flip));
    }
    // The four lanes of the running minimum and maximum are folded into the scalar results.
    float la[4], lc[4];
    _mm_storeu_ps(la, va);
    _mm_storeu_ps(lc, vc);
    for (int k = 0; k < 4; ++k) {
        a = la[k] < a ? la[k] : a;
        c = lc[k] > c ? lc[k] : c;
    }
#endif
    // Finishes the heights left after the blocks of four, or the whole row without SSE2.
    for (; x < n; ++x) {
        double v = (in[x] - low) * inv + 0.5;
        v = v < 0.0 ? 0.0 : v;
        v = v > 65535.0 ? 65535.0 : v;
        out[x] = static_cast<std::uint16_t>(static_cast<int>(v));
        a = in[x] < a ? in[x] : a;
        c = in[x] > c ? in[x] : c;
    }
    lo = a;
    hi = c;
}

// The lowest and highest of n > 0 levels.
void levelRange(const std::uint16_t* p, int n, std::uint16_t& lo, std::uint16_t& hi) {
    // Reads p[0] first, so n must be at least 1.
    std::uint16_t m = p[0], M = p[0];
    int x = 0;
#if defined(__SSE2__)
    if (n >= 8) {
        // Unsigned 16 bits compared as signed ones with the top bit turned.
        const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
        // _mm_min_epi16 and _mm_max_epi16 compare signed values, so every level has its top bit
        // flipped first. 0xFFFF then becomes 0x7FFF, the largest, and 0 becomes -32768, the
        // smallest, which keeps the unsigned order.
        __m128i vm = _mm_xor_si128(_mm_set1_epi16(static_cast<short>(m)), flip), vM = vm;
        for (; x + 8 <= n; x += 8) {
            const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x)), flip);
            vm = _mm_min_epi16(vm, v);
            vM = _mm_max_epi16(vM, v);
        }
        alignas(16) std::uint16_t lm[8], lM[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lm), _mm_xor_si128(vm, flip));
        _mm_store_si128(reinterpret_cast<__m128i*>(lM), _mm_xor_si128(vM, flip));
        for (int k = 0; k < 8; ++k) {
            m = std::min(m, lm[k]);
            M = std::max(M, lM[k]);
        }
    }
#endif
    for (; x < n; ++x) {
        m = std::min(m, p[x]);
        M = std::max(M, p[x]);
    }
    lo = m;
    hi = M;
}

} // namespace

// In clip coordinates a point is inside when -w <= x, y, z <= w. Planes 2k and 2k + 1 are
// therefore row 3 plus and minus row k, as w + x >= 0 and w - x >= 0. The planes are not
// normalised, since inView only looks at the sign.
LodPlanes lodPlanesFromClip(const double m[16]) {
    // Column-major: element (r, c) lies at m[c * 4 + r].
    auto row = [&](int r, int c) { return m[c * 4 + r]; };
    LodPlanes f;
    for (int k = 0; k < 3; ++k)
        for (int side = 0; side < 2; ++side) {
            double* p = f.p[k * 2 + side];
            const double sign = side == 0 ? 1.0 : -1.0;
            for (int c = 0; c < 4; ++c)
                p[c] = row(3, c) + sign * row(k, c);
        }
    return f;
}

// b_, spacing_, base_ and scale_ keep their values; empty() looks at nodes_ alone.
void LodTerrain::clear() {
    w_ = h_ = depth_ = 0;
    q_.clear();
    nodes_ = {};
}

std::uint32_t LodTerrain::nodeIndex(int depth, int i, int j) const {
    // Depth d starts after the 1 + 4 + ... + 4^(d-1) = (4^d - 1) / 3 blocks of the depths above.
    // At depth 2 that is 5, so block (i 1, j 2) is 5 + 2 x 4 + 1 = 14.
    const std::uint32_t first = ((1u << (2 * depth)) - 1) / 3;
    return first + static_cast<std::uint32_t>(j) * (1u << depth) + static_cast<std::uint32_t>(i);
}

int LodTerrain::vertexX(const LodNode& n, int c) const {
    // A last vertex past the grid is pulled onto its last column: with w_ 1000, x0 896, step 4 and
    // c 26, 1000 becomes 999.
    return std::min(n.x0 + c * n.step, w_ - 1);
}
int LodTerrain::vertexY(const LodNode& n, int r) const {
    return std::min(n.y0 + r * n.step, h_ - 1);
}

bool LodTerrain::build(int width, int height, const RowSource& rows, const common::Progress& progress,
                       const Options& options) {
    clear();
    // A grid under 2 points a side leaves the terrain empty and still counts as built.
    if (width < 2 || height < 2) return true;
    // The side becomes the smallest power of two at least blockQuads, between 2 and 16384: a
    // request of 20 gives 32.
    int b = 2;
    while (b < options.blockQuads && b < 16384)
        b *= 2;
    b_ = b;
    spacing_ = options.spacing;
    const int threads = std::max(1, options.threads);
    int depth = 0;
    // The smallest depth at which 2^depth blocks of b quads span the longer side. For 1025 x 513
    // points and b 32, 1024 quads need 32 << 5, so depth is 5 with 32 finest blocks a side.
    while (static_cast<long long>(b) << depth < std::max(width - 1, height - 1))
        ++depth;

    // Rows are read in bands, the threads sharing each band; progress and
    // the stop request are looked at between bands.
    const int band = std::max(16, (1 << 22) / width);
    auto overRows = [&](int from, int to, auto perRow) {
        const int bands = ceilDiv(height, band);
        for (int k = 0; k < bands; ++k) {
            const int y0 = k * band, y1 = std::min(height, y0 + band);
            runParallel(y1 - y0, threads, [&](int a, int e, int part) {
                // Each part allocates its own row buffer, so the callback's rows never share
                // memory.
                std::vector<float> buf(static_cast<std::size_t>(width));
                for (int y = y0 + a; y < y0 + e; ++y)
                    perRow(y, buf.data(), part);
            });
            // Progress runs from `from` to `to` by bands. A stop returns false; build then returns
            // false with the terrain already cleared at the start.
            progress(from + (to - from) * (k + 1) / bands);
            if (progress.stopRequested()) return false;
        }
        return true;
    };

    // The range of the heights, then the heights in 16 bits over it. A
    // range given is checked while the heights are read: when one lies
    // outside, the reading starts over with the range found.
    const float inf = std::numeric_limits<float>::infinity();
    // Shared by all threads. widen retries its compare-exchange only while the new value still
    // beats the current one, so a lost race costs no update.
    std::atomic<float> lo{inf}, hi{-inf};
    auto widen = [&](float a, float c) {
        for (float cur = lo.load(); a < cur && !lo.compare_exchange_weak(cur, a);) {
        }
        for (float cur = hi.load(); c > cur && !hi.compare_exchange_weak(cur, c);) {
        }
    };
    progress(0);
    float low = options.low, high = options.high;
    // The negated test also sends a NaN bound through the range pass. That pass reads every row
    // once more than the quantizing pass does, using progress 0 to 25.
    if (!options.rangeKnown || !(low <= high)) {
        const bool ranged = overRows(0, 25, [&](int y, float* buf, int) {
            rows(y, buf);
            float a = buf[0], c = buf[0];
            for (int x = 1; x < width; ++x) {
                a = std::min(a, buf[x]);
                c = std::max(c, buf[x]);
            }
            widen(a, c);
        });
        if (!ranged) return false;
        low = lo.load();
        high = hi.load();
    }
    // The levels are built locally and moved into q_ only once the passes succeed, so a stop
    // leaves q_ empty.
    common::BigArray<std::uint16_t> q(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // The finest blocks' range of heights, gathered on the way, one set for
    // each thread.
    const int leaves = 1 << depth;
    // Each thread writes only the vectors of its part number, so no locks are needed; the sets are
    // merged once all rows are read.
    std::vector<std::vector<std::uint16_t>> leafLo(static_cast<std::size_t>(threads)), leafHi(leafLo.size());
    double scale = 0;
    // A second pass runs only when the first found heights outside the range. It quantizes with
    // the range found, which holds every height read.
    for (int pass = 0; pass < 2; ++pass) {
        // Height per level: a range of 0 to 655.35 gives 0.01. A flat grid gives 0, and with an
        // inverse of 0 every height becomes level 0.
        scale = high > low ? (static_cast<double>(high) - low) / 65535.0 : 0.0;
        // The extremes are reset so that each pass checks its own range.
        lo = inf;
        hi = -inf;
        for (int t = 0; t < threads; ++t) {
            leafLo[static_cast<std::size_t>(t)].assign(static_cast<std::size_t>(leaves) * leaves, 65535);
            leafHi[static_cast<std::size_t>(t)].assign(static_cast<std::size_t>(leaves) * leaves, 0);
        }
        const bool filled = overRows(25, 60, [&](int y, float* buf, int part) {
            rows(y, buf);
            std::uint16_t* out = &q[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
            // Nearest of the 65536 levels.
            float a, c;
            quantizeRow(buf, width, low, scale > 0 ? 1.0 / scale : 0.0, out, a, c);
            widen(a, c);
            // A row on the border of two bands of blocks belongs to both.
            std::uint16_t* blo = leafLo[static_cast<std::size_t>(part)].data();
            std::uint16_t* bhi = leafHi[static_cast<std::size_t>(part)].data();
            // Finest block i covers columns x0..x1 inclusive, so a column on a block border counts
            // for both. Blocks starting at or past the last column are skipped.
            for (int i = 0; i < leaves && i * b < width - 1; ++i) {
                const int x0 = i * b, x1 = std::min(x0 + b, width - 1);
                std::uint16_t m, n;
                levelRange(out + x0, x1 - x0 + 1, m, n);
                // Row y belongs to block row y / b and, when y is a multiple of b, also to the row
                // below it as its top edge. With b 32, row 64 counts for rows 2 and 1; row 0 gives
                // -1, which is skipped.
                for (int j : {y / b, y % b == 0 ? y / b - 1 : -1}) {
                    if (j < 0 || j >= leaves) continue;
                    const std::size_t k = static_cast<std::size_t>(j) * static_cast<std::size_t>(leaves) +
                                          static_cast<std::size_t>(i);
                    blo[k] = std::min(blo[k], m);
                    bhi[k] = std::max(bhi[k], n);
                }
            }
        });
        if (!filled) return false;
        if (lo.load() >= low && hi.load() <= high) break;
        low = lo.load();
        high = hi.load();
    }

    w_ = width;
    h_ = height;
    depth_ = depth;
    // heightAt rebuilds a height as base_ + level x scale_.
    base_ = low;
    scale_ = static_cast<float>(scale);
    (void)inf;
    q_ = std::move(q);

    // The blocks of every depth.
    const std::size_t total = (((std::size_t{1} << (2 * (depth + 1))) - 1) / 3);
    nodes_.assign(total, LodNode{});
    for (int d = 0; d <= depth; ++d) {
        // Depth d has 2^d blocks a side at step s = 2^(depth - d), each spanning b x s quads. With
        // depth 5, b 32 and d 3 that is 8 blocks, step 4 and 128 quads.
        const int n = 1 << d, s = 1 << (depth - d);
        const long long ext = static_cast<long long>(b) * s;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                LodNode& nd = nodes_[nodeIndex(d, i, j)];
                nd.depth = static_cast<std::uint8_t>(d);
                nd.step = s;
                // Blocks starting at or past the last grid point keep cols 0 and count as off the
                // grid; their depth and step are still set.
                if (i * ext >= width - 1 || j * ext >= height - 1) continue;
                nd.x0 = static_cast<int>(i * ext);
                nd.y0 = static_cast<int>(j * ext);
                // Up to b + 1 vertices, fewer where the grid ends. Width 1000, x0 896, step 4
                // gives ceilDiv(103, 4) + 1 = 27 columns; the last one is clamped by vertexX.
                nd.cols = static_cast<std::uint16_t>(std::min(b, ceilDiv(width - 1 - nd.x0, s)) + 1);
                nd.rows = static_cast<std::uint16_t>(std::min(b, ceilDiv(height - 1 - nd.y0, s)) + 1);
            }
    }

    auto at = [&](int x, int y) -> int {
        return q_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)];
    };
    // The finest blocks: their range of heights.
    for (int j = 0; j < leaves; ++j)
        for (int i = 0; i < leaves; ++i) {
            LodNode& nd = nodes_[nodeIndex(depth, i, j)];
            if (nd.cols == 0) continue;
            const std::size_t k =
                static_cast<std::size_t>(j) * static_cast<std::size_t>(leaves) + static_cast<std::size_t>(i);
            int a = 65535, c = 0;
            for (int t = 0; t < threads; ++t) {
                a = std::min<int>(a, leafLo[static_cast<std::size_t>(t)][k]);
                c = std::max<int>(c, leafHi[static_cast<std::size_t>(t)][k]);
            }
            // A finest block's height range merges every thread's levels for it.
            nd.zmin = base_ + static_cast<float>(a) * scale_;
            nd.zmax = base_ + static_cast<float>(c) * scale_;
        }
    progress(70);
    if (progress.stopRequested()) {
        clear();
        return false;
    }

    // A cell from (X, Y) to (X1, Y1) against the full grid at every point
    // in it, split along (X, Y)-(X1, Y1), or along (X1, Y)-(X, Y1) when
    // `anti`; in units of the 16-bit heights.
    auto directCell = [&](int X, int X1, int Y, int Y1, bool anti) {
        const double q00 = at(X, Y), q10 = at(X1, Y), q01 = at(X, Y1), q11 = at(X1, Y1);
        const double dx = X1 - X, dy = Y1 - Y;
        double worst = 0;
        for (int y = Y; y <= Y1; ++y) {
            const double v = (y - Y) / dy;
            for (int x = X; x <= X1; ++x) {
                const double u = (x - X) / dx;
                double z;
                if (!anti)
                    z = u >= v ? q00 + u * (q10 - q00) + v * (q11 - q10)
                               : q00 + v * (q01 - q00) + u * (q11 - q01);
                else
                    z = u + v <= 1 ? q00 + u * (q10 - q00) + v * (q01 - q00)
                                   : q11 + (1 - u) * (q01 - q11) + (1 - v) * (q10 - q11);
                worst = std::max(worst, std::abs(z - at(x, y)));
            }
        }
        return worst;
    };

    // Coarser blocks, from the finest up. A cell of a block is split along
    // the same diagonal as the four cells of the next finer step inside it,
    // so the two surfaces differ most at the finer vertices: the block's
    // error is at most that difference plus its children's error. Cells
    // that the block's triangles split otherwise (its corners south-east and
    // north-west) and cells cut short by the grid's edge are measured
    // against the full grid directly.
    for (int d = depth - 1; d >= 0; --d) {
        const int n = 1 << d;
        // Threads take whole rows of blocks and write only those. The children they read were
        // finished in the pass for depth d + 1.
        runParallel(n, threads, [&](int j0, int j1, int) {
            // A row of blocks is walked one grid row at a time across all of
            // its blocks, so that the heights are read in the order they lie.
            std::vector<int> regular2(
                static_cast<std::size_t>(n)); // twice the largest difference at the finer vertices
            std::vector<double> direct(static_cast<std::size_t>(n));
            std::vector<float> childErr(static_cast<std::size_t>(n));
            const std::size_t W = static_cast<std::size_t>(w_);
            for (int j = j0; j < j1; ++j) {
                int rows = 0;
                for (int i = 0; i < n; ++i) {
                    LodNode& nd = nodes_[nodeIndex(d, i, j)];
                    if (nd.cols == 0) continue;
                    float err = 0, zmin = std::numeric_limits<float>::infinity(), zmax = -zmin;
                    // k & 1 is the child's offset along x and k >> 1 its offset along y.
                    for (int k = 0; k < 4; ++k) {
                        const LodNode& c = nodes_[nodeIndex(d + 1, 2 * i + (k & 1), 2 * j + (k >> 1))];
                        if (c.cols == 0) continue;
                        err = std::max(err, c.error);
                        zmin = std::min(zmin, c.zmin);
                        zmax = std::max(zmax, c.zmax);
                    }
                    nd.zmin = zmin;
                    nd.zmax = zmax;
                    childErr[static_cast<std::size_t>(i)] = err;
                    regular2[static_cast<std::size_t>(i)] = 0;
                    direct[static_cast<std::size_t>(i)] = 0;
                    // The tallest block of the row sets how many cell rows the next loop walks.
                    rows = std::max(rows, static_cast<int>(nd.rows));
                }
                for (int r = 0; r + 1 < rows; ++r)
                    for (int i = 0; i < n; ++i) {
                        const LodNode& nd = nodes_[nodeIndex(d, i, j)];
                        if (nd.cols == 0 || r + 1 >= nd.rows) continue;
                        const int s = nd.step, hs = s / 2;
                        // Only blocks of at least 3 x 3 vertices have the ring whose corner cells
                        // take the other diagonal: south-east in row 0 and north-west in the top
                        // row.
                        const bool trapezoid = nd.cols >= 3 && nd.rows >= 3;
                        const int cells = nd.cols - 1;
                        // Cells of full width: all but a last one cut short by the edge.
                        const int fullCols = nd.x0 + cells * s <= w_ - 1 ? cells : cells - 1;
                        const int Y = vertexY(nd, r), Y1 = vertexY(nd, r + 1);
                        // The two corner cells split the other way, and the cells
                        // cut short, are measured directly.
                        const bool antiEast = trapezoid && r == 0, antiWest = trapezoid && r == nd.rows - 2;
                        // Cells in [c0, c1) are bounded through the finer vertices; the corner
                        // cells with the other diagonal fall outside.
                        int c0 = antiWest ? 1 : 0, c1 = antiEast ? std::min(fullCols, cells - 1) : fullCols;
                        // A cell row cut short by the top of the grid is measured directly in
                        // every cell.
                        if (Y1 - Y != s) c0 = c1 = 0;
                        double& dir = direct[static_cast<std::size_t>(i)];
                        for (int c = 0; c < cells; ++c) {
                            if (c >= c0 && c < c1) continue;
                            const int X = vertexX(nd, c), X1 = vertexX(nd, c + 1);
                            const bool anti = (antiEast && c == cells - 1) || (antiWest && c == 0);
                            dir = std::max(dir, directCell(X, X1, Y, Y1, anti));
                        }
                        // The grid rows of the cell's south edge, its middle and its north edge.
                        const std::uint16_t* p0 = &q_[static_cast<std::size_t>(Y) * W];
                        const std::uint16_t* pm = p0 + static_cast<std::size_t>(hs) * W;
                        const std::uint16_t* p1 = p0 + static_cast<std::size_t>(s) * W;
                        const bool top = r + 2 == nd.rows;
                        // Maxima apart, so that no cell waits on the one before.
                        int mh = 0, mv = 0, md = 0, mt = 0;
                        for (int c = c0; c < c1; ++c) {
                            const int X = nd.x0 + c * s;
                            const int q00 = p0[X], q10 = p0[X + s], q01 = p1[X], q11 = p1[X + s];
                            // Twice the gap between a finer vertex and the midpoint of the coarse
                            // edge under it, kept in integers: 2 x mid - a - b. The south edge
                            // midpoint, the west edge midpoint and the centre against diagonal
                            // q00-q11 are each measured.
                            mh = std::max(mh, std::abs(2 * p0[X + hs] - q00 - q10));
                            mv = std::max(mv, std::abs(2 * pm[X] - q00 - q01));
                            md = std::max(md, std::abs(2 * pm[X + hs] - q00 - q11));
                        }
                        // North edges belong to the next cell row as its south edges, so they are
                        // measured here only in a block's top row.
                        if (top)
                            for (int c = c0; c < c1; ++c) {
                                const int X = nd.x0 + c * s;
                                mt = std::max(mt, std::abs(2 * p1[X + hs] - p1[X] - p1[X + s]));
                            }
                        int m = std::max({mh, mv, md, mt});
                        // The east edge of the last full cell.
                        if (c1 > c0 && c1 == cells) {
                            const int X1 = nd.x0 + c1 * s;
                            m = std::max(m, std::abs(2 * pm[X1] - p0[X1] - p1[X1]));
                        }
                        int& reg2 = regular2[static_cast<std::size_t>(i)];
                        reg2 = std::max(reg2, m);
                    }
                for (int i = 0; i < n; ++i) {
                    LodNode& nd = nodes_[nodeIndex(d, i, j)];
                    if (nd.cols == 0) continue;
                    const std::size_t k = static_cast<std::size_t>(i);
                    // Half the doubled gap, in heights, is added to the children's error. Six
                    // levels at scale 0.01 add 0.03.
                    const float reg = childErr[k] + static_cast<float>(regular2[k] * 0.5 * scale);
                    nd.error = std::max({childErr[k], reg, static_cast<float>(direct[k] * scale)});
                }
            }
        });
        // Depths add up to 30 points after 70: with depth 5, finishing d 4 reports 76 and d 0
        // reports 100.
        progress(70 + 30 * (depth - d) / std::max(1, depth));
        if (progress.stopRequested()) {
            clear();
            return false;
        }
    }
    return true;
}

double LodTerrain::boxDistance(const LodNode& n, const double eye[3]) const {
    const double x0 = n.x0 * spacing_, x1 = vertexX(n, n.cols - 1) * spacing_;
    const double y0 = n.y0 * spacing_, y1 = vertexY(n, n.rows - 1) * spacing_;
    // Per axis, the gap to the nearer face of the block's box, 0 inside. An eye within the box
    // gives distance 0.
    const double dx = std::max({x0 - eye[0], 0.0, eye[0] - x1});
    const double dy = std::max({y0 - eye[1], 0.0, eye[1] - y1});
    const double dz = std::max({static_cast<double>(n.zmin) - eye[2], 0.0, eye[2] - n.zmax});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double LodTerrain::projectedError(const LodNode& n, const double eye[3], double pixelsPerUnit) const {
    if (n.error <= 0) return 0;
    const double d = boxDistance(n, eye);
    // An eye inside the box gives an infinite error, so such a block is split whenever it may be.
    // Error 2 at distance 500 with 1000 pixels per unit shows 4 pixels.
    if (d <= 0) return std::numeric_limits<double>::infinity();
    return n.error * pixelsPerUnit / d;
}

bool LodTerrain::inView(const LodNode& n, const LodPlanes& f) const {
    const double mn[3] = {n.x0 * spacing_, n.y0 * spacing_, n.zmin};
    const double mx[3] = {vertexX(n, n.cols - 1) * spacing_, vertexY(n, n.rows - 1) * spacing_, n.zmax};
    // Each plane tests only the box corner farthest along its normal. When even that corner is
    // outside, the whole box is, so a box crossing several planes may still count as in view.
    for (const auto& p : f.p) {
        const double x = p[0] >= 0 ? mx[0] : mn[0];
        const double y = p[1] >= 0 ? mx[1] : mn[1];
        const double z = p[2] >= 0 ? mx[2] : mn[2];
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
    }
    return true;
}

void LodTerrain::select(const LodView& view, LodSelection& out) const {
    out.draws.clear();
    out.triangles = 0;
    out.screenError = 0;
    out.culled = 0;
    out.threshold = view.maxError;
    if (nodes_.empty()) return;
    // The floor keeps the threshold above 0, so the budget's raises by 1.5 take effect.
    double threshold = std::max(view.maxError, 1e-6);
    auto parentOf = [&](std::uint32_t idx) {
        const LodNode& n = nodes_[idx];
        // A block's index along x is x0 / (b_ x step); halving it gives its parent's. Only blocks
        // below the root are passed in.
        const int d = n.depth, ext = b_ * n.step;
        return nodeIndex(d - 1, n.x0 / ext / 2, n.y0 / ext / 2);
    };
    // Up to 25 tries, the threshold raised by 1.5 after each that is over the triangle budget.
    for (int attempt = 0;; ++attempt) {
        out.split.assign(nodes_.size(), 0);
        out.splitAt.resize(static_cast<std::size_t>(depth_) + 1);
        for (auto& v : out.splitAt)
            v.clear();
        // Down from the root: a block in view whose error shows more than
        // the threshold gives way to its four children.
        std::vector<std::uint32_t> stack{0};
        while (!stack.empty()) {
            const std::uint32_t idx = stack.back();
            stack.pop_back();
            const LodNode& n = nodes_[idx];
            // Blocks off the grid, finest blocks and blocks out of view are not split, whatever
            // their error.
            if (n.cols == 0 || n.depth == depth_ || !inView(n, view.planes)) continue;
            if (projectedError(n, view.eye, view.pixelsPerUnit) <= threshold) continue;
            out.split[idx] = 1;
            out.splitAt[n.depth].push_back(idx);
            const int i = n.x0 / (b_ * n.step), j = n.y0 / (b_ * n.step);
            for (int k = 0; k < 4; ++k)
                stack.push_back(nodeIndex(n.depth + 1, 2 * i + (k & 1), 2 * j + (k >> 1)));
        }
        // Neighbours differ by one level at most: a split block's neighbours
        // of the same size must be reached, so their parents are split too.
        for (int d = depth_ - 1; d >= 1; --d) {
            const int side = 1 << d;
            for (std::size_t k = 0; k < out.splitAt[d].size(); ++k) {
                const LodNode& n = nodes_[out.splitAt[d][k]];
                const int i = n.x0 / (b_ * n.step), j = n.y0 / (b_ * n.step);
                const int ni[4] = {i - 1, i + 1, i, i}, nj[4] = {j, j, j - 1, j + 1};
                for (int e = 0; e < 4; ++e) {
                    if (ni[e] < 0 || nj[e] < 0 || ni[e] >= side || nj[e] >= side) continue;
                    const std::uint32_t y = nodeIndex(d, ni[e], nj[e]);
                    if (nodes_[y].cols == 0) continue;
                    for (std::uint32_t p = parentOf(y); !out.split[p]; p = parentOf(p)) {
                        out.split[p] = 1;
                        out.splitAt[nodes_[p].depth].push_back(p);
                        if (p == 0) break;
                    }
                }
            }
        }
        // The blocks reached and not split are drawn when in view.
        out.draws.clear();
        out.triangles = 0;
        out.screenError = 0;
        out.culled = 0;
        // The second walk follows the splits; a reached block that is not split is drawn when in
        // view and counted as culled otherwise.
        stack.assign(1, 0);
        while (!stack.empty()) {
            const std::uint32_t idx = stack.back();
            stack.pop_back();
            const LodNode& n = nodes_[idx];
            if (n.cols == 0) continue;
            const int i = n.x0 / (b_ * n.step), j = n.y0 / (b_ * n.step);
            if (out.split[idx]) {
                for (int k = 0; k < 4; ++k)
                    stack.push_back(nodeIndex(n.depth + 1, 2 * i + (k & 1), 2 * j + (k >> 1)));
                continue;
            }
            if (!inView(n, view.planes)) {
                ++out.culled;
                continue;
            }
            LodDraw dr;
            dr.node = idx;
            if (n.depth > 0) {
                const int side = 1 << n.depth;
                const int ni[4] = {i - 1, i + 1, i, i}, nj[4] = {j, j, j - 1, j + 1};
                for (int e = 0; e < 4; ++e) {
                    if (ni[e] < 0 || nj[e] < 0 || ni[e] >= side || nj[e] >= side) continue;
                    const std::uint32_t y = nodeIndex(n.depth, ni[e], nj[e]);
                    // A neighbour whose parent is not split is drawn one level coarser. Bit e of
                    // the mask follows the order west, east, south, north, matching the LodEdge
                    // values 1, 2, 4 and 8.
                    if (nodes_[y].cols != 0 && !out.split[parentOf(y)])
                        dr.stitch |= static_cast<std::uint8_t>(1 << e);
                }
            }
            out.draws.push_back(dr);
            // Counted as two per cell before stitching: a 33 x 33 block counts 2048.
            out.triangles += 2 * static_cast<std::size_t>(n.cols - 1) * static_cast<std::size_t>(n.rows - 1);
            out.screenError = std::max(out.screenError, projectedError(n, view.eye, view.pixelsPerUnit));
        }
        out.threshold = threshold;
        if (view.triangleBudget == 0 || out.triangles <= view.triangleBudget || attempt >= 24) break;
        threshold *= 1.5;
    }
}

double LodTerrain::uniformScreenError(const LodView& view, int step) const {
    if (nodes_.empty() || step < 1) return -1;
    int d = depth_;
    // Finds the depth whose step equals `step`: with depth_ 5, step 4 gives depth 3. Steps that
    // are not a power of two, or are coarser than the root's, give -1.
    while (d >= 0 && (1 << (depth_ - d)) < step)
        --d;
    if (d < 0 || (1 << (depth_ - d)) != step) return -1;
    double worst = 0;
    const std::uint32_t first = nodeIndex(d, 0, 0), count = 1u << (2 * d);
    for (std::uint32_t k = first; k < first + count; ++k) {
        const LodNode& n = nodes_[k];
        if (n.cols == 0 || !inView(n, view.planes)) continue;
        // The distance is held at least at the near plane, so a block around the camera does not
        // count as infinitely close.
        const double d = std::max(boxDistance(n, view.eye), view.nearDistance);
        if (n.error > 0 && d > 0) worst = std::max(worst, n.error * view.pixelsPerUnit / d);
        if (n.error > 0 && d <= 0) worst = std::numeric_limits<double>::infinity();
    }
    return worst;
}

void LodTerrain::blockVertices(std::uint32_t idx, LodVertex* out) const {
    const LodNode& n = nodes_[idx];
    const int s = n.step;
    // Each vertex's normal sums, for each quadrant with both neighbours on the grid at the block's
    // own step, the cross product (p, 0, dE) x (0, p, dN) = (-p dE, -p dN, p^2) and its mirrors.
    // Without such a quadrant the length is 0 and the normal stays (0, 0, 0).
    const double p = s * spacing_, pp = p * p;
    auto h = [&](int x, int y) { return heightAt(x, y); };
    for (int r = 0; r < n.rows; ++r) {
        const int y = vertexY(n, r);
        const bool north = y + s <= h_ - 1, south = y - s >= 0;
        for (int c = 0; c < n.cols; ++c, ++out) {
            const int x = vertexX(n, c);
            const bool east = x + s <= w_ - 1, west = x - s >= 0;
            const float h0 = h(x, y);
            const double dE = east ? h(x + s, y) - h0 : 0, dW = west ? h(x - s, y) - h0 : 0;
            const double dN = north ? h(x, y + s) - h0 : 0, dS = south ? h(x, y - s) - h0 : 0;
            double nx = 0, ny = 0, nz = 0;
            if (east && north) nx += -p * dE, ny += -p * dN, nz += pp;
            if (north && west) nx += p * dW, ny += -p * dN, nz += pp;
            if (west && south) nx += p * dW, ny += p * dS, nz += pp;
            if (south && east) nx += -p * dE, ny += p * dS, nz += pp;
            const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (len > 0) nx /= len, ny /= len, nz /= len;
            // The unit normal is scaled to -127..127 for the GL_BYTE normal array.
            out->n[0] = static_cast<std::int8_t>(std::lround(nx * 127));
            out->n[1] = static_cast<std::int8_t>(std::lround(ny * 127));
            out->n[2] = static_cast<std::int8_t>(std::lround(nz * 127));
            out->n[3] = 0;
            out->p[0] = static_cast<float>(x * spacing_);
            out->p[1] = static_cast<float>(y * spacing_);
            out->p[2] = h0;
        }
    }
}

std::vector<std::uint16_t> LodTerrain::blockIndices(int cols, int rows, std::uint8_t stitch) {
    std::vector<std::uint16_t> out;
    // Fewer than two vertices along a side gives no triangles.
    if (cols < 2 || rows < 2) return out;
    out.reserve(static_cast<std::size_t>(cols - 1) * static_cast<std::size_t>(rows - 1) * 6);
    auto id = [&](int c, int r) { return static_cast<std::uint16_t>(r * cols + c); };
    // Counter-clockwise seen from above, whatever order they come in.
    auto tri = [&](std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        const long ax = a % cols, ay = a / cols, bx = b % cols, by = b / cols, cx = c % cols, cy = c / cols;
        // The sign of the 2-D cross product of the grid positions gives the winding; a negative
        // area swaps two vertices.
        const long area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        if (area < 0) std::swap(b, c);
        out.insert(out.end(), {a, b, c});
    };
    // An edge's vertices from index `from` to `to` along it; a stitched
    // edge keeps the even ones and the last.
    auto edge = [&](bool stitched, int from, int to, auto vertex) {
        std::vector<std::pair<int, std::uint16_t>> v; // position along the edge, vertex
        // Stitched, 5 vertices keep 0, 2 and 4, while 6 keep 0, 2, 4 and 5.
        for (int k = from; k <= to; ++k)
            if (!stitched || k % 2 == 0 || k == to) v.emplace_back(k, vertex(k));
        return v;
    };
    // Triangles between two chains of vertices running the same way.
    auto zip = [&](const std::vector<std::pair<int, std::uint16_t>>& e,
                   const std::vector<std::pair<int, std::uint16_t>>& in, bool tieOuter) {
        std::size_t i = 0, j = 0;
        // Each step moves along the chain whose next vertex comes first and makes one triangle.
        // tieOuter decides equal positions, and with it the diagonal of a cell where both chains
        // are full.
        while (i + 1 < e.size() || j + 1 < in.size()) {
            bool outer;
            if (i + 1 == e.size())
                outer = false;
            else if (j + 1 == in.size())
                outer = true;
            else
                outer = e[i + 1].first < in[j + 1].first || (e[i + 1].first == in[j + 1].first && tieOuter);
            if (outer) {
                tri(e[i].second, e[i + 1].second, in[j].second);
                ++i;
            } else {
                tri(e[i].second, in[j + 1].second, in[j].second);
                ++j;
            }
        }
    };
    const bool w = stitch & kLodWest, e = stitch & kLodEast, s = stitch & kLodSouth, n = stitch & kLodNorth;
    // Two rows or two columns of vertices are one strip between opposite edges.
    if (rows == 2) {
        zip(edge(s, 0, cols - 1, [&](int k) { return id(k, 0); }),
            edge(n, 0, cols - 1, [&](int k) { return id(k, 1); }), false);
        return out;
    }
    if (cols == 2) {
        zip(edge(w, 0, rows - 1, [&](int k) { return id(0, k); }),
            edge(e, 0, rows - 1, [&](int k) { return id(1, k); }), false);
        return out;
    }
    // The inner cells as they are; the ring of cells round them as four
    // strips between each edge and the inner corners.
    for (int r = 1; r + 2 < rows; ++r)
        for (int c = 1; c + 2 < cols; ++c) {
            // Inner cells are split along (c, r)-(c+1, r+1), the diagonal build measures for
            // regular cells.
            tri(id(c, r), id(c + 1, r), id(c + 1, r + 1));
            tri(id(c, r), id(c + 1, r + 1), id(c, r + 1));
        }
    // The edge chains run 0..cols-1 and the inner ones 1..cols-2, so the corners fan out. The ties
    // chosen keep the inner diagonal in unstitched ring cells and leave the south-east and
    // north-west corner cells on the other one.
    zip(edge(s, 0, cols - 1, [&](int k) { return id(k, 0); }),
        edge(false, 1, cols - 2, [&](int k) { return id(k, 1); }), false);
    zip(edge(n, 0, cols - 1, [&](int k) { return id(k, rows - 1); }),
        edge(false, 1, cols - 2, [&](int k) { return id(k, rows - 2); }), true);
    zip(edge(w, 0, rows - 1, [&](int k) { return id(0, k); }),
        edge(false, 1, rows - 2, [&](int k) { return id(1, k); }), false);
    zip(edge(e, 0, rows - 1, [&](int k) { return id(cols - 1, k); }),
        edge(false, 1, rows - 2, [&](int k) { return id(cols - 2, k); }), true);
    return out;
}

std::size_t LodTerrain::bytes() const {
    // The node term counts the vector's capacity, not just its size.
    return q_.size() * sizeof(std::uint16_t) + nodes_.capacity() * sizeof(LodNode);
}

const std::vector<std::uint16_t>& LodShapes::indices(int cols, int rows, std::uint8_t stitch) {
    auto key = std::make_tuple(cols, rows, static_cast<int>(stitch));
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    // Entries of a std::map keep their place through later insertions, so a returned reference
    // holds until clear().
    return cache_.emplace(key, LodTerrain::blockIndices(cols, rows, stitch)).first->second;
}

} // namespace terrain
