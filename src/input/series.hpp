// The forcing series files of the satellite stage, and the lookups the
// forcing routines make in the series tables.
//
// The readers fill the series tables of state/series.hpp (and the per-cell
// surface fields they start) from the series files, in the fixed order of
// the stage. Every file is read through the satellite frame: a missing file
// stops the run with a message naming it; a tested read that meets a value
// that does not fit or the end of the file stops with the file's read-error
// message.
#pragma once

#include <string>
#include <string_view>

namespace tamo {

// All series and forcing files of the stage, in order: observed velocities,
// pressure, flow, withdrawal-return and groundwater series, concentration
// series, rating tables, atmospheric, bed-temperature, wind and ice inputs,
// behaving-tracer, vegetation, bank-erosion and particle-mixing inputs.
void read_series_files();

// The files one by one (each reads only when its switches ask for it and
// sizes its tables either way).
void read_uvser();        // "UVSER.INP" or "UVDAMAP.INP" with "UVDAMAP.OUT"
void read_pser();         // "PSER.INP"
void read_qser();         // "QSER.INP"
void read_qwrs();         // "QWRS.INP"
void read_gwser();        // "GWSER.INP"
void read_cser();         // the concentration series files
void read_qctl();         // "QCTL.INP" with "QCTLCK.INP"
void read_atmosphere();   // "ASER.INP", "ATMMAP.INP", "TEMPBBOT.INP" and the bed-temperature start
void read_wind();         // "WSER.INP", "WNDMAP.INP", "WFSER.INP"
void read_ice();          // "ICECOVER.INP", "ICEMAP.INP"
void read_sfbser();       // "SFBSER.INP"
void read_vegetation();   // "VEGE.INP", "VEGSER.INP"
void read_bank_erosion(); // "BEMAP.INP", "BESER.INP"
void read_partmix();      // "PARTMIX.INP", "PMXMAP.INP"

// Frontal area VEGAREA and open fractions VEGPORA, VEGPORB, VEGPORC of
// vegetation class M from its stem density and diameter.
void derive_vegetation_class(int M);

// Name of the file the concentration series of constituent NC came from
// (empty when none was read).
const std::string& concentration_series_file(int NC);

// ---- Use and coverage ------------------------------------------------------

enum class SeriesKind {
  Pressure,          // PSER, NS = 1..NPSER
  Flow,              // QSER
  WithdrawalReturn,  // QWRS
  Groundwater,       // GWS
  Concentration,     // CSER of constituent NC
  Atmospheric,       // ASER
  Wind,              // WSER (series 1 holds the wind field when NWSER < 0)
  Ice,               // ISER
  BehavingTracer,    // SFBTAB (one series)
  Vegetation,        // VSER
  BankErosion,       // BES
  ObservedVelocity,  // UVS
};

// True when the run interpolates series NS of the kind (of constituent NC
// for the concentration series): the cards or files refer to it and the
// process it drives is on. Files may hold further series; those are read
// and kept but never interpolated.
//   pressure: every series 1..NPSER; groundwater: a cell of "GWMAP.INP"
//   (IGWMAP) names it, with IGWOPT = 2; flow: a point source (NSERQS(n, 0)) or a source jet names it;
//   withdrawal-return: a pair (NSERWR) or a withdrawal-return jet names it;
//   concentration: its class is on and a source, jet, open-boundary entry
//   or assimilation location names it; atmospheric and wind: every series;
//   the wind field when NWSER < 0; ice: every series when ICEOPT = 1;
//   behaving tracer: the table when TRANSW(4) > 0; vegetation: a class
//   names it; bank erosion: a pair names it, with bank erosion and
//   sediment on; observed velocity: an assimilation point names it, with
//   velocity assimilation on.
bool series_used(SeriesKind kind, int NS, int NC = 0);

// Stops the run when a card or file names a series or rating table beyond
// the tables read (a source's flow series 3 when "QSER.INP" holds 1):
// called at the end of the series stage.
void check_series_references();

// Warns in "TAMOLOG.OUT" of every used series that does not cover the run:
// one line naming the file and the series when its last time lies before
// the end of the run, when its first time lies after the start, or when it
// has no points. Needs the run constants (DT, NSTEPS; TUNIT, TSTART):
// called by the main program after the derived run constants.
void check_series_coverage();

// Sets every interpolation cursor to the first point (the pressure, flow,
// withdrawal-return, groundwater, concentration, atmospheric, wind,
// behaving-tracer, observed-velocity, ice, vegetation and bank-erosion
// series): called when the derived run constants are set.
void reset_series_cursors();

// ---- Lookup of the forcing routines -----------------------------------------

// The two table points around a series time and their linear weights: the
// value at the time is w1 x V(j) + w2 x V(j + 1).
struct SeriesBracket {
  int j = 1;
  float w1 = 0.0f;
  float w2 = 0.0f;
};

// Moves the forward-only cursor of one series to the bracket of series time
// t (model seconds over the time factor) and returns it. times points to the
// series' time column (for instance QSERTIME.ptr(1, NS)), npt is its point
// count; the cursor is the series' ...PTR entry. Before the first point the
// bracket is 1, 2 and the value is extrapolated; a time equal to a table
// time takes the bracket whose upper end it is. A time past the last point
// (beyond a rounding margin of 1e-5 of the last time) stops the run with a
// message naming the file, the series (and constituent NC when not 0) and
// both times. A series of no points gives weights 0 (a value of 0); one of
// a single point gives that point's value up to its time. Allocates nothing.
SeriesBracket series_bracket(const float* times, int npt, int& cursor, float t,
                             std::string_view file, int NS, int NC = 0);

// The same bracket for a series that the run does not use: a time past the
// last point holds the last point's value and never stops the run.
SeriesBracket series_bracket_held(const float* times, int npt, int& cursor, float t);

}  // namespace tamo
