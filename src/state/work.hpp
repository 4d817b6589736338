// Shared work arrays and per-thread scratch blocks.
//
// The shared work arrays are temporaries of one call: no routine may rely on
// their content from an earlier call or across a call to another routine.
// Routines that may run inside a parallel region keep their large work
// arrays in the per-thread scratch blocks TPSCR1..TPSCR4 (4 NLAYM, 4 NLAYM,
// 3 (NLAYM + 1) and 5 NLAYM per-cell slabs, room for four per-layer arrays
// in the first): each thread has its own copy, created at its first
// request; serial code uses the main thread's copy, which is the same
// storage from call to call.
#pragma once

#include "platform/farray.hpp"
#include "state/limits.hpp"
#include "state/sizes.hpp"

namespace tamo {

extern RArr1 WRK1, WRK2, WRK3, WRK4;  // per-cell work arrays
extern RArr2 WRK3DA, WRK3DB;          // per cell and layer

// One thread's scratch: slab s of block b is TPSCRb(L, s), L = 1..NCELLM.
struct ThreadScratch {
  RArr2 TPSCR1, TPSCR2, TPSCR3, TPSCR4;
};

// Slabs of a scratch block seen as one array indexed (L, k): index k takes
// slab base + k, so a layer array of block 1 at base 0 uses slabs 1..KC and
// one at base NLAYM slabs NLAYM+1..NLAYM+KC.
struct ScratchSlabs {
  RArr2* block = nullptr;
  int base = 0;
  float& operator()(int l, int k) const { return (*block)(l, base + k); }
  float* ptr(int l, int k) const { return block->ptr(l, base + k); }
};

// The calling thread's scratch blocks, sized to the current NCELLM.
ThreadScratch& thread_scratch();

// Allocates the shared work arrays once the cell and layer counts are known.
void allocate_work_arrays();

}  // namespace tamo
