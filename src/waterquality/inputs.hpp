// Run-time inputs of the water-quality step: boundary concentration series,
// point-source and wet-deposition loads, the day files that replace states
// and zone parameters during the run, and daily solar radiation. The step
// calls each once per water-quality step, before the transport and before
// it advances ITNWQ; the files are read when ITNWQ <= 0 and the diagnostic
// files are written when ITNWQ = 0.
#pragma once

#include <string_view>

namespace tamo {

// Boundary concentration series "CWQSRnn.INP" of every variable with
// NWQCSR > 0 (g/m3), interpolated to the model time into CWQSRT (K, NS, NW);
// on the first step also the outflow memory WQOBLAST?, NWQOBLAST? of the
// open boundaries from their constants CBWQ? and series IWQOB?.
void RCWQSR();
// Point-source load series "WQPSL.INP" into WQPSSRT and the point-source
// loads WQWPSL (g/day) of every cell and layer: the constant loads PSLWQ of
// the sources IPSWQ, JPSWQ, KPSWQ plus the loads of their series NSPSWQ.
void RWQPSL();
// Wet-deposition loads WQATML (L, KC, NW) (g/day) from the concentration in
// rain ATMCWQ (g/m3), the rain rate RAINFLX (m/s) and the cell area
// CELLAREA (m2).
void WQATMDEP();

// Block files: the argument is the update step served (a value of ITNWQ, 0
// on the first call) and returns the next one; the marker "END" clears the
// option. RWQICI: water-column states WQWC (ICIFN) with CHLWQ, TAMPWQ,
// PO4DWQ, SADWQ derived from them; RWQAGR: growth, metabolism and predation
// rates and base light extinction per zone (AGRFN); RWQSTL: settling rates
// per zone and WSM (STLFN); RWQBEN: benthic fluxes FPO4D .. BFO2 of each
// cell from its parameter zone (BENFN).
void RWQICI(int& next);
void RWQAGR(int& next);
void RWQSTL(int& next);
void RWQBEN(int& next);
// Benthic fluxes FPO4D .. BFO2 (g/m2/day) by benthic-flux zone and day
// (BENFN) at the model time `day` (days), each cell mixing its mud and
// sand zones IZMUD, IZSAND by its mud fraction MUD; leaves the next block
// day in BENDAY.
void RWQBENZ(float& day);
// Daily solar radiation and day length of "SUNDAY.INP" at the model time,
// into SUNSOLT and SUNFRDT.
void RWQSUN();

// Water-column state from "WQWCRST.BIN" when it exists, else from
// "WQWCRST.INP", at set-up.
void RWQWCRST();

namespace wq {
// Model time in seconds of the water-quality inputs: TIMESEC with dynamic
// stepping, else N x DT + TUNIT x TSTART in single precision.
float model_seconds();
// Forgets everything the run-time readers keep between calls (open day
// files, staged tables, the cells of the last point-source loads), for a
// new run in the same process.
void reset_inputs();
}  // namespace wq

}  // namespace tamo
