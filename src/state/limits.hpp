// Limits of the model store.
//
// Arrays are sized from the counts the input gives (cells, layers, classes,
// series points), so these figures are not caps on a model: they are the
// limits the model still tests at run time, and the sizes of the few tables
// whose length is part of a file format or a message.
#pragma once

namespace tamo {

// Time-series output cells: a count above this stops the time-series writer
// with " NUMBER OF TIME SER LOC, MLTMSR, EXCEEDS DIM, MLTMSRM" (the location
// codes "001".."999" have three digits).
inline constexpr int MLTMSRM = 999;
// Highest unit number the binary writers search for a free unit.
inline constexpr int MAXUNIT = 99;
// Points per cohesive or sand concentration series: a longer series stops the
// reader of those files.
inline constexpr int NDCSERM = 36864;
// Constituent classes of the class table, 0 (hydrodynamics) .. 8 (water quality).
inline constexpr int NCLASSM = 9;
// Water cells below which the per-cell sweeps of the flow routines stay on
// one thread: on small grids the start of a team costs more than it saves.
inline constexpr int NPARCELLS = 4096;
// Slabs of the per-thread scratch blocks for a model of nlaym layers (at
// least 1): a per-layer work array takes nlaym slabs, a per-interface one
// nlaym + 1. Two layers give 8, 8, 9 and 10 slabs.
constexpr int ntpscr1(int nlaym) { return 4 * (nlaym > 0 ? nlaym : 1); }
constexpr int ntpscr2(int nlaym) { return 4 * (nlaym > 0 ? nlaym : 1); }
constexpr int ntpscr3(int nlaym) { return 3 * ((nlaym > 0 ? nlaym : 1) + 1); }
constexpr int ntpscr4(int nlaym) { return 5 * (nlaym > 0 ? nlaym : 1); }

}  // namespace tamo
