// Records the functions a run enters, for cmake/order-text.sh: linked into
// a build compiled with -finstrument-functions, it writes at the end of the
// run one line per function entered, its offset from the start of the
// program file (hexadecimal), to the file named by TAMO_ORDER_OUT.
#include <dlfcn.h>
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::size_t kSlots = std::size_t{1} << 16;
void* seen[kSlots];
pthread_mutex_t guard = PTHREAD_MUTEX_INITIALIZER;

__attribute__((no_instrument_function)) void write_seen() {
  const char* name = std::getenv("TAMO_ORDER_OUT");
  std::FILE* f = name ? std::fopen(name, "a") : nullptr;
  if (!f) return;
  for (void* fn : seen) {
    Dl_info info{};
    if (fn && dladdr(fn, &info) && info.dli_fbase)
      std::fprintf(f, "%jx\n", static_cast<std::uintmax_t>(static_cast<char*>(fn) - static_cast<char*>(info.dli_fbase)));
  }
  std::fclose(f);
}

__attribute__((constructor, no_instrument_function)) void start() { std::atexit(write_seen); }

}  // namespace

extern "C" __attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* fn, void*) {
  const std::size_t h = (reinterpret_cast<std::uintptr_t>(fn) >> 4) * 0x9E3779B97F4A7C15u >> 48;
  for (std::size_t k = 0; k < kSlots; ++k) {
    void** slot = &seen[(h + k) % kSlots];
    void* held = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (held == fn) return;
    if (held) continue;
    pthread_mutex_lock(&guard);
    if (!*slot) __atomic_store_n(slot, fn, __ATOMIC_RELEASE);
    held = *slot;
    pthread_mutex_unlock(&guard);
    if (held == fn) return;
  }
}

extern "C" __attribute__((no_instrument_function)) void __cyg_profile_func_exit(void*, void*) {}
