// Zeroed storage of the model fields.
//
// Every field's pages come zeroed from the system and are mapped on their
// first write: a field a run never writes costs neither memory nor
// clearing, whatever was done with the memory freed before it (a recycled
// heap block would have to be cleared, and clearing maps every page).
// Fields of kOwnMappingBytes or more take a mapping of their own. Smaller
// ones are carved, in pieces aligned to the cache line, from larger
// mappings shared by many fields (arenas), so that a small field's last page
// is not left partly empty: on a grid of a few thousand cells most fields
// are a few pages long, and the empty tails of their own mappings added up
// to a tenth of their memory. The address-sanitizer build, which watches
// only the allocator's blocks, takes every field from the zeroed allocation
// of the C library.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <new>

#include "platform/farray.hpp"

namespace tamo {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapFields = false;
#else
constexpr bool kMapFields = true;
#endif

constexpr std::size_t kPage = 4096;
constexpr unsigned char kZeroPage[kPage] = {};

// A field of a megabyte or more wastes at most a fraction of a percent in
// the partly empty last page of a mapping of its own, and giving it back
// returns its pages to the system at once.
constexpr std::size_t kOwnMappingBytes = std::size_t{1} << 20;
// Address space reserved per arena; its pages cost nothing until written.
constexpr std::size_t kArenaBytes = std::size_t{8} << 20;
// Pieces start on a cache line, so no two fields share one and a field's
// vector loops see the alignment a mapping of its own gave them.
constexpr std::size_t kLine = 64;
// What release_storage() is told about a piece of an arena (the size of a
// mapping of its own is told as it is).
constexpr std::size_t kArenaPiece = std::size_t{1} << (8 * sizeof(std::size_t) - 1);

// Zeroes the bytes of [p, p + n) that are not zero already, a page-sized
// block at a time, reading each block before writing any of it.
void clear_compared(unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; i += kPage) {
    const std::size_t m = std::min(kPage, n - i);
    if (std::memcmp(p + i, kZeroPage, m) != 0) std::memset(p + i, 0, m);
  }
}

// The process's page map, one 64-bit entry per virtual page: bit 63 says the
// page is in memory, bit 62 that it is in swap. A page with neither has
// never been written (or was given back) and reads as zero. -1 where the
// system has no such file or the page size differs.
int page_map() {
  static const int fd = [] {
    if (sysconf(_SC_PAGESIZE) != static_cast<long>(kPage)) return -1;
    return open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  }();
  return fd;
}

// each_written_stretch() for ranges of at least `least` bytes; shorter ones
// go to f whole, without asking the page map.
void written_stretches(void* p, std::size_t bytes, std::size_t least,
                       void (*f)(void*, unsigned char*, std::size_t), void* context) {
  auto* b = static_cast<unsigned char*>(p);
  const int fd = bytes >= least ? page_map() : -1;
  if (fd < 0) {
    if (bytes > 0) f(context, b, bytes);
    return;
  }
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(b), end = start + bytes;
  const std::uintptr_t first = start / kPage, last = (end - 1) / kPage;
  constexpr std::size_t kBatch = 512;
  std::uint64_t entry[kBatch];
  std::uintptr_t run = 0, run_end = 0;  // the stretch being gathered, [run, run_end)
  for (std::uintptr_t page = first; page <= last; page += kBatch) {
    const std::size_t count = std::min<std::uintptr_t>(kBatch, last - page + 1);
    const auto want = static_cast<ssize_t>(count * sizeof entry[0]);
    const bool known = pread(fd, entry, static_cast<std::size_t>(want), static_cast<off_t>(page * sizeof entry[0])) == want;
    for (std::size_t k = 0; k < count; ++k) {
      const std::uintptr_t lo = std::max(start, (page + k) * kPage), hi = std::min(end, (page + k + 1) * kPage);
      if (known && (entry[k] >> 62) == 0) continue;  // neither in memory nor in swap: never written
      if (run_end != lo) {
        if (run_end > run) f(context, reinterpret_cast<unsigned char*>(run), run_end - run);
        run = lo;
      }
      run_end = hi;
    }
  }
  if (run_end > run) f(context, reinterpret_cast<unsigned char*>(run), run_end - run);
}

// The arenas' free space: ranges by start address, each reading zero, none
// adjacent to another (neighbours are merged). A piece is taken from the
// lowest range it fits in; a piece given back is zeroed first, so that the
// next field carved there starts at zero like a fresh mapping.
class Arenas {
 public:
  void* take(std::size_t bytes) {
    const std::size_t n = round_up(bytes);
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = std::find_if(free_.begin(), free_.end(), [n](const auto& r) { return r.second >= n; });
    if (it == free_.end()) {
      void* p = mmap(nullptr, kArenaBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
      it = insert(reinterpret_cast<std::uintptr_t>(p), kArenaBytes);
    }
    const std::uintptr_t at = it->first;
    const std::size_t left = it->second - n;
    free_.erase(it);
    if (left > 0) free_.emplace(at + n, left);
    return reinterpret_cast<void*>(at);
  }

  void give_back(void* p, std::size_t bytes) {
    const std::size_t n = round_up(bytes);
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(p), end = start + n;
    // The whole pages go back to the system and read zero when next
    // touched. What is left on written pages, the partial pages at either
    // end (which may hold a neighbour's live values) or any page the system
    // kept, is cleared byte by byte, this piece's bytes only.
    const std::uintptr_t lo = (start + kPage - 1) / kPage * kPage, hi = end / kPage * kPage;
    if (lo < hi) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED);
    written_stretches(p, n, 1, [](void*, unsigned char* first, std::size_t m) { clear_compared(first, m); }, nullptr);
    std::lock_guard<std::mutex> hold(mutex_);
    insert(start, n);
  }

 private:
  static std::size_t round_up(std::size_t bytes) {
    return (bytes + kLine - 1) / kLine * kLine;
  }

  // Adds [start, start + n) to the free space, merged with the ranges it
  // touches; returns the range that now holds it.
  std::map<std::uintptr_t, std::size_t>::iterator insert(std::uintptr_t start, std::size_t n) {
    auto next = free_.lower_bound(start);
    if (next != free_.end() && next->first == start + n) {
      n += next->second;
      next = free_.erase(next);
    }
    if (next != free_.begin()) {
      auto before = std::prev(next);
      if (before->first + before->second == start) {
        before->second += n;
        return before;
      }
    }
    return free_.emplace_hint(next, start, n);
  }

  std::mutex mutex_;
  std::map<std::uintptr_t, std::size_t> free_;
};

Arenas& arenas() {
  // Never destroyed: fields of static duration give their storage back
  // after the end of main().
  static Arenas* a = new Arenas;
  return *a;
}

}  // namespace

void each_written_stretch(void* p, std::size_t bytes, void (*f)(void*, unsigned char*, std::size_t), void* context) {
  written_stretches(p, bytes, 2 * kPage, f, context);
}

void clear_bytes(void* p, std::size_t bytes) {
  each_written_run(static_cast<unsigned char*>(p), bytes, clear_compared);
}

std::size_t machine_bytes() {
  static const std::size_t bytes = [] {
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    return pages > 0 && page > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(page) : 0;
  }();
  return bytes;
}

void* zeroed_storage(std::size_t bytes, std::size_t& mapped) {
  mapped = 0;
  if (bytes == 0) return nullptr;
  // A field larger than the whole memory would be granted by the system's
  // lazy mapping and the process killed once it is filled: refuse it here,
  // so that the run stops with its message.
  if (machine_bytes() > 0 && bytes > machine_bytes()) throw std::bad_alloc();
  if (kMapFields && bytes >= kOwnMappingBytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    mapped = bytes;
    return p;
  }
  if (kMapFields) {
    void* p = arenas().take(bytes);
    mapped = kArenaPiece | bytes;
    return p;
  }
  void* p = std::calloc(bytes, 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void release_storage(void* p, std::size_t mapped) {
  if (!p) return;
  if (mapped & kArenaPiece)
    arenas().give_back(p, mapped & ~kArenaPiece);
  else if (mapped > 0)
    munmap(p, mapped);
  else
    std::free(p);
}

}  // namespace tamo
