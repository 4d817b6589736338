// Zeroed storage of the model fields.
//
// A field of at least kMappedBytes takes pages of its own from the system,
// which come zeroed and are mapped on their first write: a field a run
// never writes costs neither memory nor clearing, whatever the allocator did
// with the memory freed before it (a recycled heap block would have to be
// cleared, and clearing maps every page). Smaller fields, and every field of
// the address-sanitizer build (which watches only the allocator's blocks),
// come from the zeroed allocation of the C library.
#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "platform/farray.hpp"

namespace tamo {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapFields = false;
#else
constexpr bool kMapFields = true;
#endif
constexpr std::size_t kMappedBytes = std::size_t{64} << 10;

}  // namespace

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
