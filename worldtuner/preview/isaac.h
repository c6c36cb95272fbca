// The ISAAC random generator (32-bit words, 256-word state), as published
// by its author: the round function and the reference initialisation, with
// or without seed material. Results are handed out in increasing index
// order of each batch; after the 256th a new batch is generated.
#pragma once
#include <array>
#include <cstdint>

namespace worldtuner {

class TIsaac {
  public:
    static constexpr int kSize = 256;

    // The unseeded reference initialisation, ready to hand out results.
    TIsaac() { Init(false); }

    // The reference initialisation. With `useSeed` the words of Seed are
    // mixed into the state (two passes); without, the state is filled from
    // the scrambled golden ratio alone. Either way one batch is generated.
    void Init(bool useSeed);
    // Generates the next batch of 256 results.
    void Generate();
    // The next result.
    std::uint32_t Val() {
        if (index_ >= kSize) {
            Generate();
            index_ = 0;
        }
        return results_[static_cast<std::size_t>(index_++)];
    }

    // Seed material for Init(true); all zero at the start.
    std::array<std::uint32_t, kSize> Seed{};
    // The current batch, in the order it was generated.
    const std::array<std::uint32_t, kSize>& Results() const { return results_; }

  private:
    std::array<std::uint32_t, kSize> mem_{};
    std::array<std::uint32_t, kSize> results_{};
    std::uint32_t a_ = 0, b_ = 0, c_ = 0;
    int index_ = kSize;
};

} // namespace worldtuner
