// Arrays with Fortran-style bounds for the model's global fields.
//
// Every model field is an FArray: contiguous storage, the first index varying
// fastest (cell index L first, then layer K, then class member), each
// dimension with its own lower and upper bound (cells 1..LC, layers 1..KC,
// interfaces 0..KC, class tables 0..8). Storage is allocated once, when the
// input has given the counts, and never inside the time loop. With
// TAMO_BOUNDS_CHECK defined every index is checked and a bad one aborts with
// the array's bounds, which is how the checked and sanitizer builds find
// out-of-range accesses.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

namespace tamo {

// One dimension's bounds, lo..hi inclusive. An int n stands for 1..n.
struct Dim {
  int lo = 1;
  int hi = 0;
  constexpr Dim() = default;
  constexpr Dim(int n) : lo(1), hi(n) {}  // NOLINT: 1..n is the common case
  constexpr Dim(int l, int h) : lo(l), hi(h) {}
  constexpr int extent() const { return hi >= lo ? hi - lo + 1 : 0; }
};

[[noreturn]] void farray_bounds_fault(int dim, int index, int lo, int hi);

// The machine's physical memory in bytes (0 when the system does not say).
std::size_t machine_bytes();

// Zeroed storage of the given size for a field, its pages mapped on first
// write; `mapped` receives what release_storage() needs to give it back.
// Throws std::bad_alloc when the system has no room or the field is larger
// than the machine's memory.
void* zeroed_storage(std::size_t bytes, std::size_t& mapped);
void release_storage(void* p, std::size_t mapped);

// Calls f(first, bytes) for each stretch of [p, p + bytes) that lies on
// pages the process has written, in address order. The other pages have
// never been written (or were given back) and read as zero, so a sweep that
// leaves zeros as they are can skip them; reading one would map the shared
// zero page, whose replacement on the first write then costs every thread
// of the run a flush of its address cache. Where the system cannot tell
// which pages were written, f gets the whole range.
void each_written_stretch(void* p, std::size_t bytes, void (*f)(void* context, unsigned char* first, std::size_t bytes),
                          void* context);
template <class T, class F>
void each_written_run(T* p, std::size_t n, F f) {
  each_written_stretch(
      p, n * sizeof(T),
      [](void* context, unsigned char* first, std::size_t bytes) {
        (*static_cast<F*>(context))(reinterpret_cast<T*>(first), bytes / sizeof(T));
      },
      &f);
}

// Sets the bytes from p on to zero, writing only the page-sized blocks on
// written pages that are not all zero bits already.
void clear_bytes(void* p, std::size_t bytes);

// Sets the n values from p on to v. A field's storage is mapped on its first
// write, so a start-up fill of a field with the zero it already holds (a
// module that is off) maps no memory; any other fill writes every value.
template <class T>
void fill_values(T* p, std::size_t n, T v) {
  constexpr T zero{};
  if (std::memcmp(&v, &zero, sizeof(T)) == 0)
    clear_bytes(p, n * sizeof(T));
  else
    std::fill(p, p + n, v);
}

template <class T, int R>
class FArray {
  static_assert(R >= 1 && R <= 5, "FArray rank 1..5");
  static_assert(std::is_trivially_copyable_v<T>, "FArray holds plain values");

 public:
  using value_type = T;

  FArray() = default;
  template <class... D>
  explicit FArray(D... dims) {
    allocate(dims...);
  }
  FArray(const FArray& o) { *this = o; }
  FArray& operator=(const FArray& o) {
    if (this != &o) {
      dims_ = o.dims_;
      stride_ = o.stride_;
      base_ = o.base_;
      size_ = o.size_;
      data_ = zeroed(size_);
      std::copy(o.data_.get(), o.data_.get() + size_, data_.get());
    }
    return *this;
  }
  FArray(FArray&&) noexcept = default;
  FArray& operator=(FArray&&) noexcept = default;

  // Allocates storage for the given bounds and fills it with zero. When the
  // storage cannot be had (std::bad_alloc) the field is left as it was.
  template <class... D>
  void allocate(D... dims) {
    static_assert(sizeof...(D) == R, "one bound per dimension");
    const std::array<Dim, R> want{Dim(dims)...};
    std::array<std::ptrdiff_t, R> strides{};
    std::size_t stride = 1;
    std::ptrdiff_t base = 0;
    for (int d = 0; d < R; ++d) {
      strides[d] = static_cast<std::ptrdiff_t>(stride);
      base += static_cast<std::ptrdiff_t>(want[d].lo) * strides[d];
      stride *= static_cast<std::size_t>(want[d].extent());
    }
    data_ = zeroed(stride);
    dims_ = want;
    stride_ = strides;
    base_ = base;
    size_ = stride;
  }

  // Re-allocates only when the bounds differ; keeps nothing either way.
  template <class... D>
  void ensure(D... dims) {
    std::array<Dim, R> want{Dim(dims)...};
    bool same = size_ > 0;
    for (int d = 0; d < R && same; ++d)
      same = want[d].lo == dims_[d].lo && want[d].hi == dims_[d].hi;
    if (!same) allocate(dims...);
  }

  void deallocate() {
    data_.reset();
    size_ = 0;
    dims_ = {};
  }

  template <class... I>
  T& operator()(I... idx) {
    return data_[offset(idx...)];
  }
  template <class... I>
  const T& operator()(I... idx) const {
    return data_[offset(idx...)];
  }

  // Address of an element, for passing a contiguous slab (a layer, a member).
  template <class... I>
  T* ptr(I... idx) {
    return data_.get() + offset(idx...);
  }
  template <class... I>
  const T* ptr(I... idx) const {
    return data_.get() + offset(idx...);
  }

  // Element i of a one-dimensional array, or fallback when i lies outside
  // its bounds or the array has no storage (tables sized from optional input).
  T value_or(int i, T fallback) const {
    static_assert(R == 1, "value_or is for one-dimensional tables");
    return size_ > 0 && i >= dims_[0].lo && i <= dims_[0].hi ? data_[offset(i)] : fallback;
  }

  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool allocated() const { return size_ > 0; }
  int lbound(int d) const { return dims_[d - 1].lo; }
  int ubound(int d) const { return dims_[d - 1].hi; }
  int extent(int d) const { return dims_[d - 1].extent(); }

  void fill(T v) { fill_values(data_.get(), size_, v); }
  FArray& operator=(T v) {
    fill(v);
    return *this;
  }

 private:
  template <class... I>
  std::ptrdiff_t offset(I... idx) const {
    static_assert(sizeof...(I) == R, "one index per dimension");
    const int ix[R] = {static_cast<int>(idx)...};
#ifdef TAMO_BOUNDS_CHECK
    for (int d = 0; d < R; ++d)
      if (ix[d] < dims_[d].lo || ix[d] > dims_[d].hi)
        farray_bounds_fault(d + 1, ix[d], dims_[d].lo, dims_[d].hi);
#endif
    // The first index has the constant stride 1, so a loop over cells is
    // unit-stride and its address arithmetic folds into one base pointer.
    std::ptrdiff_t off = static_cast<std::ptrdiff_t>(ix[0]) - base_;
    for (int d = 1; d < R; ++d) off += static_cast<std::ptrdiff_t>(ix[d]) * stride_[d];
    return off;
  }

  // Zeroed storage for n values, mapped on first use: a field a run never
  // writes takes no memory and costs no clearing at start-up.
  struct Release {
    std::size_t mapped = 0;
    void operator()(T* p) const { release_storage(p, mapped); }
  };
  using Storage = std::unique_ptr<T[], Release>;
  static Storage zeroed(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    std::size_t mapped = 0;
    T* p = static_cast<T*>(zeroed_storage(n * sizeof(T), mapped));
    return Storage(p, Release{mapped});
  }

  std::array<Dim, R> dims_{};
  std::array<std::ptrdiff_t, R> stride_{};
  std::ptrdiff_t base_ = 0;
  std::size_t size_ = 0;
  Storage data_;
};

using RArr1 = FArray<float, 1>;
using RArr2 = FArray<float, 2>;
using RArr3 = FArray<float, 3>;
using RArr4 = FArray<float, 4>;
using IArr1 = FArray<int, 1>;
using IArr2 = FArray<int, 2>;
using IArr3 = FArray<int, 3>;
using DArr1 = FArray<double, 1>;
using DArr2 = FArray<double, 2>;

}  // namespace tamo
