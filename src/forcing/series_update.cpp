// Concentration, behaving-tracer, bank-erosion, pressure and vegetation
// series brought to the model time of the pass.
#include <algorithm>

#include "forcing/forcing.hpp"
#include "forcing/series_time.hpp"
#include "input/series.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/series.hpp"

namespace tamo {

using forcing_detail::bracket;
using forcing_detail::series_time;
using forcing_detail::TimeBase;

namespace {

// Constituent NC is transported (its class switch is on).
bool constituent_on(int NC) {
  if (NC >= 1 && NC <= 4) return TRANSW(NC) != 0;
  for (int i = 1; i <= NTOX; ++i)
    if (NCTOX(i) == NC) return TRANSW(5) > 0;
  for (int i = 1; i <= NSED; ++i)
    if (NCSED(i) == NC) return TRANSW(6) > 0;
  for (int i = 1; i <= NSND; ++i)
    if (NCSND(i) == NC) return TRANSW(7) > 0;
  return false;
}

// Series of constituent NC that the tables hold.
int concentration_series(int NC) {
  if (!NCSER.allocated() || NC > NCSER.ubound(1) || !MCSER.allocated() || NC > MCSER.ubound(2)) return 0;
  return std::clamp(NCSER(NC), 0, std::min(MCSER.ubound(1), CSERT.ubound(2)));
}

void concentration_diagnostics() {
  forcing_detail::open_fresh(1, "CDIAG.OUT");
  io::FList list;
  for (int NC = 1; NC <= NCMAX; ++NC) {
    io::fwrite(1, "(/,' TRANSPORT VARIABLE ID =',I5,/)", {NC});
    for (int NS = 1; NS <= concentration_series(NC); ++NS) {
      list.clear();
      list << NS;
      for (int K = 1; K <= KC; ++K) list << CSERT(K, NS, NC);
      io::fwrite(1, "(I5,2X,12E12.4)", list);
    }
  }
  io::close(1);
}

}  // namespace

// Reads CSERTIME, CSERVAL, SFBTAB, BESTIME, BESERVAL1/2 and the class
// switches; writes CSERT (slot 0 cleared), CQWRSERT(0, NC), SFBSERT,
// BESERT, BESERT2 and the cursors.
void CSERTUPD(int ISTL) {
  if (CSERT.allocated())
    for (int NC = CSERT.lbound(3); NC <= CSERT.ubound(3); ++NC)
      for (int K = 1; K <= CSERT.ubound(1); ++K) CSERT(K, 0, NC) = 0.0f;
  if (CQWRSERT.allocated())
    for (int NC = CQWRSERT.lbound(2); NC <= CQWRSERT.ubound(2); ++NC) CQWRSERT(0, NC) = 0.0f;

  for (int NC = 1; NC <= NCMAX && CSERT.allocated() && NC <= CSERT.ubound(3); ++NC) {
    if (!constituent_on(NC)) continue;
    const std::string& file = concentration_series_file(NC);
    for (int NS = 1; NS <= concentration_series(NC); ++NS) {
      const float t = series_time(CSERTFAC(NS, NC), TimeBase::HalfStep, ISTL);
      const SeriesBracket b = bracket(SeriesKind::Concentration, NS, NC, CSERTIME.ptr(1, NS, NC), MCSER(NS, NC),
                                      CSERPTR(NS, NC), t, file);
      for (int K = 1; K <= KC; ++K)
        CSERT(K, NS, NC) = b.w1 * CSERVAL(b.j, K, NS, NC) + b.w2 * CSERVAL(b.j + 1, K, NS, NC);
    }
  }

  if (TRANSW(4) != 0 && SFBTAB.allocated() && SFBSERT.allocated()) {
    const float t = series_time(SFBPAR1, TimeBase::HalfStep, ISTL);
    const SeriesBracket b =
        bracket(SeriesKind::BehavingTracer, 1, 0, SFBTAB.ptr(1, 1), SFBNROW, SFBPTR, t, "SFBSER.INP");
    for (int c = 1; c <= 7; ++c) SFBSERT(c) = b.w1 * SFBTAB(b.j, c + 1) + b.w2 * SFBTAB(b.j + 1, c + 1);
  }

  if (ISBANKERO == 1 && NBESER > 0 && (TRANSW(6) > 0 || TRANSW(7) > 0))
    for (int NS = 1; NS <= NBESER; ++NS) {
      const float t = series_time(BESTFAC(NS), TimeBase::HalfStep, ISTL);
      const SeriesBracket b =
          bracket(SeriesKind::BankErosion, NS, 0, BESTIME.ptr(1, NS), BESNPT(NS), BESPTR(NS), t, "BESER.INP");
      BESERT(NS) = b.w1 * BESERVAL1(b.j, NS) + b.w2 * BESERVAL1(b.j + 1, NS);
      BESERT2(NS) = b.w1 * BESERVAL2(b.j, NS) + b.w2 * BESERVAL2(b.j + 1, NS);
    }

  if (IQSRCOPT > 0 && N == 1) concentration_diagnostics();
}

// Reads PSERTIME, PSERVAL, PSERVAL2; writes PSERT, PSERT2 (slot 0 and the
// offsets PSEROFF(0), PSEROFF2(0) cleared) and the cursors.
void CALPRSER(int /*ISTL*/) {
  PSERT(0) = PSERT2(0) = 0.0f;
  PSEROFF(0) = PSEROFF2(0) = 0.0f;
  for (int NS = 1; NS <= NPSER; ++NS) {
    const float t = series_time(PSERTFAC(NS), TimeBase::StepEnd, 2);
    const SeriesBracket b =
        bracket(SeriesKind::Pressure, NS, 0, PSERTIME.ptr(1, NS), PSERNPT(NS), PSERPTR(NS), t, "PSER.INP");
    PSERT(NS) = b.w1 * PSERVAL(b.j, NS) + b.w2 * PSERVAL(b.j + 1, NS);
    PSERT2(NS) = b.w1 * PSERVAL2(b.j, NS) + b.w2 * PSERVAL2(b.j + 1, NS);
  }
}

// Reads VSERTIME, VSERVAL1..3, VEGNSER; writes VEGSERT1..3 and, for the
// classes a series drives, VEGDEN, VEGDIA, VEGHT and the derived frontal
// area and open fractions.
void CALVEGTS(int /*ISTL*/) {
  if (NVEGSER <= 0) return;
  for (int NS = 1; NS <= NVEGSER; ++NS) {
    const float t = series_time(VSERTFAC(NS), TimeBase::StepEnd, 2);
    const SeriesBracket b =
        bracket(SeriesKind::Vegetation, NS, 0, VSERTIME.ptr(1, NS), VSERNPT(NS), VSERPTR(NS), t, "VEGSER.INP");
    VEGSERT1(NS) = b.w1 * VSERVAL1(b.j, NS) + b.w2 * VSERVAL1(b.j + 1, NS);
    VEGSERT2(NS) = b.w1 * VSERVAL2(b.j, NS) + b.w2 * VSERVAL2(b.j + 1, NS);
    VEGSERT3(NS) = b.w1 * VSERVAL3(b.j, NS) + b.w2 * VSERVAL3(b.j + 1, NS);
  }
  for (int M = 1; M <= NVEGCLS; ++M) {
    const int ns = VEGNSER(M);
    if (ns <= 0 || ns > NVEGSER) continue;
    VEGDEN(M) = VEGSERT1(ns);
    VEGDIA(M) = VEGSERT2(ns);
    VEGHT(M) = VEGSERT3(ns);
    derive_vegetation_class(M);
  }
}

}  // namespace tamo
