// State of the water-quality result writers: the running sums, minima and
// maxima of the water-column quantities, the diurnal dissolved-oxygen sums
// and the dissolved-oxygen component sums with their time sums and counts,
// and the kinetic rates of the last kinetics call that the diurnal terms
// read. Cell-fastest (L, K, quantity); sized from LC and KC on first use.
#pragma once

#include <array>

#include "platform/farray.hpp"

namespace tamo {

// (NW) true when the last kinetics call advanced variable NW, so that its
// WQWCO holds the sum of its values at the start and the end of the kinetic
// step; a variable the kinetics held (or a call without kinetics) keeps its
// value in WQWC. Cleared by the step when it copies WQWC to WQWCO, set by
// the kinetics.
inline std::array<bool, 23> WQADVANCED{};

// Total light extinction coefficient (1/m) of each cell and layer, as the
// kinetics keep it; 0 until a kinetics call fills it.
extern RArr2 KETOT;

// Rates of the last kinetics call per cell and layer (/day): growth and
// basal metabolism of cyanobacteria, diatoms, greens and macroalgae.
extern RArr2 WQPC, WQPD, WQPG, WQPM, WQBMC, WQBMD, WQBMG, WQBMM;
// Sediment oxygen demand applied to the bottom layer (g O2/m2/day) and the
// reaeration rate of the surface layer (/day), per cell.
extern RArr1 WQSODA, WQREAK;

// Dissolved-oxygen component sums (L, K, 1..33) in the order of the
// component file, the sum of their output times and the number of calls,
// added to by the kinetics at the end of each call.
extern RArr3 DOCOMPSUM;
inline double TSUMCOMP = 0.0;
inline int NSUMCOMP = 0;

// Water-column statistics (L, K, quantity): the 22 state variables, then
// the derived quantities; minima and maxima only for the first NWCFOLD.
extern RArr3 WCSUM, WCMIN, WCMAX;
inline double TSUMWC = 0.0;
inline int NSUMWC = 0;

// Diurnal sums (L, K, 1..20) of the diurnal file's list; entry 19 (total
// chlorophyll) is formed at output and not summed.
extern RArr3 DIUSUM;
inline double TSUMDIU = 0.0;
inline int NSUMDIU = 0;

}  // namespace tamo
