// Surface equations of the prescribed-elevation open-boundary cells of the
// two-time-level free-surface step.
//
// The forcing potential F of a boundary cell (G times the elevation, m2/s2)
// is the sum of its pressure series (both value columns with their offsets),
// optionally blended with a second series, and of its harmonic constituents.
// A cell whose flag is 0 has its potential prescribed, P = F, and the
// coupling of its interior neighbour to it moves to that neighbour's right
// side. A cell whose flag is positive gets a radiation condition that lets a
// long wave travelling out through the inward face leave the model.
//
// Reads N, DT, TUNIT, TSTART, IDTDYN, TIMESEC, NTIDCON, TCPERIOD, the side
// tables (NELx, LELx, IELx, NPSOBx, NPSOBx2, RWELx, PCOSx, PSINx), IHBOPT,
// PSERT, PSERT2, PSEROFF, PSEROFF2, CELLAREA, the surface-gradient
// conductances (GCONDU, GCONDV, or GCONDBU, GCONDBV with the buoyancy on),
// RFRICU, RFRICV, HUOLD, HVOLD, RDXFACU, RDYFACV, RDYFACU, RDXFACV, FUHDYE, FVHDXE, RHU, RHV.
// Writes CC, CS, CW, CE, CN and FPEXPL of the boundary cells, FPEXPL of the
// interior neighbours of prescribed cells, HARMCOS, HARMSIN.
#include <cmath>

#include "external/external.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"

namespace tamo {

namespace {

enum class Face { West, East, South, North };

struct Side {
  Face face;
  int count;
  const IArr1& cells;
  const IArr1& flag;
  const IArr1& ser;
  const IArr1& ser2;
  const RArr1& weight;
  const RArr2& pcos;
  const RArr2& psin;
};

// Series value of the two columns with their offsets (m2/s2); series 0 and
// series outside the tables give 0.
float series_potential(int s) {
  return 0.5f * (PSEROFF.value_or(s, 0.0f) + PSEROFF2.value_or(s, 0.0f)) + PSERT.value_or(s, 0.0f) +
         PSERT2.value_or(s, 0.0f);
}

void boundary_side(const Side& sd, float hdt, float dti) {
  for (int i = 1; i <= sd.count; ++i) {
    const int L = sd.cells(i);
    CC(L) = CELLAREA(L) * dti;
    CS(L) = CW(L) = CE(L) = CN(L) = 0.0f;
    float F = series_potential(sd.ser(i));
    if (IHBOPT > 0 && sd.ser2(i) > 0) {
      const float F2 = series_potential(sd.ser2(i));
      F = F + sd.weight(i) * (F2 - F);
    }
    for (int m = 1; m <= NTIDCON; ++m) F += sd.pcos(i, m) * HARMCOS(m) + sd.psin(i, m) * HARMSIN(m);
    FPEXPL(L) = F;

    // The inward face and the interior neighbour.
    const bool u_face = sd.face == Face::West || sd.face == Face::East;
    int nb = 0, fc = 0;
    switch (sd.face) {
      case Face::West: nb = L + 1; fc = L + 1; break;
      case Face::East: nb = L - 1; fc = L; break;
      case Face::South: nb = LNCELL(L); fc = LNCELL(L); break;
      case Face::North: nb = LSCELL(L); fc = L; break;
    }
    const float cond = u_face ? surface_conductance_u()(fc) : surface_conductance_v()(fc);
    const float rfric = u_face ? RFRICU(fc) : RFRICV(fc);
    const float hold = u_face ? HUOLD(fc) : HVOLD(fc);
    const float K = 0.5f * hdt * G * cond * rfric * hold;

    if (sd.flag(i) > 0) {
      // Radiation: the outgoing characteristic through the inward face.
      const float c = std::sqrt(G * hold);
      const float C = hdt * c * (u_face ? RDXFACU(fc) : RDYFACV(fc));
      const float vel = u_face ? FUHDYE(fc) * RDYFACU(fc) * RHU(fc)
                               : FVHDXE(fc) * RDXFACV(fc) * RHV(fc);
      const bool minus = sd.face == Face::West || sd.face == Face::South;
      CC(L) = K * (1.0f + C) / C;
      switch (sd.face) {
        case Face::West: CE(L) = -K; break;
        case Face::East: CW(L) = -K; break;
        case Face::South: CN(L) = -K; break;
        case Face::North: CS(L) = -K; break;
      }
      FPEXPL(L) = K * (2.0f * F + (minus ? -1.0f : 1.0f) * c * vel) / C;
    } else {
      // Prescribed: P(L) = F; the neighbour's eliminated coupling goes to its
      // right side, added so that a cell beside two prescribed cells keeps both.
      FPEXPL(nb) += K * F;
      FPEXPL(L) = CC(L) * F;
    }
  }
}

}  // namespace

void SETOPBC2T(float /*DTSTEP*/, float HDTSTEP, float DTSTEPI) {
  // Model time of the new level (s), and the phase of each constituent,
  // reduced by its period in double precision.
  const double t = IDTDYN == 0 ? static_cast<double>(N) * DT + static_cast<double>(TUNIT) * TSTART
                               : TIMESEC;
  if (NTIDCON > 0) {
    if (!HARMCOS.allocated() || HARMCOS.ubound(1) < NTIDCON) {  // constituents known late
      HARMCOS.allocate(NTIDCON);
      HARMSIN.allocate(NTIDCON);
    }
    for (int m = 1; m <= NTIDCON; ++m) {
      const double per = TCPERIOD(m);
      const double phi = 2.0 * 3.14159265358979323846 * std::fmod(t, per) / per;
      HARMCOS(m) = static_cast<float>(std::cos(phi));
      HARMSIN(m) = static_cast<float>(std::sin(phi));
    }
  }
  const Side sides[] = {
      {Face::West, NELW, LELW, IELW, NPSOBW, NPSOBW2, RWELW, PCOSW, PSINW},
      {Face::East, NELE, LELE, IELE, NPSOBE, NPSOBE2, RWELE, PCOSE, PSINE},
      {Face::South, NELS, LELS, IELS, NPSOBS, NPSOBS2, RWELS, PCOSS, PSINS},
      {Face::North, NELN, LELN, IELN, NPSOBN, NPSOBN2, RWELN, PCOSN, PSINN},
  };
  for (const Side& sd : sides) boundary_side(sd, HDTSTEP, DTSTEPI);
}

}  // namespace tamo
