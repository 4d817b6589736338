// The series tables as a whole: the order in which the stage reads the
// series files, the copy of staged series into the tables, the cursors, the
// lookup of the forcing routines and the check that the used series cover
// the run.
#include <algorithm>
#include <cmath>
#include <string>

#include "input/series.hpp"
#include "input/series_common.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"

namespace tamo {

namespace series_detail {

// The count is kept exactly as read, even when negative; store_heads later limits it to the points
// really added. Clearing both vectors lets the same object be started again for another series.
void Staged::start(int count_read, int columns_per_point, float time_factor, float time_offset) {
  count = count_read;
  columns = std::max(columns_per_point, 0);
  tfac = time_factor;
  tadd = time_offset;
  time.clear();
  value.clear();
  // Room for the points the head announces, within reason: a count that the
  // file does not back with data must not claim memory.
  const std::size_t expect = static_cast<std::size_t>(std::clamp(count_read, 0, 1 << 20));
  // The limit applies to the reservation alone: a series with more than 1048576 points still
  // loads, because the vectors grow as add_point is called.
  time.reserve(expect);
  value.reserve(expect * static_cast<std::size_t>(columns));
}

// Appends one point whose columns are all 0 and returns its row inside value. The next add_point
// may reallocate the vector, so the caller has to fill the row before adding another point and
// must not keep the pointer. With 0 columns the pointer must not be dereferenced.
float* Staged::add_point(float t) {
  time.push_back(t);
  value.resize(value.size() + static_cast<std::size_t>(columns), 0.0f);
  return value.data() + value.size() - static_cast<std::size_t>(columns);
}

// Rows needed by the longest series, but at least 2, even with nothing staged. Series of 1, 5 and
// 3 points give 5; a single series of 1 point gives 2.
int point_extent(const StagedKind& s) {
  int n = 2;
  for (const Staged& x : s) n = std::max(n, x.points());
  return n;
}

// Here points must come from point_extent of the same staged series, since the copy of the times
// below writes every held point without testing it against the extent. slots may exceed the number
// of staged series; the loop then leaves the remaining slots as allocate made them.
void store_heads(const StagedKind& s, int slots, int points, IArr1& npt, RArr1& tfac, RArr1& tadd,
                 IArr1* ptr, RArr2& time) {
  npt.allocate(slots);
  tfac.allocate(slots);
  tadd.allocate(slots);
  if (ptr) {
    ptr->allocate(slots);
    ptr->fill(1);
  }
  time.allocate(points, slots);
  const int n = std::min(slots, static_cast<int>(s.size()));
  for (int ns = 1; ns <= n; ++ns) {
    const Staged& x = s[static_cast<std::size_t>(ns - 1)];
    // A head that announces 10 points with 7 added is stored as 7. A negative count stays
    // negative, and series_bracket treats it like 0.
    npt(ns) = std::min(x.count, x.points());  // never past the points held
    tfac(ns) = x.tfac;
    tadd(ns) = x.tadd;
    std::copy(x.time.begin(), x.time.end(), time.ptr(1, ns));
  }
}

// col counts from 0 as in the staged rows, while points and series count from 1 as in the tables.
void store_column(const StagedKind& s, int slots, int points, int col, RArr2& val) {
  val.allocate(points, slots);
  const int n = std::min(slots, static_cast<int>(s.size()));
  for (int ns = 1; ns <= n; ++ns) {
    const Staged& x = s[static_cast<std::size_t>(ns - 1)];
    for (int m = 1; m <= x.points(); ++m) val(m, ns) = x.at(m, col);
  }
}

// Layer k comes from staged column col0 + k - 1. The velocity reader stages u and then v in one
// row, so with 3 layers v starts at col0 = 3 and its layer 2 is column 4.
void store_layers(const StagedKind& s, int slots, int points, int col0, int layers, RArr3& val) {
  val.allocate(points, layers, slots);
  const int n = std::min(slots, static_cast<int>(s.size()));
  for (int ns = 1; ns <= n; ++ns) {
    const Staged& x = s[static_cast<std::size_t>(ns - 1)];
    for (int k = 1; k <= layers; ++k) {
      float* dst = val.ptr(1, k, ns);
      for (int m = 1; m <= x.points(); ++m) dst[m - 1] = x.at(m, col0 + k - 1);
    }
  }
}

int layer_count() { return std::max(KC, 1); }

// The line is dropped silently when unit 8 is not found, so callers need not test for the log.
void log_line(std::string_view text) {
  if (io::Unit* u = io::find(8)) u->write_line(text);
}

}  // namespace series_detail

// The series files in the order of the satellite stage.
void read_series_files() {
  // Without velocity series this reader may replace NUVDA by the number of map points it kept, so
  // the steps after it see the reduced count.
  read_uvser();
  read_pser();
  read_qser();
  read_qwrs();
  read_gwser();
  read_cser();
  read_qctl();
  read_atmosphere();
  read_wind();
  read_ice();
  read_sfbser();
  read_vegetation();
  read_bank_erosion();
  read_partmix();
  check_series_references();
}

namespace {

void reset(IArr1& ptr) {
  if (ptr.allocated()) ptr.fill(1);
}

}  // namespace

// series_bracket moves a cursor only forward. Whenever the model time goes back, the cursors have
// to return to 1, or the lookup would start beyond the right interval. Tables that are not
// allocated are passed over.
void reset_series_cursors() {
  reset(ASERPTR);
  reset(WSERPTR);
  reset(PSERPTR);
  reset(QSERPTR);
  reset(QWRSPTR);
  reset(GWSPTR);
  if (CSERPTR.allocated()) CSERPTR.fill(1);
  SFBPTR = 1;
  reset(UVSPTR);
  reset(ISERPTR);
  reset(VSERPTR);
  reset(BESPTR);
}

// ---- Lookup -----------------------------------------------------------------

namespace {

// Margin of rounding by which a series time may pass the last point: the
// forcing routines form the series time in single precision from the step
// count, the step and the start time.
float time_margin(float first, float last) { return 1.0e-5f * std::max(std::fabs(first), std::fabs(last)); }

// NC = 0 leaves the constituent out: series 2 of "QSER.INP" becomes "SERIES 2 OF FILE QSER.INP".
std::string series_name(std::string_view file, int NS, int NC) {
  std::string s = "SERIES " + std::to_string(NS);
  if (NC > 0) s += " (CONSTITUENT " + std::to_string(NC) + ")";
  s += " OF FILE ";
  s += file.empty() ? std::string_view("(NOT READ)") : file;
  return s;
}

// Formats in single precision, like the series times, and drops the leading blank of list output.
std::string number(double v) {
  std::string s = io::list_string({static_cast<float>(v)});
  return s.empty() ? s : s.substr(1);
}

}  // namespace

// Gives the point j and the weights for w1 * value(j) + w2 * value(j + 1). The search starts at
// the caller's cursor and writes the new place back, so advancing times do not rescan the table.
// With times 0, 10, 20, cursor 1 and t = 15, j becomes 2 and both weights 0.5.
SeriesBracket series_bracket(const float* times, int npt, int& cursor, float t, std::string_view file,
                             int NS, int NC) {
  SeriesBracket b;
  if (npt <= 0) return b;  // no points: weights 0
  const float last = times[npt - 1];
  // For a table from 0 to 1000 the margin is 0.01: t = 1000.005 passes and gets the last point, t
  // = 1000.02 ends in the error.
  if (t > last && t - last > time_margin(times[0], last))
    fatal({"  MODEL TIME HAS LEFT THE TABLE OF " + series_name(file, NS, NC) + ": SERIES TIME " +
               number(t) + " IS PAST ITS LAST POINT AT " + number(last),
           "  THE SERIES MUST COVER THE WHOLE RUN"},
          {6, 8});
  // One point serves as a constant, though the test above still refuses times past it. This return
  // also has to precede the clamp below, whose range 1..npt - 1 would be invalid for npt = 1.
  if (npt == 1) {
    b.w1 = 1.0f;
    return b;
  }
  int j = std::clamp(cursor, 1, npt - 1);
  while (j < npt - 1 && t > times[j]) ++j;  // times[j] is point j + 1
  cursor = j;
  b.j = j;
  const float lo = times[j - 1], hi = times[j];
  const float dt = hi - lo;
  // Testing dt keeps two points with equal times from dividing by 0. With times 0, 10, 10, 20 a
  // series can jump: t = 10 takes point 2, and any later time interpolates from point 3.
  if (t >= hi || !(dt > 0.0f)) {
    b.w2 = 1.0f;  // the upper point (also within the rounding margin past the end)
  } else {
    // The weights add up to 1. A time before the first point is extrapolated along the first
    // interval: with points at 10 and 20, t = 5 gives 1.5 and -0.5.
    b.w1 = (hi - t) / dt;
    b.w2 = (t - lo) / dt;
  }
  return b;
}

// Holds the last value after the end of the table by limiting t to the last time. The error for a
// late time therefore cannot arise, which is why no file name is passed on.
SeriesBracket series_bracket_held(const float* times, int npt, int& cursor, float t) {
  if (npt > 0 && t > times[npt - 1]) t = times[npt - 1];
  return series_bracket(times, npt, cursor, t, {}, 0);
}

// ---- Use of the series --------------------------------------------------------

namespace {

bool names(const IArr1& refs, int count, int NS) {
  const int n = std::min<int>(count, static_cast<int>(refs.size()));
  for (int i = 1; i <= n; ++i)
    if (refs(i) == NS) return true;
  return false;
}

// Column NC of a (entry, NC) table, entries 1..count.
bool names(const IArr2& refs, int count, int NC, int NS) {
  // The column is tested against both bounds because column 0 is a real one: the flow lookup asks
  // for NC = 0.
  if (!refs.allocated() || NC < refs.lbound(2) || NC > refs.ubound(2)) return false;
  const int n = std::min(count, refs.ubound(1));
  for (int i = 1; i <= n; ++i)
    if (refs(i, NC) == NS) return true;
  return false;
}

// Class of constituent NC in the class table: 1..4 the water classes, 5
// toxics, 6 cohesive, 7 sand; 0 for none.
int class_of(int NC) {
  if (NC >= 1 && NC <= 4) return NC;
  for (int i = 1; i <= NTOX && i <= static_cast<int>(NCTOX.size()); ++i)
    if (NCTOX(i) == NC) return 5;
  for (int i = 1; i <= NSED && i <= static_cast<int>(NCSED.size()); ++i)
    if (NCSED(i) == NC) return 6;
  for (int i = 1; i <= NSND && i <= static_cast<int>(NCSND.size()); ++i)
    if (NCSND(i) == NC) return 7;
  return 0;
}

bool concentration_used(int NS, int NC) {
  const int c = class_of(NC);
  if (c == 0) return false;
  // A negative switch still counts as in use for the water classes 1 to 4, but turns off classes 5
  // to 7.
  if (c <= 4 ? TRANSW(c) == 0 : TRANSW(c) <= 0) return false;
  if (names(NSERQS, NQSIJ, NC, NS)) return true;
  for (int n = 1; n <= NQJPIJ && n <= static_cast<int>(JPTYPE.size()); ++n)
    if (NSERJP.allocated() && NC <= NSERJP.ubound(2) && NSERJP(n, NC) == NS) return true;
  if (names(ISOBS, NOBS, NC, NS) || names(ISOBW, NOBW, NC, NS) || names(ISOBE, NOBE, NC, NS) ||
      names(ISOBN, NOBN, NC, NS))
    return true;
  // This table is indexed by class, not by constituent: a toxic with NC = 6 is looked up in column
  // 5. Only entries whose ICDASRC is 0 count.
  if (ICDASW(c) > 0 && NCDASER.allocated() && c <= NCDASER.ubound(2)) {
    const int n = std::min(NCDA, NCDASER.ubound(1));
    for (int j = 1; j <= n; ++j)
      if (j <= static_cast<int>(ICDASRC.size()) && ICDASRC(j) == 0 && NCDASER(j, c) == NS) return true;
  }
  return false;
}

}  // namespace

// Decides from the counts, switches and reference tables in the state, so those must be read
// first. NC matters only for concentrations. A series number below 1 refers to no series.
bool series_used(SeriesKind kind, int NS, int NC) {
  if (NS < 1) return false;
  switch (kind) {
    case SeriesKind::Pressure:
      return NS <= NPSER;
    case SeriesKind::Flow: {
      if (NS > NQSER) return false;
      if (names(NSERQS, NQSIJ, 0, NS)) return true;
      for (int n = 1; n <= NQJPIJ && n <= static_cast<int>(JPTYPE.size()); ++n)
        if (JPTYPE(n) == 1 && NSERJP.allocated() && NSERJP(n, 0) == NS) return true;
      return false;
    }
    case SeriesKind::WithdrawalReturn: {
      if (NS > NQWRSER) return false;
      if (names(NSERWR, NQWR, NS)) return true;
      for (int n = 1; n <= NQJPIJ && n <= static_cast<int>(JPTYPE.size()); ++n)
        if (JPTYPE(n) == 2 && n <= static_cast<int>(JPWRSER.size()) && JPWRSER(n) == NS) return true;
      return false;
    }
    case SeriesKind::Groundwater: {
      if (IGWOPT != 2 || NS > NGWSER) return false;
      if (!IGWMAP.allocated()) return true;  // no cell map: every series counts
      for (int l = 2; l <= std::min(LA, IGWMAP.ubound(1)); ++l)
        if (IGWMAP(l) == NS) return true;
      return false;
    }
    case SeriesKind::Concentration:
      return NCSER.allocated() && NC >= 1 && NC <= NCSER.ubound(1) && NS <= NCSER(NC) &&
             concentration_used(NS, NC);
    case SeriesKind::Atmospheric:
      return NS <= NASER;
    case SeriesKind::Wind:
      // The wind field is stored as series 1, so a negative NWSER makes exactly that one used.
      return NWSER > 0 ? NS <= NWSER : (NWSER < 0 && NS == 1);
    case SeriesKind::Ice:
      return ICEOPT == 1 && NS <= NISER;
    case SeriesKind::BehavingTracer:
      return TRANSW(4) > 0 && NS == 1;
    case SeriesKind::Vegetation:
      return IVEGSW > 0 && NS <= NVEGSER && names(VEGNSER, NVEGCLS, NS);
    case SeriesKind::BankErosion:
      return ISBANKERO == 1 && (TRANSW(6) > 0 || TRANSW(7) > 0) && NS <= NBESER &&
             names(NBESERP, NBEPAIR, NS);
    case SeriesKind::ObservedVelocity:
      return IUVDASW > 0 && NS <= NUVSER && names(IUVDASER, NUVDA, NS);
  }
  return false;
}

// ---- Coverage -----------------------------------------------------------------

namespace {

struct RunSpan {
  double start = 0.0;  // model seconds
  double end = 0.0;
};

// Only logs warnings; a series that ends too early stops the run later, when series_bracket passes
// its last point.
void check_one(const RunSpan& run, std::string_view file, int NS, int NC, int npt, float tfac,
               const float* times) {
  const std::string who = " WARNING: " + series_name(file, NS, NC);
  if (npt <= 0) {
    series_detail::log_line(who + " HAS NO POINTS");
    return;
  }
  // Has to return here, since the run times are divided by the factor below.
  if (tfac == 0.0f) {
    series_detail::log_line(who + " HAS A TIME FACTOR OF 0");
    return;
  }
  const float first = times[0], last = times[npt - 1];
  const double margin = time_margin(first, last);
  // Converts model seconds to series units: with a factor of 86400, a run from 0 to 864000 s spans
  // 0 to 10, and a series ending at 9.5 is reported. The offset is not applied here; the
  // atmospheric, wind, ice and observed-velocity readers already store t + tadd.
  const double start = run.start / tfac, end = run.end / tfac;
  if (first > start + margin)
    series_detail::log_line(who + " STARTS AT " + number(first) + " AFTER THE RUN STARTS AT " +
                            number(start) + " (SERIES TIME UNITS)");
  if (last < end - margin)
    series_detail::log_line(who + " ENDS AT " + number(last) + " BEFORE THE RUN ENDS AT " + number(end) +
                            " (SERIES TIME UNITS)");
}

// The used series of a kind whose tables hold count series.
template <class Tfac, class Times>
void check_kind(const RunSpan& run, SeriesKind kind, std::string_view file, int count, const IArr1& npt,
                Tfac tfac, Times times) {
  const int n = std::min<int>(count, static_cast<int>(npt.size()));
  for (int ns = 1; ns <= n; ++ns)
    if (series_used(kind, ns)) check_one(run, file, ns, 0, npt(ns), tfac(ns), times(ns));
}

}  // namespace

void check_series_coverage() {
  RunSpan run;
  // The casts come before the products so that long runs are not rounded to single precision.
  run.start = static_cast<double>(TUNIT) * static_cast<double>(TSTART);
  run.end = run.start + static_cast<double>(DT) * static_cast<double>(NSTEPS);

  // These wrap a table so that check_kind can ask for the time column or the factor of series ns,
  // and does so only for series in use.
  auto col = [](RArr2& t) { return [&t](int ns) { return t.ptr(1, ns); }; };
  auto fac = [](RArr1& f) { return [&f](int ns) { return f(ns); }; };

  if (NUVSER > 0 && UVSNPT.allocated())
    check_kind(run, SeriesKind::ObservedVelocity, "UVSER.INP", NUVSER, UVSNPT, fac(UVSTFAC), col(UVSTIME));
  if (NPSER > 0 && PSERNPT.allocated())
    check_kind(run, SeriesKind::Pressure, "PSER.INP", NPSER, PSERNPT, fac(PSERTFAC), col(PSERTIME));
  if (NQSER > 0 && QSERNPT.allocated())
    check_kind(run, SeriesKind::Flow, "QSER.INP", NQSER, QSERNPT, fac(QSERTFAC), col(QSERTIME));
  if (NQWRSER > 0 && QWRSNPT.allocated())
    check_kind(run, SeriesKind::WithdrawalReturn, "QWRS.INP", NQWRSER, QWRSNPT, fac(QWRSTFAC),
               col(QWRSTIME));
  if (NGWSER > 0 && GWSNPT.allocated())
    check_kind(run, SeriesKind::Groundwater, "GWSER.INP", NGWSER, GWSNPT, fac(GWSTFAC), col(GWSTIME));
  // Concentrations need their own loop: their tables have a further index for the constituent, the
  // file name depends on it, and check_kind passes NC = 0.
  if (NCSER.allocated() && MCSER.allocated())
    for (int nc = 1; nc <= std::min(NCSER.ubound(1), MCSER.ubound(2)); ++nc)
      for (int ns = 1; ns <= std::min(NCSER(nc), MCSER.ubound(1)); ++ns)
        if (series_used(SeriesKind::Concentration, ns, nc))
          check_one(run, concentration_series_file(nc), ns, nc, MCSER(ns, nc), CSERTFAC(ns, nc),
                    CSERTIME.ptr(1, ns, nc));
  if (NASER > 0 && ASERNPT.allocated())
    check_kind(run, SeriesKind::Atmospheric, "ASER.INP", NASER, ASERNPT, fac(ASERTFAC), col(ASERTIME));
  // A negative NWSER cannot serve as a count, so the wind field is checked as one series.
  if (NWSER != 0 && WSERNPT.allocated())
    check_kind(run, SeriesKind::Wind, NWSER > 0 ? "WSER.INP" : "WFSER.INP", NWSER > 0 ? NWSER : 1,
               WSERNPT, fac(WSERTFAC), col(WSERTIME));
  if (ICEOPT == 1 && NISER > 0 && ISERNPT.allocated())
    check_kind(run, SeriesKind::Ice, "ICECOVER.INP", NISER, ISERNPT, fac(ISERTFAC), col(ISERTIME));
  if (series_used(SeriesKind::BehavingTracer, 1) && SFBTAB.allocated())
    check_one(run, "SFBSER.INP", 1, 0, SFBNROW, SFBPAR1, SFBTAB.ptr(1, 1));
  if (NVEGSER > 0 && VSERNPT.allocated())
    check_kind(run, SeriesKind::Vegetation, "VEGSER.INP", NVEGSER, VSERNPT, fac(VSERTFAC), col(VSERTIME));
  if (NBESER > 0 && BESNPT.allocated())
    check_kind(run, SeriesKind::BankErosion, "BESER.INP", NBESER, BESNPT, fac(BESTFAC), col(BESTIME));
}

}  // namespace tamo
