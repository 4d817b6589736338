// The span of one water-quality step and the measures of the water column
// that its transport and its processes read, shared by the drivers'
// preparation of the transports, the water-quality step and the behaving
// tracer.
#pragma once

#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

// Whether one water-quality step spans a single base step: on two time
// levels, and in every step of the channel network, whose driver advances
// by DT in every step whatever the time scheme. On three time levels a
// step spans the pair of levels of the even step.
inline bool wq_single_step() { return I2TLMODE > 0 || I1DCHAN > 0; }

// The span of one water-quality step (s): DT (DTDYN under dynamic stepping)
// for a single base step, DT2 for a pair of levels.
inline float wq_interval() {
  if (!wq_single_step()) return DT2;
  return IDTDYN != 0 ? DTDYN : DT;
}

// Base steps one water-quality step covers, by which its counter ITNWQ
// grows: the pass (NSTEPINC steps under dynamic stepping) or the pair of
// levels.
inline int wq_base_steps() {
  if (!wq_single_step()) return 2;
  return NSTEPINC > 1 ? NSTEPINC : 1;
}

// Whether the water-quality transport measures the water of cell L by its
// flow section (m2) rather than its depth: the cells of the channel
// network, whose flows cross a cell 1 m across and whose volume is
// CELLAREA times the section area. HPWQ1, HPWQ of such a cell hold the
// section areas at the start and the end of the step.
inline bool wq_section_measure(int L) { return I1DCHAN > 0 && (LCTYPE(L) == 6 || LCTYPE(L) == 7); }

// Depth of the water column of cell L at the end of the water-quality step
// (m), across which settling, migration and vertical mixing act: HPWQ, and
// for a channel cell the section area HPWQ over the wind width of its
// section, or HP where the section has no wind width.
inline float wq_column_depth(int L) {
  if (!wq_section_measure(L)) return HPWQ(L);
  const float b = LCTYPE(L) == 6 ? BWCHX(L) : BWCHY(L);
  return b > 0.0f ? HPWQ(L) / b : HP(L);
}

}  // namespace tamo
