// Bed-state output and the food-chain averages that the drivers call (the
// binary bed snapshots are in bedinit.hpp).
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// Periodic bed-state files "BEDSUM.OUT" and its companions.
void BEDOUT();
// Appends the bottom-layer velocity of every cell (cm/s, turned to east and
// north, with speed and direction) to "SEDBED.HYD" for an outside bed model.
void SEDBEDHYD();
// Food-chain exposure averages; 1 writes the averages of the period under
// way at the end of the run.
void FOODCHAIN(int mode);
// The older form of the same output, which no routine calls: ten columns,
// carbon as concentrations, one exposure depth FCWORK for every zone.
void FOODCHAINOLD(int mode);
// One sediment, bed and toxic process step on the sigma grid, called by the
// transport step on its schedule (version 1 and the version-2 mode).
void SSEDTOX(int ISTL, int IS2TL);
void SSEDTOXV2(int ISTL, int IS2TL);
// The same step on the sigma grid over NTHRQ blocks of consecutive cells,
// its per-cell stretches on the threads; the same results on any count.
void SSEDTOX_PAR(int ISTL, int IS2TL);
// The step on the generalized vertical grid: each column's active layers
// moved down to 1..NACT around the sigma step (or its version-2 form).
void SSEDTOXGVC(int ISTL, int IS2TL);
// Cell blocks of the multi-threaded step for nblk blocks of the water cells
// 2..LA: block i runs from first[i-1] to last[i-1], the last one taking the
// remainder (an empty block has first > last).
void sedtox_par_blocks(int nblk, int* first, int* last);
// Block count of the multi-threaded step: NTHRQ, or the thread count when
// NTHRQ is not positive.
int sedtox_par_block_count();

// Sand step of one sediment step on sigma layers and on the generalized
// vertical grid: settling, bed exchange and bed load of every sand class.
void CALSND();
void CALSNDGVC();
// Bed load of sand class NX (sediment class NS), of grain diameter d (m),
// gpd = (s - 1) G d (m2/s2) and rsnd = 1 / (1e6 s) the solids volume per
// gram (m3/g).
void BEDLOAD(int NX, int NS, float d, float gpd, float rsnd);
// The cohesive sediment step of one sediment step, called by the sediment and
// toxic step after it has prepared the step values, the bed stresses and the
// bed-surface properties: settling, erosion and deposition of every cohesive
// class on sigma layers (CALSED), on the generalized vertical layers moved
// down to layers 1..N (CALSEDGVC), by the version-2 rules (CALSEDV2,
// CALSEDV2GVC), and the form of CALSED that runs its column work over NBLK
// blocks of consecutive cells on the threads in force (CALSED_PAR).
void CALSED();
void CALSEDGVC();
void CALSEDV2();
void CALSEDV2GVC();
void CALSED_PAR(int NBLK);
// Start-up warning of one-layer floc laws shared by several cohesive classes.
void cohesive_startup_warnings();

// Particle-mixing coefficients of toxic NT at the bed-layer interfaces
// from the mixing-zone profiles, into out(L, K): interface K lies between
// bed layers K and K+1 (0 at and above the top layer).
void TOXBCOEF(int NT, FArray<float, 2>& out);
// Interface mixing of toxic NT of the constant form: the mixing coefficient
// of card 44 over the mean mobile fraction of the two layers, above the
// mixing depth only.
void constant_bed_mixing(int NT, FArray<float, 2>& out);
// Reduced bed toxic step over one sediment step (bed partitioning, bed
// column with constant mixing, correction by the layer masses).
void TOXPART();
// Bed toxic step over the time since its previous call: bed partitioning,
// particle mixing, the bed column (double precision with ITOXB1 = 1), the
// correction of ITOXB2, the water-bed exchange flux and its budgets.
void CALTOXB();
// The older form of the bed toxic step, which no routine calls: the same
// steps, files and messages as CALTOXB, so it is CALTOXB.
void CALTOXBOLD();

}  // namespace tamo
