// Zeroed storage of the model fields.
//
// A field of at least kMappedBytes takes pages of its own from the system,
// which come zeroed and are mapped on their first write: a field a run
// never writes costs neither memory nor clearing, whatever the allocator did
// with the memory freed before it (a recycled heap block would have to be
// cleared, and clearing maps every page). Smaller fields, and every field of
// the address-sanitizer build (which watches only the allocator's blocks),
// come from the zeroed allocation of the C library.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/farray.hpp"

namespace tamo {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapFields = false;
#else
constexpr bool kMapFields = true;
#endif
// Two pages: a field of a few pages on the heap shares its pages with its
// neighbours and the allocator's headers, so it is resident whether written
// or not (on a grid of a few thousand cells, most one-dimensional fields).
constexpr std::size_t kMappedBytes = std::size_t{8} << 10;

constexpr std::size_t kPage = 4096;
constexpr unsigned char kZeroPage[kPage] = {};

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

}  // namespace

void each_written_stretch(void* p, std::size_t bytes, void (*f)(void*, unsigned char*, std::size_t), void* context) {
  auto* b = static_cast<unsigned char*>(p);
  const int fd = bytes >= 2 * kPage ? page_map() : -1;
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

void clear_bytes(void* p, std::size_t bytes) {
  each_written_run(static_cast<unsigned char*>(p), bytes, clear_compared);
}

void* zeroed_storage(std::size_t bytes, std::size_t& mapped) {
  mapped = 0;
  if (bytes == 0) return nullptr;
  if (kMapFields && bytes >= kMappedBytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    mapped = bytes;
    return p;
  }
  void* p = std::calloc(bytes, 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void release_storage(void* p, std::size_t mapped) {
  if (!p) return;
  if (mapped > 0)
    munmap(p, mapped);
  else
    std::free(p);
}

}  // namespace tamo
