// Diagnostic files and reports shared by the routines of the two-time-level
// external mode: the surface-equation dumps, the depth report blocks and
// the fatal sequence that ends a run on a bad depth.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/farray.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/grid.hpp"

namespace tamo::external_detail {

inline constexpr std::string_view kDumpFormat = "(2I5,10(1X,E12.4))";
inline constexpr int kDumpUnit = 1;

// Opens a dump file for appending (created when missing), or recreated empty
// when fresh is true.
void open_dump(std::string_view name, bool fresh);

// Records a dump appends after its cell records (the link records of the
// equation dump), written to the open dump unit; empty for none.
using DumpTail = std::function<void(io::Unit&)>;

// Writes one dump: the header record (N, ISTL), then per water cell L the
// record IL(L), JL(L) and the values row(L, list) appends, in the layout fmt
// (the header in header_fmt when one is given), then the tail; closes the
// file.
template <class Row>
void write_dump(std::string_view name, bool fresh, int istl, Row row,
                std::string_view fmt = kDumpFormat, std::string_view header_fmt = {},
                const DumpTail& tail = {}) {
  open_dump(name, fresh);
  io::Unit& u = io::get(kDumpUnit);
  const io::FFormat& f = io::cached_format(fmt);
  io::cached_format(header_fmt.empty() ? fmt : header_fmt).write(u, {N, istl});
  io::FList list;
  for (int L = 2; L <= LA; ++L) {
    list.clear();
    list << IL(L) << JL(L);
    row(L, list);
    f.write(u, list);
  }
  if (tail) tail(u);
  io::close(kDumpUnit);
}

// The file "<stem>.OUT", and at N = 1 and N = 2 also "<stem>1.OUT" and
// "<stem>2.OUT", each appended with the same dump.
template <class Row>
void write_dump_with_copies(std::string_view stem, int istl, Row row, const DumpTail& tail = {}) {
  const std::string s(stem);
  write_dump(s + ".OUT", false, istl, row, kDumpFormat, {}, tail);
  if (N == 1) write_dump(s + "1.OUT", false, istl, row, kDumpFormat, {}, tail);
  if (N == 2) write_dump(s + "2.OUT", false, istl, row, kDumpFormat, {}, tail);
}

// Deletes a file whether or not it exists.
void delete_file(std::string_view name);

// The run log "TAMOLOG.OUT", opened for appending when not open; null when
// it cannot be opened.
io::Unit* run_log();

// A line to the console and then to the run log.
void report_line(std::string_view line);

// The six-line depth report of cell L under the given title, first to the
// console, then to the run log.
void depth_block(std::string_view title, int L);
// The same report without its title line: the depths of the cell at its
// three levels and of its four faces at two.
void depth_block(int L);

// Model time (s) at which the harmonic constituents of the open boundaries
// are evaluated in a three-level pass, in single precision: the start time
// plus N steps, or the running time with dynamic stepping.
float harmonic_time();

// Cosine and sine of the phase of every constituent at time t (s) into
// HARMCOS, HARMSIN: the remainder of t over the period by truncating
// division, in single precision.
void harmonic_phases(float t);

// Surface potential (m2/s2) of open-boundary entry M of a side: its
// pressure series plus the constituents in increasing order.
float boundary_potential(int series, const RArr2& pcos, const RArr2& psin, int M);

// The continuity-residual lines "  DIVEXMX=" and "  DIVEXMN=" on the console:
// the largest and smallest residual (m3/s) in the exponent field efield
// ("E13.5" or "E12.4") with the column and row of their cells (0, 0 when no
// cell reached the extreme, cell 0).
void divergence_lines(float mx, int lmx, float mn, int lmn, std::string_view efield);

// The largest and smallest continuity residual of a sweep in L order, with
// their cells (a later cell replaces a kept one only when strictly beyond
// it), from the starting values 0 and 1e6; lines() writes them.
struct ResidualExtremes {
  float mx = 0.0f, mn = 1.0e6f;
  int lmx = 0, lmn = 0;
  void add(float r, int L) {
    if (r > mx) {
      mx = r;
      lmx = L;
    }
    if (r < mn) {
      mn = r;
      lmn = L;
    }
  }
  void lines(std::string_view efield) const { divergence_lines(mx, lmx, mn, lmn, efield); }
};

// A zero or non-finite depth of a water cell or of an open face (SUBINI,
// SVBINI > 0.5) has no reciprocal: each gets its report block, then the
// bad-depth stop (ISTL in the file headers).
void zero_depth_stop(int istl, const RArr1& hu, const RArr1& hv);
void zero_depth_stop(int istl);

// A non-finite depth of a water cell or an open face: the same report
// blocks and stop, a zero depth being allowed (a dry cell of a wet/dry
// run, whose reciprocal is 0).
void non_finite_depth_stop(int istl);
void non_finite_depth_stop(int istl, const RArr1& hu, const RArr1& hv);

// RHP, RHU, RHV of the water cells from HP, HU, HV; a depth of exactly 0
// (a closed face, or a dry cell of a wet/dry run) gets 0.
void depth_reciprocals();

// The step-start flows of the sub-grid channel links printed in the link
// table: per link from the arrays qu (type 1) and qv (type 2) when given,
// else the one value su or sv for every link.
struct LinkStartFlows {
  const RArr1* qu = nullptr;
  const RArr1* qv = nullptr;
  float su = 0.0f, sv = 0.0f;
  float u(int m) const { return qu ? (*qu)(m) : su; }
  float v(int m) const { return qv ? (*qv)(m) : sv; }
};

// The table of the sub-grid channel links (host and partner levels and
// depths, the link flow, its step-start value and the link factors), one
// block per link, to the text unit u.
void write_link_table(io::Unit& u, const LinkStartFlows& q0);

// The crash dump of a bad-depth stop: the restart file of the crash, then,
// written afresh, "EQCOEF.OUT" of the solver's coefficients and
// "EQTERM.OUT" of the face switches, the gradient factors and the face
// depths hu, hv of the surface gradient, its records in term_format and
// its header in term_header (term_format when empty).
void write_crash_dump(int istl, const RArr1& hu, const RArr1& hv, std::string_view term_format = kDumpFormat,
                      std::string_view term_header = {});

// The bad-depth stop: the channel-link table (when there are links) to the
// run log, the crash dump, "EQCOEF.OUT" of the solver copies and
// "EQTERM.OUT" written afresh, "CFLMAX.OUT", "NEGDEPDIA.OUT", and the end of
// the run. hu, hv: the face depths of the surface gradient for
// "EQTERM.OUT" (HUOLD, HVOLD unless given).
[[noreturn]] void bad_depth_stop(const LinkStartFlows& q0, int istl, std::string_view reason,
                                 const RArr1& hu, const RArr1& hv);
[[noreturn]] void bad_depth_stop(const LinkStartFlows& q0, int istl, std::string_view reason);
[[noreturn]] inline void bad_depth_stop(float qlnk1, float qlnk2, int istl,
                                        std::string_view reason) {
  bad_depth_stop(LinkStartFlows{nullptr, nullptr, qlnk1, qlnk2}, istl, reason);
}

}  // namespace tamo::external_detail
