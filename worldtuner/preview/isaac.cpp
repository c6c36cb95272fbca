/*
 * Fills a 256-word state and produces batches of results from it. Init clears the three registers,
 * scrambles eight words with mix, and fills mem_ eight words at a time. With a seed, Seed is added
 * on a first pass and that pass's state on a second. It ends by generating a batch and setting
 * index_ to 0, so Val starts from result 0. Generate walks the state four words at a time and
 * writes results_ in index order, carrying a_ and b_ over to the next batch.
 */
#include "preview/isaac.h"

namespace worldtuner {

namespace {

using Word = std::uint32_t;

// Scrambles eight words in place; only Init uses it.
inline void mix(Word& a, Word& b, Word& c, Word& d, Word& e, Word& f, Word& g, Word& h) {
    a ^= b << 11;
    d += a;
    b += c;
    b ^= c >> 2;
    e += b;
    c += d;
    c ^= d << 8;
    f += c;
    d += e;
    d ^= e >> 16;
    g += d;
    e += f;
    e ^= f << 10;
    h += e;
    f += g;
    f ^= g >> 4;
    a += f;
    g += h;
    g ^= h << 8;
    b += g;
    h += a;
    h ^= a >> 9;
    c += h;
    a += b;
}

} // namespace

void TIsaac::Generate() {
    Word a = a_;
    // c_ grows by one per batch, so b starts differently each time.
    Word b = b_ + (++c_);
    Word* m = mem_.data();
    Word* r = results_.data();
    constexpr int half = kSize / 2;
    // One step: a is mixed with the shifted a and the word half a state
    // away, then the state word and the result are made by indirection.
    auto step = [&](int i, Word mixed, int other) {
        const Word x = m[i];
        a = (a ^ mixed) + m[other];
        // The masks with kSize - 1 give an index in 0 to 255, which works because kSize is a power
        // of two.
        const Word y = m[(x >> 2) & (kSize - 1)] + a + b;
        m[i] = y;
        b = m[(y >> 10) & (kSize - 1)] + x;
        r[i] = b;
    };
    for (int i = 0; i < kSize; i += 4) {
        const int o = (i + half) & (kSize - 1);
        step(i, a << 13, o);
        step(i + 1, a >> 6, o + 1);
        step(i + 2, a << 2, o + 2);
        step(i + 3, a >> 16, o + 3);
    }
    b_ = b;
    a_ = a;
}

void TIsaac::Init(bool useSeed) {
    // Init clears the registers, so calling it again repeats the same sequence for the same Seed.
    a_ = b_ = c_ = 0;
    Word v[8];
    for (Word& w : v)
        w = 0x9e3779b9u; // the golden ratio
    auto mixAll = [&v] { mix(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); };
    for (int i = 0; i < 4; ++i)
        mixAll();
    auto pass = [&](const std::array<Word, kSize>* add) {
        for (int i = 0; i < kSize; i += 8) {
            if (add)
                for (int k = 0; k < 8; ++k)
                    v[k] += (*add)[static_cast<std::size_t>(i + k)];
            mixAll();
            for (int k = 0; k < 8; ++k)
                mem_[static_cast<std::size_t>(i + k)] = v[k];
        }
    };
    // Without a seed the state comes from the scrambled constant alone.
    if (useSeed) {
        pass(&Seed);
        const std::array<Word, kSize> first = mem_;
        pass(&first);
    } else {
        pass(nullptr);
    }
    Generate();
    index_ = 0;
}

} // namespace worldtuner
