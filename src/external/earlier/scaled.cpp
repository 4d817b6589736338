// Stages of the diagonally scaled three-level surface passes (see
// scaled.hpp and README.md of this folder).
//
// Reads N, DT, the open-boundary tables, PSERT, the face geometry (HSTATU,
// HSTATV, RDXFACU, RDYFACV, RDYFACU, RDXFACV, GCONDU, GCONDV), the pass face
// depths HUSOLV, HVSOLV, the explicit flows FUHDYE, FVHDXE, RHU, RHV,
// CELLAREA, the sources and the groundwater data. Writes the rows of the
// boundary cells (CC..CN, FPEXPL), HARMCOS, HARMSIN, the limited sources,
// the groundwater surface, VOLTOT, VOLTOT0 and the crash files.
#include "external/earlier/scaled.hpp"

#include <cmath>
#include <string>

#include "external/step_stages.hpp"
#include "platform/console.hpp"
#include "platform/stop.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"

namespace tamo::earlier_detail {

using namespace external_detail;

ScaledPass scaled_pass(int istl) {
  ScaledPass p;
  p.istl = istl;
  // Every istl other than 2 gets the leapfrog span. With DT = 10, ISTL = 3 gives dtpass 20, dthalf
  // 10 and dtpassi 0.05.
  p.dtpass = istl == 2 ? DT : 2.0f * DT;
  p.dthalf = 0.5f * p.dtpass;
  p.dtpassi = 1.0f / p.dtpass;
  return p;
}

float BoundarySlot::hstat() const { return u ? HSTATU(f) : HSTATV(f); }
float BoundarySlot::dxinv() const { return u ? RDXFACU(f) : RDYFACV(f); }
float BoundarySlot::winv() const { return u ? RDYFACU(f) : RDXFACV(f); }
float BoundarySlot::flow() const { return u ? FUHDYE(f) : FVHDXE(f); }
float BoundarySlot::hinv() const { return u ? RHU(f) : RHV(f); }
float BoundarySlot::cond() const { return u ? GCONDU(f) : GCONDV(f); }
float BoundarySlot::hpass() const { return u ? HUSOLV(f) : HVSOLV(f); }

void boundary_phases() { harmonic_phases(harmonic_time()); }

float link_value(float k, float dthalf, const BoundarySlot& b) {
  return k * dthalf * G * b.cond() * b.hpass();
}

// Needs a positive static depth: with hstat zero, C and bb are zero and the division fails, which
// check_radiation_depths prevents at entry. With a = 6 and bb = 2, r is 3, so cc = 9 and kept =
// -6; cc always exceeds the link by r.
RadiationRow radiation_row(float k, float m, float dthalf, const BoundarySlot& b) {
  const float a = link_value(k, dthalf, b);
  const float C = std::sqrt(G * b.hstat());
  const float bb = m * dthalf * C * b.dxinv();
  const float r = a / bb;
  return {(1.0f + bb) * r, -a, (2.0f * b.pob + b.s * C * b.flow() * b.winv() * b.hinv()) * r};
}

void boundary_rows_f(const ScaledPass& p, float k, float m, bool corrector) {
  for_each_slot(true, [&](const BoundarySlot& b) {
    const int L = b.L;
    // All four couplings are cleared first, so the radiating branch has to restore only the one
    // towards the interior neighbour.
    CS(L) = CW(L) = CE(L) = CN(L) = 0.0f;
    if (b.radiating) {
      const RadiationRow r = radiation_row(k, m, p.dthalf, b);
      CC(L) = r.cc;
      (*b.kept)(L) = r.kept;
      FPEXPL(L) = r.rhs;
      return;
    }
    const float a = link_value(k, p.dthalf, b);
    const float twice = corrector && b.side != "WEST" ? 2.0f : 1.0f;
    CC(L) = twice * CELLAREA(L) * p.dtpassi;
    FPEXPL(b.nb) += a * b.pob;
    // The right side carries the same factor as CC, so the row yields pob whether or not CC was
    // doubled.
    FPEXPL(L) = CC(L) * b.pob;
  });
}

void remove_fixed_links() {
  for_each_slot(false, [](const BoundarySlot& b) {
    // boundary_rows_f has already moved this link's known product into the neighbour's FPEXPL;
    // keeping the coefficient would count it twice. Radiating cells stay coupled because their
    // surface is still unknown.
    if (!b.radiating) (*b.towards)(b.nb) = 0.0f;
  });
  CC(1) = CC(LC) = 1.0f;
}

void check_radiation_depths(std::string_view member) {
  for_each_slot(false, [&](const BoundarySlot& b) {
    // Written as a negated comparison so that a NaN depth stops the run as well as a zero or
    // negative one.
    if (b.radiating && !(b.hstat() > 0.0f))
      fatal(" " + std::string(member) + ": RADIATION BOUNDARY SLOT (" + std::string(b.side) +
                ", " + std::to_string(b.M) + ") HAS NO STATIC FACE DEPTH",
            {6, 8, 7});
  });
}

void check_radiation_slots(std::string_view member, int istl) {
  const float dtpass = scaled_pass(istl).dtpass;
  for_each_slot(false, [&](const BoundarySlot& b) {
    // Only exact equality stops the run. For example, a pass of 8 with wave speed 4 and inverse
    // spacing 1/32 gives 1.
    if (b.radiating && dtpass * std::sqrt(G * b.hstat()) * b.dxinv() == 1.0f)
      fatal(" " + std::string(member) + ": RADIATION BOUNDARY SLOT (" + std::string(b.side) +
                ", " + std::to_string(b.M) + ") HAS A COURANT NUMBER OF 1",
            {6, 8, 7});
  });
}

void water_exchange(const ScaledPass& p) { withdrawal_limit(p.dtpass); }

void groundwater(const ScaledPass& p) {
  if (IGWATER > 0) soil_water(p.dtpass, p.istl == 3 ? AGWELV2 : AGWELV1);
}

void checked_reciprocals(int istl) {
  // Must come before the reciprocals, which would otherwise turn a zero depth into an infinite
  // inverse.
  zero_depth_stop(istl);
  depth_reciprocals();
}

// The scan goes on after a hit, so one cell can be reported up to three times, once per depth
// array. A NaN compares false and is not counted here.
bool negative_depth_sweeps() {
  bool found = false;
  for (const RArr1* h : {&HP, &HU, &HV})
    for (int L = 2; L <= LA; ++L)
      if ((*h)(L) < 0.0f) {
        depth_block(L);
        found = true;
      }
  return found;
}

void scaled_crash_stop(std::string_view member, int istl, std::string_view term_format) {
  write_crash_dump(istl, HUSOLV, HVSOLV, term_format, "(2I5)");
  io::flush_all();
  const std::string line = " " + std::string(member) + ": NEGATIVE DEPTH, CRASH DUMP WRITTEN";
  report_line(line);
  stop_run(1, line);
}

void source_volume() {
  double s = 0.0;
  for (int L = 2; L <= LA; ++L)
    if (PBMASK(L) != 0.0f) s += QSUME(L) - INFILQ.value_or(L, 0.0f) - EVAPQ.value_or(L, 0.0f);
  // Uses DT although a leapfrog pass spans 2 DT, since successive leapfrog passes overlap by half.
  // The sum is kept in double and narrowed only once.
  const float d = static_cast<float>(DT * s);
  VOLTOT += d;
  VOLTOT0 += d;
}

}  // namespace tamo::earlier_detail
