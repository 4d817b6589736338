// The time rule shared by the forcing routines: the single-precision series
// time of a pass and the bracket of a series at that time.
#pragma once

#include <string_view>

#include "input/series.hpp"

namespace tamo::forcing_detail {

enum class TimeBase {
  StepEnd,   // N x DT
  HalfStep,  // (N - 0.5) x DT in a two-level pass, (N - 1) x DT in a three-level pass
};

// Series time (series units) of a series with time factor tfac: TIMESEC /
// tfac under dynamic stepping, otherwise TB / tfac + (TUNIT / tfac) x TSTART.
float series_time(float tfac, TimeBase base, int ISTL);

// Bracket of series NS (constituent NC) of a kind at time t. A series the
// run uses stops the run when t passes its last point; one it does not use
// holds its last point there.
SeriesBracket bracket(SeriesKind kind, int NS, int NC, const float* times, int npt, int& cursor, float t,
                      std::string_view file);

// The saturation vapour pressure over water at T deg C (mbar).
float saturation_vapour_pressure(float T);

// Stops the run when the atmospheric pressure of cell L is not positive or
// its vapour pressure is negative, naming "ASER.INP", the cell and both.
void check_atmosphere_cell(int L);

}  // namespace tamo::forcing_detail

namespace tamo::forcing_detail {

// Opens a text file on the unit afresh: opened, closed with deletion and
// opened again, so that it starts empty.
void open_fresh(int unit, const char* name);

}  // namespace tamo::forcing_detail
