// SMSTEP: one step of the two-layer sediment diagenesis model.
//
// Below each water cell lie an aerobic layer 1 of negligible thickness and
// an anoxic layer 2 of depth H = SMHSED. Particulate organic matter G of
// class g settles in at J_g (g/m2/day), decays at k_g and is buried at W2,
// implicitly in time:
//   H (G' - G)/dt = J_g - k_g H G' - W2 G'.
// The dissolved products (ammonium, nitrate, sulfide or methane, phosphate,
// silica) obey two-by-two implicit balances of the two layers, coupled to
// the water by the surface mass-transfer coefficient s = SOD/O2; the
// sediment oxygen demand SOD is the root of the residual of the root
// search (diagenesis_sod.cpp). Fluxes are positive out of the bed.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/diagenesis.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/run_threads.hpp"
#include "state/waterquality.hpp"
#include "waterquality/diagenesis.hpp"

namespace tamo {

namespace {

// Water-column variables of the bottom water.
constexpr int kNH4 = 14, kNO3 = 15, kCOD = 18, kDO = 19;
// Least overlying oxygen the diagenesis uses (g/m3), whatever the water
// holds: stress, mixing, oxygen demand and the sorption switches all see it.
constexpr float kLeastO2 = 3.0f;

// Step 1: sediment temperature relaxing toward the overlying water, and the
// table entry, clamped with a report when it leaves the tables.
void temperature(bool gvc) {
  for (int L = 2; L <= LA; ++L) {
    const int iz = ISMZMAP(L);
    const int k = gvc ? KGVCP(L) : 1;
    SMT(L) = (SMTRA(iz) * TEM(L, k) + SMT(L)) * SMTRB(iz);
    int m = static_cast<int>(10.0f * SMT(L) + 51.0f);
    if (m < 1 || m > NWQTD) {
      const float days = static_cast<float>(sm::model_seconds() / 86400.0);
      io::OpenOptions append;
      append.position = io::FilePosition::Append;
      const int u = io::free_unit(2, 99);
      if (u != 0 && io::open(u, "ERROR.LOG", append) == io::IoStatus::Ok) {
        io::get(u).write_line(" ");
        io::get(u).write_line("ERROR!! INVALID SEDIMENT TEMPERATURE");
        io::fwrite(u, "(A,F10.5,3I4,2F10.4)",
                   {gvc ? "TIME, L, I, J, TEM(L,KGVCP(L)), SMT(L) = " : "TIME, L, I, J, TEM(L,1), SMT(L) = ", days,
                    L, IL(L), JL(L), TEM(L, k), SMT(L)});
        io::close(u);
      }
      io::list_write(6, {gvc ? "L, TEM(L,KGVCP(L)), SMT(L) = " : "L, TEM(L,1), SMT(L) = ", L, TEM(L, k), SMT(L)});
      m = std::clamp(m, 1, NWQTD);
    }
    ISMT(L) = m;
  }
}

// Steps 2 to 6: deposition by class, implicit decay of the particulate
// pools, diagenesis fluxes of classes 1 and 2, benthic stress, hysteresis
// and the mixing velocities.
void particulates_and_mixing(bool gvc) {
  for (int g = 1; g <= NSMG; ++g) {
    for (int L = 2; L <= LA; ++L) {
      const int iz = ISMZMAP(L);
      const float mask = PBMASK(L);
      DFC(L, g) = (DEPBC(L) * SMFCBC[g] + DEPBD(L) * SMFCBD[g] + DEPBG(L) * SMFCBG[g] + SMFCR(iz, g) * DEPRPC(L)) * mask;
      DFP(L, g) = ((DEPBC(L) * SMFPBC[g] + DEPBD(L) * SMFPBD[g] + DEPBG(L) * SMFPBG[g]) * ALGPCR(L) +
                   SMFPR(iz, g) * DEPRPP(L)) * mask;
      DFN(L, g) = (DEPBC(L) * SMFNBC[g] * ANCC + DEPBD(L) * SMFNBD[g] * ANCD + DEPBG(L) * SMFNBG[g] * ANCG +
                   SMFNR(iz, g) * DEPRPN(L)) * mask;
    }
  }
  for (int L = 2; L <= LA; ++L) {
    const float mask = PBMASK(L);
    DFN(L, 1) = (DFN(L, 1) + DEPLPN(L)) * mask;
    DFP(L, 1) = (DFP(L, 1) + DEPLPP(L)) * mask;
    DFC(L, 1) = (DFC(L, 1) + DEPLPC(L)) * mask;
  }
  for (int g = 1; g <= NSMG; ++g) {
    for (int L = 2; L <= LA; ++L) {
      const int iz = ISMZMAP(L), m = ISMT(L);
      const float mask = PBMASK(L), dth = SMDTOH(iz), w2 = SMW2DTH(iz) + 1.0E-18f;
      GPON(L, g) = mask * (GPON(L, g) + dth * DFN(L, g)) / (SMTDN(m, g) * DTWQ + w2);
      GPOP(L, g) = mask * (GPOP(L, g) + dth * DFP(L, g)) / (SMTDP(m, g) * DTWQ + w2);
      GPOC(L, g) = mask * (GPOC(L, g) + dth * DFC(L, g)) / (SMTDC(m, g) * DTWQ + w2);
    }
  }
  for (int L = 2; L <= LA; ++L) {
    const int iz = ISMZMAP(L), m = ISMT(L);
    const float mask = PBMASK(L), h = SMHSED(iz);
    DGFN(L) = mask * h * (SMTDN(m, 1) * GPON(L, 1) + SMTDN(m, 2) * GPON(L, 2));
    DGFP(L) = mask * h * (SMTDP(m, 1) * GPOP(L, 1) + SMTDP(m, 2) * GPOP(L, 2));
    DGFC(L) = mask * h * (SMTDC(m, 1) * GPOC(L, 1) + SMTDC(m, 2) * GPOC(L, 2));
    SMBST1(L) = mask * GBST(L);
    SMO2(L) = std::max(WQWC(L, gvc ? KGVCP(L) : 1, kDO), kLeastO2);
    if (SMO2(L) < SMKMDP)
      GBST(L) = mask * SMBSTF * (SMBST1(L) + (1.0f - SMO2(L) * SMKMDPI) * DTWQ);
    else
      GBST(L) = mask * SMBSTF * GBST(L);
  }
  if (ISMHYST == 1) {
    for (int L = 2; L <= LA; ++L) {
      if (PBMASK(L) <= 0.5f) continue;
      if (SMHYPD(L) == 0) {
        if (SMO2(L) < SMO2BS) {
          ++ISMHYCNT(L);
          if (ISMHYCNT(L) == ISMTDMBS) {
            SMHYPD(L) = 1;
            ISMHYCNT(L) = ISMTCMBS;
          }
        }
      } else {
        if (SMO2(L) >= SMO2BS) {
          --ISMHYCNT(L);
          if (ISMHYCNT(L) == 0) {
            SMHYPD(L) = 0;
            ISMHYCNT(L) = 0;
          }
        }
        GBST(L) = SMBST1(L);
      }
    }
  }
  for (int L = 2; L <= LA; ++L) {
    const int iz = ISMZMAP(L), m = ISMT(L);
    const float o2 = SMO2(L);
    SMW12(L) = SMDP(iz) * SMTDPM(m) * GPOC(L, 1) * o2 * (1.0f - SMKBST * GBST(L)) / (o2 + SMKMDP + 1.0E-18f) +
               SMDMINH(iz);
    SMKL12(L) = PBMASK(L) * (SMDD(iz) * SMTDD(m) + SMRBIBT * SMW12(L));
  }
}

// Layer-1 partition coefficient of a sorbing species: full sorption above
// the critical oxygen, reduced by the power O2/O2crit below it.
float layer1_partition(float p, float o2, float o2crit) {
  return o2 >= o2crit ? p : std::pow(p, o2 / (o2crit + 1.0E-18f));
}

// Steps 7 to 9 for one cell: oxygen demand with ammonium, nitrate and
// sulfide or methane, then phosphate and silica. False with the matrix in
// `bad` when a two-by-two system is singular.
bool dissolved_cell(int L, int k, sm::Singular& bad) {
  const int iz = ISMZMAP(L), m = ISMT(L);
  const float kl12 = SMKL12(L), w12 = SMW12(L), w2 = SMW2(iz), w2phdt = SMW2PHDT(iz), hodt = SMHODT(iz);
  sm::SodCell c;
  c.O2 = SMO2(L);
  c.NH4w = WQWC(L, k, kNH4);
  c.NO3w = WQWC(L, k, kNO3);
  c.SAL = SAL(L, k);
  c.XNH4 = SMTNH4(m) * SMKNH4(iz) * c.O2 / ((c.O2 + 1.0E-12f + KMNH4O2) * (G1NH4(L) + KMNH4));
  c.a21N = SMFD1NH4 * kl12 + w2 + SMFP1NH4 * w12;
  c.a12N = SMFD2NH4 * kl12 + SMFP2NH4 * w12;
  c.a22N = c.a12N + w2phdt;
  c.b2N = hodt * G2NH4(L) + DGFN(L);
  c.X1NO3 = SMK1NO3(iz) * SMTNO3(m);
  c.k2NO3 = SMK2NO3(iz) * SMTNO3(m);
  c.c21 = kl12 + w2;
  c.c12 = kl12;
  c.c22 = kl12 + w2phdt + c.k2NO3;
  c.b2NO3 = hodt * G2NO3(L);
  c.JC = DGFC(L) * SMO2C;
  // A fresh-water cell solves no sulfide balance and keeps its own sulfide.
  c.G1H2S = G1H2S(L);
  c.G2H2S = G2H2S(L);
  if (c.SAL <= SMSALCR) {
    c.CSAT = SMCSCH4(m) * kl12 * (HP(L) + 10.0f + SMHSED(iz));
    c.K1CH4 = SMK1CH4(m);
  } else {
    c.X1H2S = SMK1H2S(m) * c.O2;
    c.a21S = SMFD1H2S * kl12 + SMFP1H2S * w12 + w2;
    c.a12S = SMFD2H2S * kl12 + SMFP2H2S * w12;
    c.a22S = w2phdt + c.a12S;
    c.b1S = 0.0f;
    c.b2S = hodt * G2H2S(L);
  }
  int flag = 0;
  const float sod = sm::zbrent_search(c, flag);
  if (c.singular) {
    bad = c.bad;
    return false;
  }
  ZBFLAG(L) = flag;
  ZBSOD(L) = sod;
  const float s = c.s;
  JAQH2S(L) = c.JAQS + c.JAQM;
  FNO3(L) = s * (c.G1NO3 - c.NO3w);
  FNH4(L) = s * (SMFD1NH4 * c.G1NH4 - c.NH4w);
  BFCOD(L) = JAQH2S(L) - s * WQWC(L, k, kCOD);
  SMSS(L) = s;
  BFO2(L) = -SMSODF(iz) * sod;
  G1NH4(L) = c.G1NH4;
  G2NH4(L) = c.G2NH4;
  G1NO3(L) = c.G1NO3;
  G2NO3(L) = c.G2NO3;
  G1H2S(L) = c.G1H2S;
  G2H2S(L) = c.G2H2S;
  CSOD(L) = -c.CSOD;
  NSOD(L) = -c.NSOD;
  JNIT(L) = c.JNIT;
  JDEN(L) = c.JDEN;
  JGCH4(L) = c.JGCH4;

  // Phosphate.
  {
    const float fd1 = 1.0f / (1.0f + RM1 * layer1_partition(SMP2PO4 * SMDP1PO4(iz), c.O2, SMCO2PO4));
    const float a21 = kl12 * fd1 + w2 + (1.0f - fd1) * w12;
    const float a12 = SMFD2PO4 * kl12 + SMFP2PO4 * w12;
    const float po4w = PO4DWQ(L, k);
    float x1 = 0, x2 = 0;
    if (!sm::solve2(x1, x2, s * fd1 + a21, a12 + w2phdt, a21, a12, s * po4w, hodt * G2PO4(L) + DGFP(L), bad))
      return false;
    G1PO4(L) = x1;
    G2PO4(L) = x2;
    D1PO4(L) = fd1 * x1;
    FPO4D(L) = s * (fd1 * x1 - po4w);
  }

  // Silica: dissolution of the particulate pool toward saturation.
  if (IWQSI == 1) {
    const float h = SMHSED(iz), ks = SMKSIT(m);
    SMJSI(L) = (WQSICD * DEPBD(L) + SMJDSI + DEPSU(L)) * SMDTOH(iz);
    GPSI(L) = (SMJSI(L) + GPSI(L)) /
              (SMW2DTH(iz) + 1.0E-18f + DTWQ * ks * (SMSISAT - SMFD2SI * G2SI(L)) / (GPSI(L) + 1.0E-18f + SMKMPSI));
    const float fd1 = 1.0f / (1.0f + RM1 * layer1_partition(SMP2SI * SMDP1SI, c.O2, SMCO2SI));
    const float a21 = kl12 * fd1 + w2 + (1.0f - fd1) * w12;
    const float a12 = SMFP2SI * w12 + kl12 * SMFD2SI;
    const float r = ks * GPSI(L) * h / (GPSI(L) + 1.0E-18f + SMKMPSI);
    const float saw = SADWQ(L, k);
    float x1 = 0, x2 = 0;
    if (!sm::solve2(x1, x2, s * fd1 + a21, r * SMFD2SI + w2phdt + a12, a21, a12, s * saw,
                    hodt * G2SI(L) + SMSISAT * r, bad))
      return false;
    G1SI(L) = x1;
    G2SI(L) = x2;
    D1SI(L) = fd1 * x1;
    FSAD(L) = s * (fd1 * x1 - saw);
  }
  return true;
}

// Steps 7 to 9 over the cells off the open boundaries; cells are
// independent, so a large grid shares them among threads. The root-search
// log lines follow in cell order after the loop, so the files do not
// depend on the thread count.
void dissolved(bool gvc) {
  int bad_cell = 0;
  sm::Singular bad{};
#pragma omp parallel for schedule(static) if (wide_grid())
  for (int L = 2; L <= LA; ++L) {
    ZBFLAG(L) = 0;
    if (PBMASK(L) <= 0.5f) continue;
    sm::Singular b{};
    if (!dissolved_cell(L, gvc ? KGVCP(L) : 1, b)) {
#pragma omp critical(diagenesis_singular)
      if (bad_cell == 0 || L < bad_cell) {
        bad_cell = L;
        bad = b;
      }
    }
  }
  if (bad_cell != 0) sm::singular_stop(bad);

  bool logged = false;
  for (int L = 2; L <= LA && !logged; ++L) logged = ZBFLAG(L) != 0;
  if (!logged) return;
  io::OpenOptions append;
  append.position = io::FilePosition::Append;
  const int u = io::free_unit(2, 99);
  if (u == 0 || io::open(u, "ZBRENT.LOG", append) != io::IoStatus::Ok) return;
  for (int L = 2; L <= LA; ++L) {
    if (ZBFLAG(L) == 0) continue;
    io::fwrite(u, "(I8,3I5,E12.3,A36)",
               {ITNWQ, L, IL(L), JL(L), ZBSOD(L),
                ZBFLAG(L) == 1 ? " ROOT MUST BE BRACKETED FOR ZBRENT  " : " ZBRENT EXCEEDING MAXIMUM ITERATIONS"});
  }
  io::close(u);
}

// Step 10: sums of the benthic-flux binary file.
void accumulate() {
  for (int L = 2; L <= LA; ++L) {
    SDFLXSUM(L, 1) += BFO2(L);
    SDFLXSUM(L, 2) += FNH4(L);
    SDFLXSUM(L, 3) += FNO3(L);
    SDFLXSUM(L, 4) += FPO4D(L);
    SDFLXSUM(L, 5) += FSAD(L);
    SDFLXSUM(L, 6) += BFCOD(L);
    SDFLXSUM(L, 7) += SMT(L);
    SDFLXSUM(L, 8) += GBST(L);
  }
  ++NSUMSD;
  TSUMSD += sm::output_time();
}

void diagenesis_step(bool gvc) {
  temperature(gvc);
  particulates_and_mixing(gvc);
  dissolved(gvc);
  accumulate();
}

}  // namespace

void SMSTEP() { diagenesis_step(false); }
void SMSTEPGVC() { diagenesis_step(true); }

}  // namespace tamo
