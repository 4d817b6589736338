// WQSKE2 and WQSKE2B: the reference eutrophication kinetics of the water
// column over one kinetic step DTWQ (days), and the kinetics options 0, 1
// and 3 as variants of it (WQSKE0, WQSKE1, WQSKE3; see the end of the file). Three algal groups and
// macroalgae grow under light, nutrient, temperature and salinity limits,
// respire, are grazed and settle; organic carbon, phosphorus and nitrogen
// are hydrolysed and mineralised, ammonium is nitrified, nitrate
// denitrified, phosphate and silica sorb and settle; COD is oxidised,
// oxygen reaerates at the surface and takes up every oxygen demand; the
// sorbing metal settles and the fecal bacteria die off.
//
// The cells are walked in blocks (NDMWQ blocks of LDW cells, starts LDMWQ
// apart), each block layer by layer from the surface down, and within a
// layer each step over all cells of the block before the next. Every
// variable X advances by the trapezoidal rule on its start value X0 (the
// WQWCO entry):
//   A = h sum(k), h = DTWQ/2 (first-order rates, sinks negative)
//   X = b (X0 + A X0 + DTWQ Lambda + h S [+ h gain X0 above]) / (1 - A)
//       + (1 - b) X0,                 b = SCONC (0 at open-boundary cells)
//   WQWCO = X0 + X                    (start plus end: h WQWCO is DTWQ
//                                      times the step mean)
// so a later term that reads an advanced variable (or the layer above,
// which is always done first) sees the mean over the step. The order of
// the updates is part of the scheme.
//
// Reads TEM, SAL, HP, DZC, CELLAREA, SCONC, U, V, WINDSPD, SEDT, the
// water-quality parameters, zones, temperature tables, loads (NPSLWQ,
// WQWPSL, WQATML) and benthic fluxes; writes WQWC, WQWCO, CHLWQ, PO4DWQ,
// SADWQ, TAMPWQ, KETOT, the settling fluxes into the bed DEP.., ALGPCR, the
// limitation and oxygen-component sums DOCOMPSUM with TSUMCOMP and
// NSUMCOMP, the last rates WQPC.., WQSODA, WQREAK, the diurnal extremes and
// light sums with "DIURNDO.OUT" and "LIGHT.OUT", and "ERROR.LOG" records of
// water outside the temperature tables.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>
#include <vector>

#include "output/files.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/diagenesis.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/output.hpp"
#include "state/series.hpp"
#include "state/waterquality.hpp"
#include "state/wqoutput.hpp"
#include "state/wqstep.hpp"
#include "waterquality/wqcontrol.hpp"
#include "waterquality/wqkinetics.hpp"
#include "waterquality/wqout.hpp"
#include "waterquality/wqout_column.hpp"
#include "waterquality/wqtransport.hpp"

namespace tamo {

namespace wq {

int raw_temperature_index(float twq) {
  const float x = 4.0f * twq + 121.0f;
  if (!(x >= 0.5f)) return 0;
  if (!(x < static_cast<float>(NWQTD) + 0.5f)) return NWQTD + 1;
  return static_cast<int>(std::lround(x));
}

void invalid_temperature_record(int L, int K, float twq, TemperatureRecord form) {
  const bool with_tem = form == TemperatureRecord::WithTem;
  const float days = IDTDYN == 0 || with_tem ? (TUNIT * TSTART + DT * static_cast<float>(N)) / 86400.0f
                                             : static_cast<float>(TIMESEC / 86400.0);
  io::OpenOptions append;
  append.position = io::FilePosition::Append;
  const int u = io::free_unit(2, 99);
  if (u != 0 && io::open(u, "ERROR.LOG", append) == io::IoStatus::Ok) {
    io::get(u).write_line("");
    io::get(u).write_line("ERROR!! INVALID WATER TEMPERATURE, SUB WQSKE");
    if (with_tem)
      io::fwrite(u, "(A,F10.5,4I4,2F10.4)",
                 {"TIME, L, I, J, K, TWQ(L),TEM(L,K) = ", days, L, IL(L), JL(L), K, twq, TEM(L, K)});
    else
      io::fwrite(u, "(A,F10.5,4I4,F10.4)", {"TIME, L, I, J, K, TWQ(L) = ", days, L, IL(L), JL(L), K, twq});
    io::close(u);
  }
  io::fwrite(6, "(A,3I5,E13.4)", {" I,J,K,TEM = ", IL(L), JL(L), K, twq});
}

}  // namespace wq

namespace {

// Slots of the limitation and oxygen-component sums, in the order of the
// component file.
enum Slot : int {
  kNLC = 1, kNLD, kNLG, kNLM, kPLC, kPLD, kPLG, kPLM, kLLC, kLLD, kLLG, kLLM,
  kTLC, kTLD, kTLG, kTLM, kVLM, kDLM,
  kDoSat, kDoSources, kDoBed, kDoReaeration, kDoDoc, kDoNitrification, kDoCod,
  kDoPhotoChl, kDoRespChl, kDoPhotoMac, kDoRespMac, kDoDeficit, kDoTransport, kDoAll, kThickness,
  kSlots = kThickness
};

// State slots of WQWC and WQWCO.
enum Var : int {
  vBC = 1, vBD, vBG, vRPOC, vLPOC, vDOC, vRPOP, vLPOP, vDOP, vPO4T, vRPON, vLPON, vDON, vNH4, vNO3,
  vSU, vSA, vCOD, vDO, vTAM, vFCB, vMALG
};

// Per-cell work values of the layer in progress, one value per cell of the
// block.
enum Field : int {
  fTWQ, fSAL, fRDZ, fRVOL,
  fSETC, fSETD, fSETG, fSETCA, fSETDA, fSETGA, fSETRP, fSETLP, fSETRPA, fSETLPA, fSETTAM, fSETTAMA,
  fSRPO4, fSRPO4A, fSRSA, fSRSAA,
  fBMC, fPRC, fBMD, fPRD, fBMG, fPRG, fBMM, fPRM, fPC, fPD, fPG, fPM,
  fXNUTC, fXNUTD, fXNUTG, fXNUTM, fXLC, fXLD, fXLG,
  fKESS, fKESUR, fF0, fEBOT, fETOP,
  fHYRPOC, fHYLPOC, fKDOCR, fRSDOC, fDNDOC, fHYRPOP, fHYLPOP, fMNDOP, fHYRPON, fHYLPON, fMNDON,
  fPCALG, fNITRK, fPRNC, fPRND, fPRNG, fPRNM,
  fDOSAT, fCODK, fREAK, fSATSRC, fTAMQ,
  kFields
};

// Work arrays sized once for the longest block; never shrunk.
struct Work {
  int cap = 0;
  std::vector<float> v;
  std::vector<int> iz, iza, it;
  std::vector<unsigned char> bad;
  void size(int n) {
    if (n <= cap) return;
    cap = n;
    v.assign(static_cast<std::size_t>(kFields) * static_cast<std::size_t>(n), 0.0f);
    iz.assign(static_cast<std::size_t>(n), 1);
    iza.assign(static_cast<std::size_t>(n), 1);
    it.assign(static_cast<std::size_t>(n), 1);
    bad.assign(static_cast<std::size_t>(n), 0);
  }
  float* operator[](Field f) { return v.data() + static_cast<std::size_t>(f) * static_cast<std::size_t>(cap); }
};

Work g_work;

// Sweeps i = 0..n-1; threaded with a static schedule on large blocks. Each
// cell writes only its own values, so any thread count gives the serial
// answer.
template <class F>
void sweep(int n, F&& f) {
#pragma omp parallel for schedule(static) if (n > NPARCELLS)
  for (int i = 0; i < n; ++i) f(i);
}

// Chlorophyll part of the light extinction (1/m) at chlorophyll chl (mg/m3):
// linear, or the power curve for a negative coefficient.
inline float chl_extinction(float chl) {
  return KECHL >= 0.0f ? KECHL * chl : 0.054f * std::pow(chl, 0.6667f) + 0.0088f * chl;
}

// Total cohesive suspended sediment (g/m3) of the transport step.
inline float tss(int L, int K) { return TRANSW(6) > 0 && SEDT.allocated() ? SEDT(L, K) : 0.0f; }

// Ammonium preference of nitrogen uptake with half-saturation khn; 0 when
// no inorganic nitrogen is present.
inline float ammonium_preference(float nh4, float no3, float khn) {
  const float din = nh4 + no3;
  if (din == 0.0f) return 0.0f;
  const float kp = khn + 1.0E-18f;
  return nh4 / (kp + no3) * (no3 / (kp + nh4) + khn / (din + 1.0E-18f));
}

// What the updates and rates of one call share.
struct Call {
  float h = 0, dt = 0;
  float iavg = 0;     // weighted daily light (Ly/day)
  bool dark = false;  // no growth in the call
  bool macro = false, si = false, fcb = false, ps = false, atm = false;
  int srp = 0;
  float wsed = 0;     // settling velocity of the sorbing sediment, as read
  bool divide = false;  // updates divide by 1 - A instead of multiplying by its reciprocal
  bool fused = false;   // the rate stage in the second arrangement
  // What tells the kinetics options apart, fixed for the call:
  bool reduced = false;    // option 0: DOC, NH4 and DO alone
  bool blocks = true;      // walk the cell blocks; else one pass over 2..LA
  bool held[wq::kStateSlots + 1] = {};  // variable kept at its transported value
  bool refractory_to_end = false;       // refractory hydrolysis to DO, PO4T, NH4
  bool bed_factor = false;  // bed oxygen flux times theta^(T - 20) of the bottom water
  float bed_theta = 1.0f;
  bool cell_light = false;  // each cell's own surface light and light history
  bool ice = false;         // reaeration through the open water fraction only
  bool gvc = false;         // generalized vertical layers: stretched layers, bottom terms in KGVCP
  wq::TemperatureRecord record = wq::TemperatureRecord::Reference;
};

// One layer K of one block of cells LF..LF+n-1.
class Layer {
 public:
  Layer(const Call& c, Work& w, int LF, int n, int K)
      : c_(c), w_(w), LF_(LF), n_(n), K_(K), top_(K == KC), bed_(K == 1), mac_(c.macro && (c.gvc || K == 1)) {}

  void run() {
    if (c_.reduced) {
      run_reduced();
      return;
    }
    sweep(n_, [&](int i) { geometry(i); });
    sweep(n_, [&](int i) { settling_loss(i); });
    if (!top_) sweep(n_, [&](int i) { settling_gain(i); });
    temperature_index();
    if (!c_.fused) {
      sweep(n_, [&](int i) { metabolism(i); });
      sweep(n_, [&](int i) { organic(i); });
      sweep(n_, [&](int i) { sorbed_phosphate(i); });
      if (c_.si) sweep(n_, [&](int i) { sorbed_silica(i); });
      sweep(n_, [&](int i) { nutrient_limits(i); });
      sweep(n_, [&](int i) { light(i); });
      if (mac_) sweep(n_, [&](int i) { macroalgae(i); });
      sweep(n_, [&](int i) { growth(i); });
      sweep(n_, [&](int i) { saturation(i); });
      sweep(n_, [&](int i) { demand_and_reaeration(i); });
      if (c_.srp == 1) sweep(n_, [&](int i) { metal_source(i); });
    } else {
      sweep(n_, [&](int i) { metabolism(i); });
      sweep(n_, [&](int i) { sorbed_phosphate(i); });
      sweep(n_, [&](int i) { saturation(i); });
      sweep(n_, [&](int i) {
        nutrient_limits(i);
        light(i);
        growth(i);
        organic(i);
        demand_and_reaeration(i);
      });
      if (mac_) sweep(n_, [&](int i) { macroalgae(i); });
      if (c_.si) sweep(n_, [&](int i) { sorbed_silica(i); });
      if (c_.srp == 1) sweep(n_, [&](int i) { metal_source(i); });
    }
    if (c_.ice && top_) sweep(n_, [&](int i) { ice_cover(i); });
    updates();
  }

  // Option 0: oxic decay of DOC, nitrification and the oxygen they take,
  // reaeration at the surface, loads and the bed oxygen flux.
  void run_reduced() {
    sweep(n_, [&](int i) { geometry(i); });
    temperature_index();
    sweep(n_, [&](int i) { reduced_rates(i); });
    sweep(n_, [&](int i) { saturation(i); });
    sweep(n_, [&](int i) { f(fREAK, i) = top_ ? reaeration(i) : 0.0f; });
    const float h = c_.h;
    auto own_load = [&](int i, int nw) {
      const int L = LF_ + i;
      return f(fRVOL, i) * (NPSLWQ(L, K_, nw) + point_load(L, nw));
    };
    sweep(n_, [&](int i) { advance(i, vDOC, -(h * f(fRSDOC, i)), own_load(i, vDOC), 0.0f, 0.0f); });
    sweep(n_, [&](int i) { advance(i, vNH4, -(h * f(fNITRK, i)), own_load(i, vNH4), 0.0f, 0.0f); });
    sweep(n_, [&](int i) {
      const int L = LF_ + i;
      float lam = own_load(i, vDO);
      const float reak = f(fREAK, i);
      if (top_) lam += reak * f(fDOSAT, i);
      const float uptake = bed(i) ? c_.dt * f(fRDZ, i) * BFO2(L) : 0.0f;
      if (bed(i)) lam += f(fRDZ, i) * BFO2(L);
      add(L, kThickness, HP(L) * DZC(K_));
      const float x = x0(L, vDO);
      const float s = -WQO2C * f(fRSDOC, i) * x0(L, vDOC) - WQO2NIT * f(fNITRK, i) * x0(L, vNH4) - reak * x;
      float rhs = x + c_.dt * lam + h * s;
      const float share = bed_share(L, x, rhs, -(h * reak), uptake);
      if (share < 1.0f) rhs -= (1.0f - share) * uptake;
      finish(L, vDO, x, rhs, -(h * reak), true);
    });
  }

  // Decay of DOC with the base rate of zone 1 in every cell, and
  // nitrification, of option 0.
  void reduced_rates(int i) {
    const int L = LF_ + i, m = tix(i);
    const float algt = x0(L, vBC) + x0(L, vBD) + x0(L, vBG);
    const float dop = std::max(x0(L, vDO), 0.0f), nh4 = std::max(x0(L, vNH4), 0.0f);
    float kdc = KDC(1) + KDCALG * algt;
    if (mac(i)) kdc += KDCALGM(zone(i)) * x0(L, vMALG);
    f(fRSDOC, i) = kdc * TTMINL(m) * dop / (KHORDO + 1.0E-18f + dop);
    f(fNITRK, i) = TTNITR(m) * dop / ((nh4 + KHNITN) * (dop + KHNITDO) + 1.0E-18f);
  }

  // Ice takes the reaeration of the covered part of the surface; the
  // saturation source is formed before the rate is reduced.
  void ice_cover(int i) {
    const float open = 1.0f - ICECOVF(LF_ + i);
    f(fSATSRC, i) = f(fREAK, i) * f(fDOSAT, i) * open;
    f(fREAK, i) *= open;
  }

 private:
  float& f(Field q, int i) { return w_[q][i]; }
  // Whether this layer is the bed layer of cell i, which takes the bed
  // fluxes and, when modelled, holds the macroalgae: layer 1, or the
  // cell's bottom active layer on generalized layers.
  bool bed(int i) const { return c_.gvc ? K_ == KGVCP(LF_ + i) : bed_; }
  bool mac(int i) const { return c_.gvc ? mac_ && K_ == KGVCP(LF_ + i) : mac_; }
  int zone(int i) const { return w_.iz[static_cast<std::size_t>(i)]; }
  int tix(int i) const { return w_.it[static_cast<std::size_t>(i)]; }
  float x0(int L, Var v) const { return WQWCO(L, K_, v); }
  void add(int L, Slot s, float x) { DOCOMPSUM(L, K_, s) += x; }

  // Temperature, zone, reciprocal thickness and volume, salinity.
  void geometry(int i) {
    const int L = LF_ + i;
    f(fTWQ, i) = TEM(L, K_);
    w_.iz[static_cast<std::size_t>(i)] = IWQZMAP(L, K_);
    // The drivers keep water depths positive.
    assert(HP(L) > 0.0f);
    const float r = c_.gvc ? 1.0f / (GVCSCL(L) * DZC(K_) * HP(L)) : 1.0f / (HP(L) * DZC(K_));
    f(fRDZ, i) = r;
    f(fRVOL, i) = r / CELLAREA(L);
    f(fSAL, i) = std::max(SAL(L, K_), 0.0f);
  }

  // Settling rates with the velocities of zone z and the thickness of this
  // layer: out of the layer (its own zone), or into it from the layer above
  // (the zone above).
  void settling(int i, int z, Field c, Field d, Field g, Field rp, Field lp, Field tam) {
    const float r = f(fRDZ, i);
    f(c, i) = WSC(z) * r;
    f(d, i) = WSD(z) * r;
    f(g, i) = WSG(z) * r;
    f(rp, i) = WSRP(z) * r;
    f(lp, i) = WSLP(z) * r;
    if (c_.srp == 1) f(tam, i) = WSS(z) * r;
  }
  void settling_loss(int i) { settling(i, zone(i), fSETC, fSETD, fSETG, fSETRP, fSETLP, fSETTAM); }
  void settling_gain(int i) {
    const int za = IWQZMAP(LF_ + i, K_ + 1);
    w_.iza[static_cast<std::size_t>(i)] = za;
    settling(i, za, fSETCA, fSETDA, fSETGA, fSETRPA, fSETLPA, fSETTAMA);
  }

  // Table index of every cell; water outside the tables is flagged in the
  // sweep, reported afterwards in cell order, and clamped.
  void temperature_index() {
    sweep(n_, [&](int i) {
      int m = wq::raw_temperature_index(f(fTWQ, i));
      const bool out = m < 1 || m > NWQTD;
      w_.bad[static_cast<std::size_t>(i)] = out ? 1 : 0;
      w_.it[static_cast<std::size_t>(i)] = std::clamp(m, 1, std::max(NWQTD, 1));
    });
    for (int i = 0; i < n_; ++i)
      if (w_.bad[static_cast<std::size_t>(i)]) wq::invalid_temperature_record(LF_ + i, K_, f(fTWQ, i), c_.record);
  }

  // Temperature factors of growth and the metabolism and predation rates.
  void metabolism(int i) {
    const int L = LF_ + i, z = zone(i), m = tix(i);
    add(L, kTLC, TTGROWC(m));
    add(L, kTLD, TTGROWD(m));
    add(L, kTLG, TTGROWG(m));
    f(fBMC, i) = BMRC(z) * TTMETC(m);
    f(fPRC, i) = PRRC(z) * TTMETC(m);
    f(fBMD, i) = BMRD(z) * TTMETD(m) * TTDIAX(m);
    f(fPRD, i) = PRRD(z) * TTMETD(m) * TTDIAX(m);
    f(fBMG, i) = BMRG(z) * TTMETG(m);
    f(fPRG, i) = PRRG(z) * TTMETG(m);
    if (mac(i)) {
      f(fBMM, i) = BMRM(z) * TTMETM(m);
      f(fPRM, i) = PRRM(z) * TTMETM(m);
    }
  }

  // Nitrogen, phosphorus and silica limitation of growth.
  void nutrient_limits(int i) {
    const int L = LF_ + i;
    const float n = std::max(x0(L, vNH4), 0.0f) + std::max(x0(L, vNO3), 0.0f);
    const float p = std::max(PO4DWQ(L, K_), 0.0f);
    const float xnc = n / (KHNC + 1.0E-18f + n), xnd = n / (KHND + 1.0E-18f + n), xng = n / (KHNG + 1.0E-18f + n);
    const float xpc = p / (KHPC + 1.0E-18f + p), xpd = p / (KHPD + 1.0E-18f + p), xpg = p / (KHPG + 1.0E-18f + p);
    add(L, kNLC, xnc);
    add(L, kNLD, xnd);
    add(L, kNLG, xng);
    add(L, kPLC, xpc);
    add(L, kPLD, xpd);
    add(L, kPLG, xpg);
    if (mac(i)) {
      const float xnm = n / (n + KHNM + 1.0E-18f), xpm = p / (p + KHPM + 1.0E-18f);
      add(L, kNLM, xnm);
      add(L, kPLM, xpm);
      f(fXNUTM, i) = std::min(xnm, xpm);
    }
    f(fXNUTC, i) = std::min(xnc, xpc);
    f(fXNUTG, i) = std::min(xng, xpg);
    if (c_.si) {
      const float s = std::max(SADWQ(L, K_), 0.0f);
      const float xsd = s / (KHS + 1.0E-18f + s);
      f(fXNUTD, i) = std::min(xnd, std::min(xpd, xsd));
    } else {
      f(fXNUTD, i) = std::min(xnd, xpd);
    }
  }

  // Light extinction, optimum light and the light limitation integrated
  // over the layer and the light part of the day; the light at the top of
  // the next layer down.
  void light(int i) {
    const int L = LF_ + i, z = zone(i);
    const float kess = KEBASE(z) + KETSS * tss(L, K_) + chl_extinction(CHLWQ(L, K_));
    KETOT(L, K_) = kess;
    const float kesur = top_ ? kess : KEBASE(z) + KETSS * tss(L, KC) + chl_extinction(CHLWQ(L, KC));
    f(fKESS, i) = kess;
    f(fKESUR, i) = kesur;
    const float iavg = daily_light(L);
    const float ioptc = std::max(iavg * std::exp(-DOPTC * kesur), WQIOMIN);
    const float ioptd = std::max(iavg * std::exp(-DOPTD * kesur), WQIOMIN);
    const float ioptg = std::max(iavg * std::exp(-DOPTG * kesur), WQIOMIN);
    const float r = f(fRDZ, i), dz = 1.0f / r;
    // The light at the top of the layer, already attenuated down to it, is
    // attenuated once more over the depth of the layer's top ZT (as for
    // equal layers) inside the integral: both apply, as calibrated inputs
    // expect.
    const float zt = ZTOPFR(K_) * HP(L);
    const float f0 = 2.718f * WQDAYFR * r / kess;
    const float ebot = std::exp(-kess * (zt + dz));
    const float etop = std::exp(-kess * zt);
    f(fF0, i) = f0;
    f(fEBOT, i) = ebot;
    f(fETOP, i) = etop;
    const float itop = WQITOP_(L);
    const float day = WQDAYFR + 1.0E-18f;
    const float ac = itop / (day * (ioptc + 1.0E-18f));
    const float ad = itop / (day * (ioptd + 1.0E-18f));
    const float ag = itop / (day * (ioptg + 1.0E-18f));
    const float shade = PSHADE(L);
    const float xlc = shade * f0 * (std::exp(-ac * ebot) - std::exp(-ac * etop));
    const float xld = shade * f0 * (std::exp(-ad * ebot) - std::exp(-ad * etop));
    const float xlg = shade * f0 * (std::exp(-ag * ebot) - std::exp(-ag * etop));
    f(fXLC, i) = xlc;
    f(fXLD, i) = xld;
    f(fXLG, i) = xlg;
    add(L, kLLC, xlc);
    add(L, kLLD, xld);
    add(L, kLLG, xlg);
    WQITOP_(L) = itop * std::exp(-kess * dz);
  }

  // Macroalgae of the bed layer: light reaching the bed, velocity and
  // density limits, growth.
  void macroalgae(int i) {
    if (!mac(i)) return;
    const int L = LF_ + i, z = zone(i), m = tix(i);
    const float ioptm = std::max(daily_light(L) * std::exp(-DOPTM(z) * f(fKESUR, i)), WQIOMIN);
    const float am = WQITOP_(L) / ((WQDAYFR + 1.0E-18f) * (ioptm + 1.0E-18f));
    const float xlm = PSHADE(L) * f(fF0, i) * (std::exp(-am * f(fEBOT, i)) - std::exp(-am * f(fETOP, i)));
    // The larger of the two signed face velocities of each direction, as
    // calibrated inputs expect (not the larger magnitude).
    const float um0 = std::max(U(L, K_), U(L + 1, K_)), vm0 = std::max(V(L, K_), V(LNCELL(L), K_));
    const float um = std::sqrt(um0 * um0 + vm0 * vm0);
    float xvm = 1.0f;
    if (IWQVLIM == 1)
      xvm = um > KMVMIN(L) ? um / (KMV(L) + um) : KMVMIN(L) / (KMV(L) + KMVMIN(L));
    else if (IWQVLIM == 2)
      xvm = KMVD(L) + (KMVA(L) - KMVD(L)) / std::pow(1.0f + std::pow(um / KMVC(L), KMVB(L)), KMVE(L));
    const float xnutm = std::min(xvm, f(fXNUTM, i));
    f(fXNUTM, i) = xnutm;
    // Areal biomass of the bed layer (g C/m2).
    const float ma = c_.gvc ? DZC(K_) * x0(L, vMALG) * GVCSCL(L) * HP(L) : DZC(1) * x0(L, vMALG) * HP(L);
    const float xdm = KBP(L) / (KBP(L) + ma);
    f(fPM, i) = dark(L) ? 0.0f : PMM(z) * TTGROWM(m) * xlm * xnutm * xdm;
    add(L, kTLM, TTGROWM(m));
    add(L, kVLM, xvm);
    add(L, kDLM, xdm);
    add(L, kLLM, xlm);
  }

  // Growth of the three phytoplankton groups.
  void growth(int i) {
    const int z = zone(i), m = tix(i);
    if (dark(LF_ + i)) {
      f(fPC, i) = f(fPD, i) = f(fPG, i) = 0.0f;
      return;
    }
    float pc = PMC(z) * TTGROWC(m) * f(fXNUTC, i) * f(fXLC, i);
    if (IWQSTOX == 1) {
      const float s = f(fSAL, i);
      pc *= SALHALF / (SALHALF + s * s + 1.0E-12f);
    }
    f(fPC, i) = pc;
    f(fPD, i) = PMD(z) * TTGROWD(m) * f(fXNUTD, i) * f(fXLD, i);
    f(fPG, i) = PMG(z) * TTGROWG(m) * f(fXNUTG, i) * f(fXLG, i);
  }

  // Hydrolysis, mineralisation, respiration, denitrification, the algal
  // P:C ratio, nitrification and the ammonium preferences.
  void organic(int i) {
    const int L = LF_ + i, z = zone(i), m = tix(i);
    const float algt = x0(L, vBC) + x0(L, vBD) + x0(L, vBG);
    const float dop = std::max(x0(L, vDO), 0.0f), no3 = std::max(x0(L, vNO3), 0.0f);
    const float nh4 = std::max(x0(L, vNH4), 0.0f), din = nh4 + no3;
    const float po4d = std::max(PO4DWQ(L, K_), 0.0f);
    const float fh = TTHYDR(m), fm = TTMINL(m);
    f(fHYRPOC, i) = (KRC + KRCALG * algt) * fh;
    f(fHYLPOC, i) = (KLC + KLCALG * algt) * fh;
    float kdc = KDC(z) + KDCALG * algt;
    if (mac(i)) kdc += KDCALGM(z) * x0(L, vMALG);
    const float kdocr = kdc * fm / (KHORDO + 1.0E-18f + dop);
    f(fKDOCR, i) = kdocr;
    f(fRSDOC, i) = dop * kdocr;
    f(fDNDOC, i) = AANOX * no3 * kdocr / (no3 + KHDNN + 1.0E-18f);
    const float khp = (KHPC + KHPD + KHPG) / 3.0f;
    const float fp = khp / (khp + po4d + 1.0E-18f);
    f(fHYRPOP, i) = (KRP + KRPALG * fp * algt) * fh;
    f(fHYLPOP, i) = (KLP + KLPALG * fp * algt) * fh;
    f(fMNDOP, i) = (KDP + KDPALG * fp * algt) * fm;
    const float khn = (KHNC + KHND + KHNG) / 3.0f;
    const float fn = khn / (khn + 1.0E-18f + din);
    f(fHYRPON, i) = (KRN + KRNALG * fn * algt) * fh;
    f(fHYLPON, i) = (KLN + KLNALG * fn * algt) * fh;
    f(fMNDON, i) = (KDN + KDNALG * fn * algt) * fm;
    const float pcalg = 1.0f / (CPPRM1 + CPPRM2 * std::exp(-CPPRM3 * po4d));
    f(fPCALG, i) = pcalg;
    if (bed(i) && IWQBEN == 1 && ALGPCR.allocated()) ALGPCR(L) = pcalg;
    f(fNITRK, i) = TTNITR(m) * dop / ((dop + KHNITDO) * (nh4 + KHNITN) + 1.0E-18f);
    f(fPRNC, i) = ammonium_preference(nh4, no3, KHNC);
    f(fPRND, i) = ammonium_preference(nh4, no3, KHND);
    f(fPRNG, i) = ammonium_preference(nh4, no3, KHNG);
    if (mac(i)) f(fPRNM, i) = ammonium_preference(nh4, no3, KHNM);
  }

  // Settling of the sorbed part of a dissolved substance with partition
  // coefficient kp: on the particulate metal, or on suspended sediment.
  void sorbed(int i, float kp, Field loss, Field gain) {
    const int L = LF_ + i;
    auto q = [kp](float s) { return kp * s / (1.0f + kp * s); };
    if (c_.srp == 1) {
      f(loss, i) = f(fSETTAM, i) * q(TAMPWQ(L, K_));
      if (!top_) f(gain, i) = f(fSETTAMA, i) * q(TAMPWQ(L, K_ + 1));
    } else if (c_.srp == 2) {
      const float ws = c_.wsed * f(fRDZ, i);
      f(loss, i) = ws * q(tss(L, K_));
      if (!top_) f(gain, i) = ws * q(tss(L, K_ + 1));
    } else {
      f(loss, i) = 0.0f;
      f(gain, i) = 0.0f;
    }
  }
  void sorbed_phosphate(int i) { sorbed(i, KPO4P, fSRPO4, fSRPO4A); }
  void sorbed_silica(int i) { sorbed(i, KSAP, fSRSA, fSRSAA); }

  // Oxygen saturation and its budget sum.
  void saturation(int i) {
    const int L = LF_ + i;
    const float ds = dosat(TEM(L, K_), f(fSAL, i));
    f(fDOSAT, i) = ds;
    add(L, kDoSat, ds * c_.dt / f(fRDZ, i));
  }

  // COD oxidation everywhere; reaeration in the surface layer.
  void demand_and_reaeration(int i) {
    const int L = LF_ + i, z = zone(i), m = tix(i);
    const float dop = std::max(x0(L, vDO), 0.0f);
    f(fCODK, i) = TTCODX(m, z) * dop / (KHCOD(z) + 1.0E-18f + dop);
    f(fREAK, i) = top_ ? reaeration(i) : 0.0f;
  }

  // Reaeration rate of the surface layer (1/day) by the zone's option: a
  // constant, a velocity and depth law, each with the wind term but the
  // first; option 5 is 3.7 times the surface speed.
  float reaeration(int i) {
    const int L = LF_ + i, z = zone(i), m = tix(i);
    const float hp = HP(L);
    const int opt = IWQKA(z);
    float kv = WQKRO(z);
    if (opt == 2) {
      const float um = 0.5f * (U(L, KC) + U(L + 1, KC)), vm = 0.5f * (V(L, KC) + V(LNCELL(L), KC));
      kv = WQKRO(z) * std::sqrt(std::sqrt(um * um + vm * vm) / hp);
    } else if (opt >= 3 && opt <= 5) {
      // The larger signed face velocity of each direction, as calibrated
      // inputs expect (not the larger magnitude).
      const float ux = std::max(U(L, KC), U(L + 1, KC)), vx = std::max(V(L, KC), V(LNCELL(L), KC));
      const float speed = std::sqrt(ux * ux + vx * vx);
      if (opt == 5) {
        kv = 3.7f * speed;
      } else {
        const float sp = std::pow(speed, 0.67f);
        kv = opt == 3 ? WQKRO(z) * sp / std::pow(hp, 1.85f)
                      : WQKRO(z) * sp / std::pow(3.0f * hp * (1.0f - hp / (hp + 0.1524f)), 1.85f);
      }
    }
    const float wind = opt >= 1 && opt <= 5 ? wq::wind_term(WINDSPD.allocated() ? WINDSPD(L) : 0.0f) : 0.0f;
    return REAC(z) * (kv + wind) * f(fRDZ, i) * WQTDKR(m, z);
  }

  // Weighted daily light (Ly/day) that sets the optimum light, and
  // whether the call is dark, for cell L: the domain's, or the cell's own
  // under per-cell light.
  float daily_light(int L) const {
    return c_.cell_light ? WQRADW0 * WQIOL(L) + WQRADW1 * WQIOL1(L) + WQRADW2 * WQIOL2(L) : c_.iavg;
  }
  bool dark(int L) const { return c_.cell_light ? WQIOL(L) <= 0.001f : c_.dark; }

  // Explicit metal source: loads, the dissolved part returned, release
  // from the bed, and the dissolved part of the settling from above taken
  // out of the gain again.
  void metal_source(int i) {
    const int L = LF_ + i;
    const float v = f(fRVOL, i);
    float q = v * (NPSLWQ(L, K_, vTAM) + point_load(L, vTAM)) + f(fSETTAM, i) * (x0(L, vTAM) - TAMPWQ(L, K_));
    if (top_ && c_.atm) q += v * WQATML(L, KC, vTAM);
    if (bed(i)) q += TTTAMR(tix(i)) * f(fRDZ, i) / (std::max(x0(L, vDO), 0.0f) + WQTAMDOH + 1.0E-18f);
    if (!top_) {
      const float start_above = WQWCO(L, K_ + 1, vTAM) - WQWC(L, K_ + 1, vTAM);
      q -= f(fSETTAMA, i) * (start_above - TAMPWQ(L, K_ + 1));
    }
    f(fTAMQ, i) = q;
  }

  float point_load(int L, int nw) const { return c_.ps ? WQWPSL(L, K_, nw) : 0.0f; }

  // External load of a variable (per day): sources in the layer, rain on
  // the surface layer.
  float load(int i, int nw) {
    const int L = LF_ + i;
    float lam = f(fRVOL, i) * (NPSLWQ(L, K_, nw) + point_load(L, nw));
    if (top_ && c_.atm) lam += f(fRVOL, i) * WQATML(L, KC, nw);
    return lam;
  }

  // The trapezoidal update of variable nw at cell i: a = h sum(k), lam the
  // external load, s the other sources, gain the settling gain rate from
  // the layer above (0 for none). Returns the new value; WQWCO becomes
  // start plus new.
  float advance(int i, int nw, float a, float lam, float s, float gain) {
    const int L = LF_ + i;
    const float x = WQWCO(L, K_, nw);
    float rhs = x + a * x + c_.dt * lam + c_.h * s;
    if (!top_ && gain != 0.0f) rhs += c_.h * gain * WQWCO(L, K_ + 1, nw);
    return finish(L, nw, x, rhs, a, false);
  }

  // The share of the bed's oxygen uptake (its part `uptake` < 0 of the
  // right side rhs of the oxygen update, dt r BFO2) that the bottom layer
  // can give in the step. The diagenesis sees at least 3 g/m3 above the
  // bed whatever the water holds, so its demand may exceed the layer's
  // oxygen: then the bed takes what leaves the layer empty, or nothing
  // when the other processes empty it already, and no oxygen is made to
  // meet the shortfall.
  static float bed_share(int L, float x, float rhs, float a, float uptake) {
    if (!(uptake < 0.0f)) return 1.0f;
    const float b = SCONC(L);
    const float kimp = 1.0f / (1.0f - a);
    const float bed = b * uptake * kimp;  // the bed's part of the new value
    if (!(bed < 0.0f)) return 1.0f;
    const float xn = b * rhs * kimp + (1.0f - b) * x;
    if (xn >= 0.0f) return 1.0f;
    return std::clamp((bed - xn) / bed, 0.0f, 1.0f);
  }

  float finish(int L, int nw, float x, float rhs, float a, bool clip) {
    const float b = SCONC(L);
    const float kimp = 1.0f / (1.0f - a);
    float xn = c_.divide ? b * rhs / (1.0f - a) + (1.0f - b) * x : b * rhs * kimp + (1.0f - b) * x;
    if (clip) xn = std::max(xn, 0.0f);
    WQWC(L, K_, nw) = xn;
    WQWCO(L, K_, nw) = x + xn;
    return xn;
  }

  // Whether variable nw is advanced by its update; a held variable keeps
  // its transported value instead, its WQWCO entry the start-plus-end sum
  // of that constant value, which the later coupling terms read.
  bool integrate(int nw) {
    if (!c_.held[nw]) return true;
    sweep(n_, [&](int i) {
      const int L = LF_ + i;
      const float x = WQWCO(L, K_, nw);
      WQWC(L, K_, nw) = x;
      WQWCO(L, K_, nw) = 2.0f * x;
    });
    return false;
  }

  // The state updates of the layer, in their order.
  void updates() {
    const float h = c_.h;
    if (mac_)
      sweep(n_, [&](int i) {
        if (!mac(i)) return;
        const int L = LF_ + i;
        const float x = x0(L, vMALG), mask = MALGCELL(L);
        const float a = (f(fPM, i) - f(fBMM, i) - f(fPRM, i) - f(fRDZ, i) * WSM) * h;
        const float xn = mask * std::max(mask * (x + a * x) / (1.0f - a), MALGMIN);
        WQWC(L, K_, vMALG) = xn;
        WQWCO(L, K_, vMALG) = x + xn;
      });
    struct Alga {
      Var v;
      Field p, bm, pr, set, seta;
    };
    for (const Alga& g : {Alga{vBC, fPC, fBMC, fPRC, fSETC, fSETCA}, Alga{vBD, fPD, fBMD, fPRD, fSETD, fSETDA},
                          Alga{vBG, fPG, fBMG, fPRG, fSETG, fSETGA}})
      if (integrate(g.v)) sweep(n_, [&](int i) {
        const float a = (f(g.p, i) - f(g.bm, i) - f(g.pr, i) - f(g.set, i)) * h;
        advance(i, g.v, a, load(i, g.v), 0.0f, top_ ? 0.0f : f(g.seta, i));
      });

    // Predation and metabolism shares of the algae (start-plus-end sums).
    auto algae = [&](int L, float kc, float kd, float kg) {
      return kc * x0(L, vBC) + kd * x0(L, vBD) + kg * x0(L, vBG);
    };
    auto gain = [&](int i, Field q) { return top_ ? 0.0f : f(q, i); };

    // Carbon.
    if (integrate(vRPOC)) sweep(n_, [&](int i) {
      const int L = LF_ + i;
      float s = FCRP * algae(L, f(fPRC, i), f(fPRD, i), f(fPRG, i));
      if (mac(i)) s += FCM1 * f(fPRM, i) * x0(L, vMALG);
      advance(i, vRPOC, -(f(fHYRPOC, i) + f(fSETRP, i)) * h, load(i, vRPOC), s, gain(i, fSETRPA));
    });
    if (integrate(vLPOC)) sweep(n_, [&](int i) {
      const int L = LF_ + i;
      float s = FCLP * algae(L, f(fPRC, i), f(fPRD, i), f(fPRG, i));
      if (mac(i)) s += FCM2 * f(fPRM, i) * x0(L, vMALG);
      advance(i, vLPOC, -(f(fHYLPOC, i) + f(fSETLP, i)) * h, load(i, vLPOC), s, gain(i, fSETLPA));
    });
    if (integrate(vDOC)) sweep(n_, [&](int i) {
      const int L = LF_ + i, z = zone(i);
      const float dop = std::max(x0(L, vDO), 0.0f);
      auto share = [&](float bm, float fcd, float khr, float pr) {
        return bm * (fcd + (1.0f - fcd) * khr / (khr + 1.0E-18f + dop)) + FCDP * pr;
      };
      float s = share(f(fBMC, i), FCDC, KHRC, f(fPRC, i)) * x0(L, vBC) +
                share(f(fBMD, i), FCDD, KHRD, f(fPRD, i)) * x0(L, vBD) +
                share(f(fBMG, i), FCDG, KHRG, f(fPRG, i)) * x0(L, vBG);
      if (mac(i))
        s += (f(fBMM, i) * (FCM4 + (1.0f - FCM4) * KHRM(z) / (KHRM(z) + 1.0E-18f + dop)) + FCM3 * f(fPRM, i)) *
             x0(L, vMALG);
      if (c_.refractory_to_end)
        s += f(fHYLPOC, i) * x0(L, vLPOC);
      else
        s += f(fHYRPOC, i) * x0(L, vRPOC) + f(fHYLPOC, i) * x0(L, vLPOC);
      advance(i, vDOC, -(f(fRSDOC, i) + f(fDNDOC, i)) * h, load(i, vDOC), s, 0.0f);
    });

    // Phosphorus: shares of metabolism fm and predation fp per group; the
    // macroalgal shares take the algal P:C ratio times MPCF.
    auto p_source = [&](int i, float fmc, float fmd, float fmg, float fpp, float mm, float mp, bool uptake) {
      const int L = LF_ + i;
      float s = (fmc * f(fBMC, i) + fpp * f(fPRC, i) - (uptake ? f(fPC, i) : 0.0f)) * x0(L, vBC) +
                (fmd * f(fBMD, i) + fpp * f(fPRD, i) - (uptake ? f(fPD, i) : 0.0f)) * x0(L, vBD) +
                (fmg * f(fBMG, i) + fpp * f(fPRG, i) - (uptake ? f(fPG, i) : 0.0f)) * x0(L, vBG);
      if (mac(i)) s += (mm * f(fBMM, i) + mp * f(fPRM, i) - (uptake ? f(fPM, i) : 0.0f)) * FPM7 * x0(L, vMALG);
      return f(fPCALG, i) * s;
    };
    if (integrate(vRPOP)) sweep(n_, [&](int i) {
      const float s = p_source(i, FPRC, FPRD, FPRG, FPRP, FPM5, FPM1, false);
      advance(i, vRPOP, -(f(fHYRPOP, i) + f(fSETRP, i)) * h, load(i, vRPOP), s, gain(i, fSETRPA));
    });
    if (integrate(vLPOP)) sweep(n_, [&](int i) {
      const float s = p_source(i, FPLC, FPLD, FPLG, FPLP, FPM6, FPM2, false);
      advance(i, vLPOP, -(f(fHYLPOP, i) + f(fSETLP, i)) * h, load(i, vLPOP), s, gain(i, fSETLPA));
    });
    if (integrate(vDOP)) sweep(n_, [&](int i) {
      const int L = LF_ + i;
      const float s = c_.refractory_to_end
                          ? p_source(i, FPDC, FPDD, FPDG, FPDP, FPDM, FPM3, false) + f(fHYLPOP, i) * x0(L, vLPOP)
                          : p_source(i, FPDC, FPDD, FPDG, FPDP, FPDM, FPM3, false) + f(fHYRPOP, i) * x0(L, vRPOP) +
                                f(fHYLPOP, i) * x0(L, vLPOP);
      advance(i, vDOP, -f(fMNDOP, i) * h, load(i, vDOP), s, 0.0f);
    });
    if (integrate(vPO4T)) sweep(n_, [&](int i) {
      const int L = LF_ + i;
      float s = p_source(i, FPIC, FPID, FPIG, FPIP, FPIM, FPM4, true) + f(fMNDOP, i) * x0(L, vDOP);
      if (c_.refractory_to_end) s += f(fHYRPOP, i) * x0(L, vRPOP);
      float lam = load(i, vPO4T);
      if (bed(i)) lam += f(fRDZ, i) * FPO4D(L);
      advance(i, vPO4T, -f(fSRPO4, i) * h, lam, s, gain(i, fSRPO4A));
    });

    // Nitrogen: algal shares by the N:C ratios.
    auto n_source = [&](int i, float fmc, float fmd, float fmg, float fpp, float mm, float mp) {
      const int L = LF_ + i;
      float s = ANCC * (fmc * f(fBMC, i) + fpp * f(fPRC, i)) * x0(L, vBC) +
                ANCD * (fmd * f(fBMD, i) + fpp * f(fPRD, i)) * x0(L, vBD) +
                ANCG * (fmg * f(fBMG, i) + fpp * f(fPRG, i)) * x0(L, vBG);
      if (mac(i)) s += ANCM * (mm * f(fBMM, i) + mp * f(fPRM, i)) * x0(L, vMALG);
      return s;
    };
    if (integrate(vRPON)) sweep(n_, [&](int i) {
      const float s = n_source(i, FNRC, FNRD, FNRG, FNRP, FNM5, FNM1);
      advance(i, vRPON, -(f(fHYRPON, i) + f(fSETRP, i)) * h, load(i, vRPON), s, gain(i, fSETRPA));
    });
    if (integrate(vLPON)) sweep(n_, [&](int i) {
      const float s = n_source(i, FNLC, FNLD, FNLG, FNLP, FNM6, FNM2);
      advance(i, vLPON, -(f(fHYLPON, i) + f(fSETLP, i)) * h, load(i, vLPON), s, gain(i, fSETLPA));
    });
    if (integrate(vDON)) sweep(n_, [&](int i) {
      const int L = LF_ + i;
      const float s = c_.refractory_to_end
                          ? n_source(i, FNDC, FNDD, FNDG, FNDP, FNDM, FNM3) + f(fHYLPON, i) * x0(L, vLPON)
                          : n_source(i, FNDC, FNDD, FNDG, FNDP, FNDM, FNM3) + f(fHYRPON, i) * x0(L, vRPON) +
                                f(fHYLPON, i) * x0(L, vLPON);
      advance(i, vDON, -f(fMNDON, i) * h, load(i, vDON), s, 0.0f);
    });
    if (integrate(vNH4)) sweep(n_, [&](int i) {
      const int L = LF_ + i;
      float s = ANCC * (FNIC * f(fBMC, i) + FNIP * f(fPRC, i) - f(fPRNC, i) * f(fPC, i)) * x0(L, vBC) +
                ANCD * (FNID * f(fBMD, i) + FNIP * f(fPRD, i) - f(fPRND, i) * f(fPD, i)) * x0(L, vBD) +
                ANCG * (FNIG * f(fBMG, i) + FNIP * f(fPRG, i) - f(fPRNG, i) * f(fPG, i)) * x0(L, vBG);
      if (mac(i))
        s += ANCM * (FNIM * f(fBMM, i) + FNM4 * f(fPRM, i) - f(fPRNM, i) * f(fPM, i)) * x0(L, vMALG);
      s += f(fMNDON, i) * x0(L, vDON);
      if (c_.refractory_to_end) s += f(fHYRPON, i) * x0(L, vRPON);
      float lam = load(i, vNH4);
      if (bed(i)) lam += f(fRDZ, i) * FNH4(L);
      advance(i, vNH4, -f(fNITRK, i) * h, lam, s, 0.0f);
    });
    if (integrate(vNO3)) sweep(n_, [&](int i) {
      const int L = LF_ + i;
      float s = ANCC * (f(fPRNC, i) - 1.0f) * f(fPC, i) * x0(L, vBC) +
                ANCD * (f(fPRND, i) - 1.0f) * f(fPD, i) * x0(L, vBD) +
                ANCG * (f(fPRNG, i) - 1.0f) * f(fPG, i) * x0(L, vBG);
      if (mac(i)) s += ANCM * (f(fPRNM, i) - 1.0f) * f(fPM, i) * x0(L, vMALG);
      s += -WQNO3DOC * f(fDNDOC, i) * x0(L, vDOC) + f(fNITRK, i) * x0(L, vNH4);
      float lam = load(i, vNO3);
      if (bed(i)) lam += f(fRDZ, i) * FNO3(L);
      advance(i, vNO3, 0.0f, lam, s, 0.0f);
    });

    // Silica.
    if (integrate(vSU) && c_.si)
      sweep(n_, [&](int i) {
        const int L = LF_ + i;
        const float sut = TTPSID(tix(i));
        const float s = WQSICD * (FSPD * f(fBMD, i) + FSPP * f(fPRD, i)) * x0(L, vBD);
        advance(i, vSU, -(sut + f(fSETD, i)) * h, load(i, vSU), s, gain(i, fSETDA));
      });
    if (integrate(vSA) && c_.si)
      sweep(n_, [&](int i) {
        const int L = LF_ + i;
        const float sut = TTPSID(tix(i));
        const float s = WQSICD * (FSID * f(fBMD, i) + FSIP * f(fPRD, i) - f(fPD, i)) * x0(L, vBD) + sut * x0(L, vSU);
        float lam = load(i, vSA);
        if (bed(i)) lam += f(fRDZ, i) * FSAD(L);
        advance(i, vSA, -f(fSRSA, i) * h, lam, s, gain(i, fSRSAA));
      });

    // COD.
    if (integrate(vCOD)) sweep(n_, [&](int i) {
      const int L = LF_ + i;
      float lam = load(i, vCOD);
      if (bed(i)) lam += f(fRDZ, i) * BFCOD(L);
      advance(i, vCOD, -f(fCODK, i) * h, lam, 0.0f, 0.0f);
    });

    // Dissolved oxygen, with its budget sums.
    if (integrate(vDO))
      sweep(n_, [&](int i) { oxygen(i); });
    else
      sweep(n_, [&](int i) { last_rates(i); });

    // Metal, bacteria.
    if (integrate(vTAM) && c_.srp == 1)
      sweep(n_, [&](int i) {
        advance(i, vTAM, -f(fSETTAM, i) * h, f(fTAMQ, i), 0.0f, gain(i, fSETTAMA));
      });
    if (integrate(vFCB) && c_.fcb)
      sweep(n_, [&](int i) {
        const int L = LF_ + i, m = tix(i);
        const float x = x0(L, vFCB), b = SCONC(L);
        const float xn = b * (x * TTFCB1(m) + c_.dt * load(i, vFCB)) * TTFCB2(m) + (1.0f - b) * x;
        WQWC(L, K_, vFCB) = xn;
        WQWCO(L, K_, vFCB) = x + xn;
      });
  }

  void oxygen(int i) {
    const int L = LF_ + i, z = zone(i);
    const float h = c_.h, dt = c_.dt, r = f(fRDZ, i), v = f(fRVOL, i), dz = 1.0f / r;
    const float x = x0(L, vDO), dop = std::max(x, 0.0f);
    auto ox = [](float prn, float p) { return (1.3f - 0.3f * prn) * p; };
    auto mx = [dop](float fcd, float bm, float khr) { return (1.0f - fcd) * dop * bm / (khr + 1.0E-18f + dop); };
    const float bc = x0(L, vBC), bd = x0(L, vBD), bg = x0(L, vBG);
    const float oc = ox(f(fPRNC, i), f(fPC, i)), od = ox(f(fPRND, i), f(fPD, i)), og = ox(f(fPRNG, i), f(fPG, i));
    const float mc = mx(FCDC, f(fBMC, i), KHRC), md = mx(FCDD, f(fBMD, i), KHRD), mg = mx(FCDG, f(fBMG, i), KHRG);
    float photo_mac = 0.0f, resp_mac = 0.0f;
    if (mac(i)) {
      const float malg = x0(L, vMALG);
      photo_mac = WQO2CMP * ox(f(fPRNM, i), f(fPM, i)) * malg;
      resp_mac = WQO2CMR * (1.0f - FCM4) * dop * f(fBMM, i) / (KHRM(z) + 1.0E-18f + dop) * malg;
    }
    // Option 1 oxidises hydrolysed refractory carbon at once.
    const float doc = c_.refractory_to_end ? WQO2C * f(fRSDOC, i) * x0(L, vDOC) + WQO2C * f(fHYRPOC, i) * x0(L, vRPOC)
                                           : WQO2C * f(fRSDOC, i) * x0(L, vDOC);
    const float nit = WQO2NIT * f(fNITRK, i) * x0(L, vNH4);
    const float cod = f(fCODK, i) * x0(L, vCOD);
    const float s = WQO2C * ((oc - mc) * bc + (od - md) * bd + (og - mg) * bg) + (photo_mac - resp_mac) - doc - nit - cod;
    const float sources = v * (NPSLWQ(L, K_, vDO) + point_load(L, vDO));
    float lam = sources;
    const float reak = f(fREAK, i), dsat = f(fDOSAT, i);
    const float satsrc = c_.ice ? f(fSATSRC, i) : reak * dsat;
    if (top_) lam += (c_.atm ? v * WQATML(L, KC, vDO) : 0.0f) + satsrc;
    // The bed oxygen flux, corrected for the bottom water temperature where
    // the option asks for it.
    const float bfo2 = c_.bed_factor ? std::pow(c_.bed_theta, TEM(L, 1) - 20.0f) * BFO2(L) : BFO2(L);
    if (bed(i)) lam += r * bfo2;
    float rhs = x + (-reak * h) * x + dt * lam + h * s;
    // The bed takes no more oxygen than the layer holds.
    const float uptake = bed(i) ? dt * r * bfo2 : 0.0f;
    const float share = bed_share(L, x, rhs, -reak * h, uptake);
    if (share < 1.0f) rhs -= (1.0f - share) * uptake;
    const float xn = finish(L, vDO, x, rhs, -reak * h, true);

    // Budget sums over the step (g O2/m2).
    const float ps = dt * dz * sources;
    const float sod = bed(i) ? dt * (share * bfo2) : 0.0f;
    const float rea = !top_ ? 0.0f
                      : c_.ice ? (dt * satsrc - h * reak * (x + xn)) * dz
                               : (dt * reak * dsat - h * reak * (x + xn)) * dz;
    const float cdoc = -h * doc * dz, cnit = -h * nit * dz, ccod = -h * cod * dz;
    const float pchl = h * WQO2C * (oc * bc + od * bd + og * bg) * dz;
    const float rchl = -h * WQO2C * (mc * bc + md * bd + mg * bg) * dz;
    const float pmac = h * photo_mac * dz, rmac = -h * resp_mac * dz;
    add(L, kDoSources, ps);
    add(L, kDoBed, sod);
    add(L, kDoReaeration, rea);
    add(L, kDoDoc, cdoc);
    add(L, kDoNitrification, cnit);
    add(L, kDoCod, ccod);
    add(L, kDoPhotoChl, pchl);
    add(L, kDoRespChl, rchl);
    if (mac(i)) {
      add(L, kDoPhotoMac, pmac);
      add(L, kDoRespMac, rmac);
    }
    add(L, kDoDeficit, (dsat - xn) * dt * dz);
    add(L, kDoAll, ps + sod + rea + cdoc + cnit + ccod + pchl + rchl + pmac + rmac);
    add(L, kThickness, dz);
    last_rates(i);
    if (bed(i) && share < 1.0f) WQSODA(L) = share * BFO2(L);
  }

  // The last rates, for the diurnal terms of the result writer.
  void last_rates(int i) {
    const int L = LF_ + i;
    WQPC(L, K_) = f(fPC, i);
    WQPD(L, K_) = f(fPD, i);
    WQPG(L, K_) = f(fPG, i);
    WQBMC(L, K_) = f(fBMC, i);
    WQBMD(L, K_) = f(fBMD, i);
    WQBMG(L, K_) = f(fBMG, i);
    if (mac(i)) {
      WQPM(L, K_) = f(fPM, i);
      WQBMM(L, K_) = f(fBMM, i);
    }
    if (bed(i)) WQSODA(L) = BFO2(L);
    if (top_) WQREAK(L) = f(fREAK, i);
  }

  static float& WQITOP_(int L);

  const Call& c_;
  Work& w_;
  int LF_, n_, K_;
  bool top_, bed_, mac_;
};

// (L) light at the top of the layer in progress (Ly/day).
RArr1 g_wqitop;
float& Layer::WQITOP_(int L) { return g_wqitop(L); }

// Sizes what the kinetics write and keep when the set-up has not.
void size_fields() {
  g_wqitop.ensure(LC);
  KETOT.ensure(LC, KC);
  DOCOMPSUM.ensure(LC, KC, static_cast<int>(kSlots));
  for (RArr2* a : {&WQPC, &WQPD, &WQPG, &WQPM, &WQBMC, &WQBMD, &WQBMG, &WQBMM}) a->ensure(LC, KC);
  for (RArr1* a : {&WQSODA, &WQREAK}) a->ensure(LC);
  if (IWQBEN == 1)
    for (RArr1* a : {&DEPBC, &DEPBD, &DEPBG, &DEPRPC, &DEPLPC, &DEPRPP, &DEPLPP, &DEPRPN, &DEPLPN, &DEPSU, &ALGPCR})
      a->ensure(LC);
  if (IWQDIUR > 0) {
    if (!DOMINL.allocated()) {
      DOMINL.ensure(LC, KC);
      DOMINL.fill(1.0e6f);
    }
    if (!DOMAXL.allocated()) {
      DOMAXL.ensure(LC, KC);
      DOMAXL.fill(-1.0e6f);
    }
  }
  if (IWQLIGHT > 0) {
    if (!KEBSUM.allocated()) {
      KEBSUM.ensure(LC, KC);
      KEBSUM.fill(0.0f);
    }
    if (!KETSUM.allocated()) {
      KETSUM.ensure(LC, KC);
      KETSUM.fill(0.0f);
    }
  }
}

// One line per cell of two layer lists: the cell's column and row and the
// first twelve values, then further lines of twelve indented past the
// integer columns (no value meets an integer field).
void write_cell_lists(io::Unit& u, const char* head, const char* cont, const RArr2& a, const RArr2& b) {
  static std::vector<io::FValue> row;
  static std::vector<float> v;
  for (int L = 2; L <= LA; ++L) {
    v.clear();
    for (int K = 1; K <= KC; ++K) v.push_back(a(L, K));
    for (int K = 1; K <= KC; ++K) v.push_back(b(L, K));
    for (std::size_t k0 = 0; k0 < v.size(); k0 += 12) {
      row.clear();
      if (k0 == 0) {
        row.emplace_back(IL(L));
        row.emplace_back(JL(L));
      }
      for (std::size_t k = k0; k < std::min(v.size(), k0 + 12); ++k) row.emplace_back(v[k]);
      io::cached_format(k0 == 0 ? head : cont).write(u, row);
    }
  }
}

void record_time_line(io::Unit& u) { io::cached_format("(I12,F10.4)").write(u, {N, outfile::model_time()}); }

// The steps of a record of the diurnal and light outputs: half a reference
// period per count, at least one step. Formed in 64 bits, as the count and
// the steps per period are both input integers.
long long steps_of_half_periods(int periods) {
  return std::max<long long>(1, static_cast<long long>(periods) * NSTEPREF / 2);
}

// Daily range of oxygen; the record every NDIURP reference periods.
void diurnal_oxygen() {
  outfile::open_append(1, "DIURNDO.OUT");
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float d = WQWC(L, K, vDO);
      DOMINL(L, K) = std::min(DOMINL(L, K), d);
      DOMAXL(L, K) = std::max(DOMAXL(L, K), d);
    }
  ++NDIURC;
  // At least one call a record: a period shorter than two steps would
  // otherwise never be written.
  if (NDIURC == steps_of_half_periods(IWQDIUR)) {
    io::Unit& u = io::get(1);
    record_time_line(u);
    write_cell_lists(u, "(2I5,12F7.2)", "(10X,12F7.2)", DOMINL, DOMAXL);
    DOMINL.fill(1.0e6f);
    DOMAXL.fill(-1.0e6f);
    NDIURC = 0;
  }
  io::close(1);
}

// Mean base and total light extinction over NLITP reference periods.
void light_extinction() {
  outfile::open_append(1, "LIGHT.OUT");
  const long long n = steps_of_half_periods(IWQLIGHT);
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float keb = KEBASE(IWQZMAP(L, 1)) + KETSS * tss(L, K);
      KEBSUM(L, K) += keb;
      KETSUM(L, K) += keb + chl_extinction(CHLWQ(L, K));
    }
  ++NLITC;
  if (NLITC == n) {
    const float rn = 1.0f / static_cast<float>(n);
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        KEBSUM(L, K) *= rn;
        KETSUM(L, K) *= rn;
      }
    io::Unit& u = io::get(1);
    record_time_line(u);
    write_cell_lists(u, "(2I5,12E12.4)", "(10X,12E12.4)", KEBSUM, KETSUM);
    KEBSUM.fill(0.0f);
    KETSUM.fill(0.0f);
    NLITC = 0;
  }
  io::close(1);
}

// The cells of block b (1-based) by the block rule, cut at the last water
// cell; the count (0 for none) and the first cell.
int block_cells(int b, int& LF) {
  LF = 2 + (b - 1) * LDMWQ;
  const int LL = std::min(LF + LDW - 1, LA);
  return std::max(LL - LF + 1, 0);
}

// Calls f(LF, n) for each block of n > 0 cells from LF: the cell blocks,
// or all water cells 2..LA at once.
template <class F>
void for_each_block(bool blocks, F&& f) {
  if (!blocks) {
    if (LA >= 2) f(2, LA - 1);
    return;
  }
  for (int b = 1; b <= NDMWQ; ++b) {
    int LF = 0;
    const int n = block_cells(b, LF);
    if (n > 0) f(LF, n);
  }
}

// Settling fluxes into the bed from the new state of the bed layer, layer
// 1 or each cell's bottom active layer (g/m2/day), with the settling
// velocities of the zone of layer 1.
void bed_fluxes(bool blocks, bool gvc) {
  for_each_block(blocks, [gvc](int LF, int n) {
    for (int L = LF; L < LF + n; ++L) {
      const float m = SCONC(L);
      const int z = IWQZMAP(L, 1);
      const int kb = gvc ? KGVCP(L) : 1;
      DEPBC(L) = m * WSC(z) * WQWC(L, kb, vBC);
      DEPBD(L) = m * WSD(z) * WQWC(L, kb, vBD);
      DEPBG(L) = m * WSG(z) * WQWC(L, kb, vBG);
      if (IWQMALG > 0) DEPBG(L) += WSM * WQWC(L, kb, vMALG);
      DEPRPC(L) = m * WSRP(z) * WQWC(L, kb, vRPOC);
      DEPLPC(L) = m * WSLP(z) * WQWC(L, kb, vLPOC);
      DEPRPP(L) = m * WSRP(z) * WQWC(L, kb, vRPOP);
      DEPLPP(L) = m * WSLP(z) * WQWC(L, kb, vLPOP);
      DEPRPN(L) = m * WSRP(z) * WQWC(L, kb, vRPON);
      DEPLPN(L) = m * WSLP(z) * WQWC(L, kb, vLPON);
      if (IWQSI == 1) DEPSU(L) = m * WSD(z) * WQWC(L, kb, vSU);
      if (IWQSRP == 1 || IWQSRP == 2) {
        const float ws = IWQSRP == 1 ? WSS(z) : (WSEDCL.allocated() ? WSEDCL(1) : 0.0f);
        DEPLPP(L) = m * (ws * (WQWC(L, kb, vPO4T) - PO4DWQ(L, kb)) + DEPLPP(L));
        if (IWQSI == 1) DEPSU(L) = m * (ws * (WQWC(L, kb, vSA) - SADWQ(L, kb)) + DEPSU(L));
      }
    }
  });
}

// Sets the options of a kinetics variant on the call record.
using Variant = void (*)(Call&);

// Records which variables the call advances, so that the writers take half
// their start-plus-end sums as step averages: DOC, NH4 and DO in the
// reduced kinetics; otherwise every variable not held, silica with its
// cycle, the metal with its sorption, bacteria and macroalgae when they
// are modelled.
void mark_advanced(const Call& c) {
  WQADVANCED.fill(false);
  if (c.reduced) {
    for (int nw : {vDOC, vNH4, vDO}) WQADVANCED[static_cast<std::size_t>(nw)] = true;
    return;
  }
  for (int nw = 1; nw <= 21; ++nw) {
    bool on = !c.held[nw];
    if (nw == vSU || nw == vSA) on = on && c.si;
    if (nw == vTAM) on = on && c.srp == 1;
    if (nw == vFCB) on = on && c.fcb;
    WQADVANCED[static_cast<std::size_t>(nw)] = on;
  }
  WQADVANCED[vMALG] = c.macro;
}

// The kinetics call of a variant, in either arrangement of the rate
// passes.
void kinetics(bool second_form, Variant variant = nullptr) {
  size_fields();
  Call c;
  c.h = DTWQO2;
  c.dt = DTWQ;
  c.iavg = IWQSUN == 2 ? WQRADW0 * WQIOD[0] + WQRADW1 * WQIOD[1] + WQRADW2 * WQIOD[2]
                       : WQRADW0 * WQIO + WQRADW1 * WQIOD[0] + WQRADW2 * WQIOD[1];
  c.dark = IWQSUN == 2 && WQIO <= 0.001f;
  c.macro = IWQMALG > 0;
  c.si = IWQSI == 1;
  c.fcb = IWQFCB == 1;
  c.srp = IWQSRP;
  c.ps = WQWPSL.allocated();
  c.atm = WQATML.allocated();
  c.wsed = WSEDCL.allocated() ? WSEDCL(1) : 0.0f;
  c.divide = second_form;
  c.fused = second_form;
  if (variant) variant(c);
  mark_advanced(c);

  // 1. Surface light.
  for (int L = 2; L <= LA; ++L) g_wqitop(L) = c.cell_light ? WQIOL(L) : WQIO;
  // 2-3. Blocks, layers from the surface down.
  g_work.size(std::max(c.blocks ? LDW : LA - 1, 1));
  for_each_block(c.blocks, [&](int LF, int n) {
    for (int K = KC; K >= 1; --K) Layer(c, g_work, LF, n, K).run();
  });
  // The layers below each cell's bottom active layer hold no water
  // (macroalgae, past the variables, stay).
  if (c.gvc)
    for (int nw = 1; nw <= NWQV; ++nw)
      for (int K = 1; K <= KC; ++K)
        for (int L = 2; L <= LA; ++L)
          if (K < KGVCP(L)) WQWC(L, K, nw) = WQWCO(L, K, nw) = 0.0f;

  // 4. Time sum and count of the component means, chlorophyll and the
  // dissolved fractions of the next call, bed fluxes, files.
  const float t = IDTDYN == 0 ? (TUNIT * TSTART + DT * static_cast<float>(N)) / TSOUTFAC
                              : static_cast<float>(TIMESEC / TSOUTFAC);
  TSUMCOMP += t;
  ++NSUMCOMP;
  // The reduced kinetics change nothing else.
  if (c.reduced) return;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      CHLWQ(L, K) = CCHLC * WQWC(L, K, vBC) + CCHLD * WQWC(L, K, vBD) + CCHLG * WQWC(L, K, vBG);
      float s[wq::kStateSlots + 1] = {};
      s[vPO4T] = WQWC(L, K, vPO4T);
      s[vSA] = WQWC(L, K, vSA);
      s[vDO] = WQWC(L, K, vDO);
      s[vTAM] = WQWC(L, K, vTAM);
      float tamp = TAMPWQ(L, K), po4d = 0.0f, sad = 0.0f;
      wq::dissolved_parts(s, tss(L, K), tamp, po4d, sad);
      TAMPWQ(L, K) = tamp;
      PO4DWQ(L, K) = po4d;
      SADWQ(L, K) = sad;
    }
  if (IWQBEN == 1) bed_fluxes(c.blocks, c.gvc);
  if (IWQDIUR > 0) diurnal_oxygen();
  if (IWQLIGHT > 0) light_extinction();
}

// Option 0: DOC, NH4 and DO alone, over all water cells at once.
void reduced_variant(Call& c) {
  c.reduced = true;
  c.blocks = false;
  c.divide = true;
}

// Option 1: one pass over all water cells, the per-variable switches,
// refractory hydrolysis to the end products, the bed oxygen flux at
// 1.065^(T - 20), and the temperature record with TEM.
void option1_variant(Call& c) {
  c.blocks = false;
  for (int nw = 1; nw <= 21; ++nw) c.held[nw] = IWQACT(nw) != 1;
  c.refractory_to_end = true;
  c.bed_factor = true;
  c.bed_theta = 1.065f;
  c.record = wq::TemperatureRecord::WithTem;
}

// Option 3: each cell's own light under per-cell radiation, reaeration
// through open water under ice, the bed oxygen flux at THSOD^(T - 20).
void option3_variant(Call& c) {
  c.cell_light = IWQSUN == 2 && WQIOL.allocated();
  c.ice = ICEOPT == 1 && ICECOVF.allocated();
  c.bed_factor = KTBFLX > 1.0f;
  c.bed_theta = std::max(KTBFLX, 1.0f);
}

// Option 3 on generalized vertical layers: the domain light, reaeration
// through open water under ice, the stretched layers and the bottom terms
// in each cell's bottom active layer.
void option3_gvc_variant(Call& c) {
  c.ice = ICEOPT == 1 && ICECOVF.allocated();
  c.gvc = true;
}

}  // namespace

void WQSKE0() { kinetics(false, &reduced_variant); }
void WQSKE1() { kinetics(false, &option1_variant); }
void WQSKE2() { kinetics(false); }
void WQSKE2B() { kinetics(true); }
void WQSKE3() { kinetics(false, &option3_variant); }
void WQSKE3GVC() { kinetics(false, &option3_gvc_variant); }

}  // namespace tamo
