// An array for millions of values (terrain heights) that is filled right
// after it is made: its values start unset (zero for a big array), and a big
// one is mapped straight from the system, in large pages where the system
// offers them, so that neither a zero-fill pass nor a page fault every few
// kilobytes costs time.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>

namespace common {

namespace detail {
// Memory for `bytes` bytes; big pieces come zeroed. Throws std::bad_alloc.
void* bigAllocate(std::size_t bytes);
void bigFree(void* p, std::size_t bytes) noexcept;
} // namespace detail

template <class T> class BigArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    BigArray() = default;
    // n values, unset.
    explicit BigArray(std::size_t n) { reset(n); }
    BigArray(const BigArray& o) { *this = o; }
    BigArray(BigArray&& o) noexcept : p_(o.p_), n_(o.n_) {
        o.p_ = nullptr;
        o.n_ = 0;
    }
    BigArray& operator=(const BigArray& o) {
        if (this != &o) {
            reset(o.n_);
            if (n_) std::memcpy(p_, o.p_, n_ * sizeof(T));
        }
        return *this;
    }
    BigArray& operator=(BigArray&& o) noexcept {
        if (this != &o) {
            release();
            p_ = o.p_;
            n_ = o.n_;
            o.p_ = nullptr;
            o.n_ = 0;
        }
        return *this;
    }
    ~BigArray() { release(); }

    // Replaces the values by n unset ones.
    void reset(std::size_t n) {
        release();
        if (n == 0) return;
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        p_ = static_cast<T*>(detail::bigAllocate(n * sizeof(T)));
        n_ = n;
    }
    // Replaces the values by n zeros.
    void resetZero(std::size_t n) {
        reset(n);
        // Big pieces come zeroed from the system.
        if (n_ != 0 && n_ * sizeof(T) < kZeroedFrom) std::memset(static_cast<void*>(p_), 0, n_ * sizeof(T));
    }
    void clear() { release(); }

    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T* data() { return p_; }
    const T* data() const { return p_; }
    T& operator[](std::size_t i) { return p_[i]; }
    const T& operator[](std::size_t i) const { return p_[i]; }
    T* begin() { return p_; }
    T* end() { return p_ + n_; }
    const T* begin() const { return p_; }
    const T* end() const { return p_ + n_; }
    operator std::span<const T>() const { return {p_, n_}; }
    friend bool operator==(const BigArray& a, const BigArray& b) {
        return a.n_ == b.n_ && std::equal(a.begin(), a.end(), b.begin());
    }

    // Pieces of at least this many bytes are mapped and come zeroed.
    static constexpr std::size_t kZeroedFrom = std::size_t(1) << 21;

  private:
    void release() noexcept {
        if (p_) detail::bigFree(p_, n_ * sizeof(T));
        p_ = nullptr;
        n_ = 0;
    }
    T* p_ = nullptr;
    std::size_t n_ = 0;
};

} // namespace common
