// State of the water-quality step and its set-up: the step's counters, the
// next update steps of the block readers, the reciprocal transport depth of
// the vertical mixing, the layer-depth fractions and variable codes of the
// kinetics and outputs, and the accumulators of the diurnal-oxygen and light
// files of the kinetics. Sized and set by WQ3DINIT.
#pragma once

#include <array>
#include <string_view>

#include "platform/farray.hpp"

namespace tamo {

// Water-quality calls since the last kinetics call; the kinetics run when
// it reaches IWQDT.
inline int WQKCNT = 0;
// Values of ITNWQ at which the initial-state, algal-rate, settling and
// diagenesis initial-state readers take their next block (0: the first call).
inline int NXTICI = 0, NXTAGR = 0, NXTSTL = 0, NXTSDICI = 0;

// (L) 1 / HPWQ, the reciprocal depth of the water-quality mixing (1/m).
extern RArr1 HWQI;
// (K) fraction of the depth above layer K for equal layers, 0 at the top.
extern RArr1 ZTOPFR;

// Three-letter codes of the water-quality variables 1..22, in the order of
// WQWC (index 0 unused).
inline constexpr std::array<std::string_view, 23> WQVCODE = {
    "",    "CHC", "CHD", "CHG", "ROC", "LOC", "DOC", "ROP", "LOP", "DOP", "P04", "RON",
    "LON", "DON", "NHX", "NOX", "SUU", "SAA", "COD", "DOX", "TAM", "FCB", "MAC"};

// (L, K) daily minimum and maximum of dissolved oxygen of "DIURNDO.OUT"
// (g/m3) and the number of calls since its last record; (L, K) sums of the
// base and total light extinction of "LIGHT.OUT" (1/m) and the number of
// calls summed.
extern RArr2 DOMINL, DOMAXL, KEBSUM, KETSUM;
inline int NDIURC = 0, NLITC = 0;

}  // namespace tamo
