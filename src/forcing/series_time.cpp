/*
 * Converts the model clock to a series' own time units and picks the bracketing points there:
 * callers pass the result of series_time to bracket, with a cursor per series. Small atmosphere
 * and file helpers stand beside them.
 */
#include "forcing/series_time.hpp"

#include <cmath>
#include <string>

#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/series.hpp"

namespace tamo::forcing_detail {

float series_time(float tfac, TimeBase base, int ISTL) {
  if (IDTDYN != 0) return static_cast<float>(TIMESEC) / tfac;
  const float n = static_cast<float>(N);
  float tb = n * DT;
  // With N = 10 and DT = 60 this gives 570 in a two-level pass (ISTL 2) and 540 otherwise; StepEnd
  // keeps 600.
  if (base == TimeBase::HalfStep) tb = ISTL == 2 ? (n - 0.5f) * DT : (n - 1.0f) * DT;
  return tb / tfac + (TUNIT / tfac) * TSTART;
}

SeriesBracket bracket(SeriesKind kind, int NS, int NC, const float* times, int npt, int& cursor, float t,
                      std::string_view file) {
  // The npt test comes first because an empty series would otherwise read times[-1].
  if (npt > 0 && t > times[npt - 1] && !series_used(kind, NS, NC))
    return series_bracket_held(times, npt, cursor, t);
  return series_bracket(times, npt, cursor, t, file, NS, NC);
}

float saturation_vapour_pressure(float T) {
  // At T = 0 this is 10^0.7859, about 6.11 mbar.
  return std::pow(10.0f, (0.7859f + 0.03477f * T) / (1.0f + 0.00412f * T));
}

void check_atmosphere_cell(int L) {
  // Written as the acceptable case, so a NaN in either field also stops the run.
  if (ATMPRES(L) > 0.0f && VAPRES(L) >= 0.0f) return;
  const std::string line =
      io::fstring("(A,I5,A,I5,A,E12.4,A,E12.4)", {" ATMOSPHERE OF \"ASER.INP\" UNUSABLE IN CELL I =", IL(L),
                                                   " J =", JL(L), ": PRESSURE =", ATMPRES(L),
                                                   " MB, VAPOUR PRESSURE =", VAPRES(L)});
  fatal({line, " THE PRESSURE MUST BE POSITIVE AND THE VAPOUR PRESSURE NOT NEGATIVE"}, {6, 8});
}

}  // namespace tamo::forcing_detail

namespace tamo::forcing_detail {

void open_fresh(int unit, const char* name) {
  io::open(unit, name);
  io::close(unit, io::CloseMode::Delete);
  // Only this second open is checked; the first merely gives the deletion a file to remove.
  if (io::open(unit, name) != io::IoStatus::Ok) fatal(std::string(" CANNOT CREATE THE FILE ") + name);
}

}  // namespace tamo::forcing_detail
