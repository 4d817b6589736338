// JETPLUME: the buoyant jet of each jet-type discharge, followed from its
// port as a chain of Lagrangian elements.
//
// Element NE moves for a fixed time dt = h/V of its predecessor. It takes up
// ambient mass by shear, dMs = rho_a 2 pi dt |V - Ua_par| b alpha h, with
//   alpha = 1.414 (0.057 + 0.554 sin(phi) g |drho|/rho_a b / (F^2 dU^2)) / (1 + 5 Ua_par/dU),
// and by the cross flow, dMf = dt rho_a b |Ua| h E with the projected-area
// factor E of the bending jet. The two are averaged over the element's ends
// and combined (sum or larger); the element's mass, concentrations and
// momentum mix with the entrained water, buoyancy accelerates it by
// g (rho_a - rho)/rho_a, and its thickness scales with the speed so that
// every element lasts as long as the port element. The entrainment is
// iterated to convergence for each element; the plume ends at the surface
// or bed, at its neutral level or at the element or iteration limit.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "forcing/jetplume.hpp"
#include "output/files.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

using namespace nearfield;

namespace {

constexpr float kPi = 3.141593f;
constexpr float kHalfPi = 1.570796f;
constexpr float kRad = 0.0175f;   // degrees to radians
constexpr float kDeg = 57.2958f;  // radians to degrees

// Work of one call, sized at the first jet and reused.
struct Work {
  Element prev, cur;
  Discharge d;
  NearFieldTable table;
  std::vector<float> mom;  // (3 x KC) momentum of the last element accepted in each layer
  io::FList list;
  std::vector<std::string> records;
};
Work g;

// Shear entrainment (kg) of an element of speed V, radius b, thickness h,
// vertical angle phi (degrees) over dt, with drho the ambient density less
// the element's and rhoa the ambient density. The coefficient is held at 0
// where an opposing ambient current along the axis (Ua_par below -dU/5)
// would turn it negative: an element gives no mass back to the ambient.
float shear_entrainment(float dt, const Element& e, double drho, float rhoa, float frc) {
  const float dU = std::fabs(e.V - e.Uapar);
  float alpha = 0.0f;
  if (dU > 0.0f)
    alpha = 1.414f *
            (0.057f + 0.554f * std::sin(e.phi * kRad) * kGrav * static_cast<float>(std::fabs(drho) / rhoa) * e.b /
                          (frc * frc * dU * dU)) /
            (1.0f + 5.0f * e.Uapar / dU);
  return rhoa * 2.0f * kPi * dt * dU * e.b * std::max(alpha, 0.0f) * e.h;
}

// Ambient density less the element's (kg/m3) from the two states in double
// precision: a plume diluted a thousandfold differs from its surroundings
// by a few hundredths of a kg/m3, a handful of single-precision steps of
// either density.
double density_excess(const float* ambient, float ambient_sediment, const Element& e) {
  return seawater_density(ambient[0], ambient_sediment, ambient[1]) -
         seawater_density(e.cd[0], total_sediment(e.c.data()), e.cd[1]);
}

// Relative change of an averaged entrainment between two iterations,
// measured against the larger of the old value and a floor: the rounding
// step of the element's mass M. An entrainment at the level of that
// rounding (a cross-flow entrainment of 1e-14 kg in nearly still water)
// then no longer holds the iteration back with changes of its own
// rounding, while every entrainment that can change the element is tested
// relative to itself.
float relative_change(float now, float old, float M) {
  const float ref = std::max(old, std::numeric_limits<float>::epsilon() * M);
  return ref > 0.0f ? std::fabs(now - old) / ref : std::fabs(now - old);
}

// Layer of cell L that holds elevation z; 0 above the surface or below the bed.
int layer_of(int L, float z) {
  for (int K = 1; K <= KC; ++K) {
    const float lo = BELV(L) + HP(L) * Z(K - 1);
    if (lo <= z && z < BELV(L) + HP(L) * (Z(K - 1) + DZC(K))) return K;
  }
  return 0;
}

void sum_entrainment(int n) {
  float s = 0.0f;
  for (int K = 1; K <= KC; ++K) s += QJPENT(K, n);
  QJPENTT(n) = s;
}

std::string fline(std::string_view fmt) {
  io::cached_format(fmt).format(g.list.items(), g.records);
  std::string s;
  for (std::size_t i = 0; i < g.records.size(); ++i) s += (i ? "\n" : "") + g.records[i];
  return s;
}

// " JPENT " or " FINAL JPENT ": the entrained flow of every layer.
std::string entrainment_line(const char* head, int n, float time) {
  g.list.clear();
  g.list << head << n << time;
  for (int K = 1; K <= KC; ++K) g.list << QJPENT(K, n);
  return fline("(A,I5,F12.6," + std::to_string(KC) + "E12.4)");
}

std::string step_line(const char* text, int n, int NE, int NI, float z, float zlim, bool two) {
  g.list.clear();
  g.list << text << n << NE << NI << z;
  if (two) g.list << zlim;
  return fline(two ? "(A,3I6,2F10.2)" : "(A,3I6,F10.2)");
}

float ambient_speed() {
  const float* a = JPAMB.at.data();
  return std::sqrt(a[kUa] * a[kUa] + a[kVa] * a[kVa]);
}

// The plume of jet n with flow, from its port to its end: fills QJPENT and
// the layer momenta, sets KEFFJP to the layer of the final element, writes
// the record files and the near-field table. Returns QVJTOT, the momentum
// block's port and ambient values in mb, and KFLAG 1 when an element did
// not converge (the unconverged element is then the final one).
float follow_plume(int n, float TIME, MomentBlock& mb, int& KFLAG) {
  const int L = LIJMAP(IQJPIJ(n), JQJPIJ(n));
  const float Q0 = g.d.Q0;
  const float frc = JPFRFAC(n), eps = JPTOL(n);
  const bool tox = TRANSW(5) > 0, coh = TRANSW(6) > 0, sand = TRANSW(7) > 0;
  const int nc = concentration_count();
  const int c_tox = tox_slot(), c_sed = sed_slot(), c_snd = snd_slot();
  const float bed = BELV(L), surface = BELV(L) + HP(L);

  build_ambient(L);
  open_record_files(n);
  const int levels = std::max(JPNOUTLV(n), 0);
  g.table.reset(levels + 2);

  // The port element.
  Element& p = g.prev;
  Element& c = g.cur;
  p.c.assign(g.d.c.begin(), g.d.c.end());
  p.cd.assign(g.d.c.begin(), g.d.c.end());
  p.tpf.assign(static_cast<std::size_t>(std::max(NTOX, 0)), 0.0f);
  if (NTOX > 0) partition(p.c.data(), p.tpf.data());
  p.x = p.y = p.s = 0.0f;
  p.z = JPZPORT(n);
  p.b = 0.5f * JPDIAM(n);
  p.h = 0.1f * p.b;
  p.V = Q0 / (kPi * p.b * p.b);
  const float phi0 = JPVANG(n) * kRad, th0 = JPHANG(n) * kRad;
  p.u = p.V * std::cos(phi0) * std::cos(th0);
  p.v = p.V * std::cos(phi0) * std::sin(th0);
  p.w = p.V * std::sin(phi0);
  const float rho0 = DENSUNESCO(p.c[0], total_sediment(p.c.data()), p.c[1]);
  p.rho = rho0;
  p.M = p.rho * kPi * p.b * p.b * p.h;
  JPSERINT(p.z);
  const float* a = JPAMB.at.data();
  float Ua_abs = ambient_speed();
  // The ambient density at the latest position, rhoa, counts the ambient
  // sediment at the port only; excess(e) is that density less element e's.
  float amb_sed = total_sediment(a + kConc);
  float rhoa = DENSUNESCO(a[kConc], amb_sed, a[kConc + 1]);
  auto excess = [&](const Element& e) { return density_excess(a + kConc, amb_sed, e); };
  p.phi = JPVANG(n);
  p.thr = JPHANG(n) - std::atan2(a[kVa], a[kUa]) * kDeg;
  p.cphi = std::cos(phi0);
  p.cthr = std::cos(p.thr * kRad);
  p.Uapar = Ua_abs * p.cphi * p.cthr;
  float dMs_prev = shear_entrainment(p.h / p.V, p, excess(p), rhoa, frc);
  float dMf_prev = 0.0f;
  float P_prev = p.cphi * p.cthr;
  float Q = Q0;
  const float spacing = HP(L) / static_cast<float>(JPNOUTLV(n) - 2);
  float Znext = JPZPORT(n) + spacing;
  c = p;
  mb.Q0 = Q0;
  mb.u = p.u;
  mb.v = p.v;
  mb.w = p.w;
  write_records(n, 1, TIME, p, 0.0f, (rhoa - rho0) / rhoa);
  g.table.add(p);

  KFLAG = 0;
  bool accepted_final = true;
  int NE_final = 1;
  for (int NE = 2; NE <= JPMAXEL(n); ++NE) {
    const float dt = p.h / p.V;
    float dMs_last = dMs_prev, dMf_last = dMf_prev;
    float dMs = 0.0f, dMf = 0.0f;
    bool ended = false;
    for (int NI = 1;; ++NI) {
      const float As_old = 0.5f * (dMs_prev + dMs_last);
      const float Af_old = 0.5f * (dMf_prev + dMf_last);
      dMs = shear_entrainment(dt, c, excess(c), rhoa, frc);
      // Cross-flow entrainment through the projected area of the element.
      const float P = c.cphi * c.cthr;
      const float ds = NI == 1 ? 0.0f : c.s - p.s;
      float E = 2.0f * std::sqrt(std::max(1.0f - P * P, 0.0f));
      if (ds > 0.0f) E += kPi * P * (c.b - p.b) / ds + kHalfPi * c.b * (P - P_prev) / ds;
      E = std::max(E, 0.0f);
      dMf = NE == 2 && NI == 1 ? 0.0f : dt * rhoa * c.b * Ua_abs * c.h * E;
      const float As = 0.5f * (dMs_prev + dMs), Af = 0.5f * (dMf_prev + dMf);
      const float dM = JPENTOPT(n) != 0 ? As + Af : std::max(As, Af);

      // Mixing with the ambient water at the latest position estimate,
      // (C_a dM + C M)/(M + dM), carried in double precision.
      const float Mc = p.M + dM;
      auto mix = [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i) {
          c.cd[i] = (static_cast<double>(a[kConc + i]) * dM + p.cd[i] * p.M) / Mc;
          c.c[i] = static_cast<float>(c.cd[i]);
        }
      };
      mix(0, 3);
      if (tox) mix(c_tox, c_sed);
      if (coh) mix(c_sed, c_snd);
      if (sand) mix(c_snd, nc);
      if (tox) partition(c.c.data(), c.tpf.data());
      c.M = Mc;
      c.rho = DENSUNESCO(c.c[0], total_sediment(c.c.data()), c.c[1]);
      c.u = (a[kUa] * dM + p.u * p.M) / Mc;
      c.v = (a[kVa] * dM + p.v * p.M) / Mc;
      c.w = (a[kWa] * dM + p.w * p.M) / Mc + kGrav * dt * static_cast<float>(excess(c) / rhoa);
      c.x = p.x + c.u * dt;
      c.y = p.y + c.v * dt;
      c.z = p.z + c.w * dt;
      c.s = p.s + std::sqrt((c.u * dt) * (c.u * dt) + (c.v * dt) * (c.v * dt) + (c.w * dt) * (c.w * dt));

      JPSERINT(c.z);
      Ua_abs = ambient_speed();
      amb_sed = 0.0f;
      rhoa = DENSUNESCO(a[kConc], amb_sed, a[kConc + 1]);
      const double ud = c.u, vd = c.v, wd = c.w;
      c.V = static_cast<float>(std::sqrt(ud * ud + vd * vd + wd * wd));
      c.phi = std::atan2(c.w, std::sqrt(c.u * c.u + c.v * c.v)) * kDeg;
      c.thr = (std::atan2(c.v, c.u) - std::atan2(a[kVa], a[kUa])) * kDeg;
      c.cphi = std::cos(c.phi * kRad);
      c.cthr = std::cos(c.thr * kRad);
      c.Uapar = Ua_abs * c.cphi * c.cthr;
      c.h = p.h * c.V / p.V;
      c.b = std::sqrt(c.M / (c.rho * kPi * c.h));

      const float DS = relative_change(As, As_old, p.M);
      const float DF = relative_change(Af, Af_old, p.M);
      const bool IT = DS > eps || DF > eps;
      auto iteration_line = [&] {
        g.list.clear();
        g.list << "NJ,NE,NI,IT,DS,DSO,DF,DFO = " << n << NE << NI << (IT ? 1 : 0) << As << As_old << Af << Af_old;
        io::cached_format("(A,4I6,4E13.4)").write(io::get(kJetLogUnit), g.list);
      };
      if (NE == 2 || (JPLOGOPT(n) == 1 && NE % 100 == 0)) iteration_line();

      const float cb = c.b * c.cphi;
      const char* end = nullptr;
      float zend = c.z, zlim = 0.0f;
      if (NI > JPMAXIT(n)) {
        KFLAG = 1;
        iteration_line();
        g.list.clear();
        g.list << " MAXIMUM ITERATIONS EXCEEDED NE,NI = " << NE << NI;
        announce(fline("(A,2I6)"));
        ended = true;
      } else if (JPPENOPT(n) == 1 && c.z > surface) {
        end = " JET/PLUME CTRLN PEN SURF NJ,NE,NI,Z,ZS = ", zlim = surface;
      } else if (JPPENOPT(n) == 1 && c.z < bed) {
        end = " JET/PLUME CTRLN PEN BOTT NJ,NE,NI,Z,ZB = ", zlim = bed;
      } else if (JPPENOPT(n) == 2 && c.z + cb > surface) {
        end = " JET/PLUME BNDRY PEN SURF NJ,NE,NI,Z,ZS = ", zend = c.z + cb, zlim = surface;
      } else if (JPPENOPT(n) == 2 && c.z - cb < bed) {
        end = " JET/PLUME BNDRY PEN BOTT NJ,NE,NI,Z,ZB = ", zend = c.z - cb, zlim = bed;
      } else if ((c.rho >= rho0 && (rhoa - c.rho) / rhoa < 0.0f) || (c.rho < rho0 && (rhoa - c.rho) / rhoa > 0.0f)) {
        announce(step_line(" JET/PLUME AT NEUTRAL LEVEL NJ,NE,NI,Z  = ", n, NE, NI, c.z, 0.0f, false));
        jet_log(entrainment_line(" JPENT ", n, TIME));
        ended = true;
      } else if (!IT && NI > 1) {
        break;
      }
      if (end) {
        announce(step_line(end, n, NE, NI, zend, zlim, true));
        jet_log(entrainment_line(" JPENT ", n, TIME));
        ended = true;
      }
      if (ended) break;
      dMs_last = dMs;
      dMf_last = dMf;
    }
    if (ended) {
      accepted_final = false;
      NE_final = NE;
      break;
    }

    // Acceptance: the entrained volume goes to the layer the element is in.
    const float Qn = Q * c.M / p.M;
    if (const int K = layer_of(L, c.z)) {
      QJPENT(K, n) += Qn - Q;
      float* m = &g.mom[static_cast<std::size_t>(3 * (K - 1))];
      m[0] = c.u * c.M;
      m[1] = c.v * c.M;
      m[2] = c.w * c.M;
    }
    Q = Qn;
    sum_entrainment(n);
    if (c.z >= Znext) {
      write_records(n, NE, TIME, c, c.M - p.M, (rhoa - c.rho) / rhoa);
      g.table.add(c);
      Znext += spacing;
    }
    p = c;
    dMs_prev = dMs;
    dMf_prev = dMf;
    P_prev = c.cphi * c.cthr;
    NE_final = NE;
  }

  // The final element: the unaccepted element where a test ended the
  // plume, else the last accepted one.
  const Element& F = accepted_final ? p : c;
  const float QVJTOT = Q * F.M / p.M;
  if (!accepted_final) {
    if (const int K = layer_of(L, F.z)) QJPENT(K, n) += Q * (F.M / p.M - 1.0f);
    sum_entrainment(n);
  }
  announce(entrainment_line(" FINAL JPENT ", n, TIME));
  write_records(n, NE_final, TIME, F, F.M - p.M, (rhoa - F.rho) / rhoa);
  g.table.add(F);
  close_record_files();
  write_near_field(n, TIME, QVJTOT, g.table);
  // The plume goes in at the layer of its final element, also when that
  // element's iteration did not converge: the water it carries has risen
  // that far, and the layer of an earlier call would put it elsewhere.
  const float k = static_cast<float>(KC) * (F.z - bed) * RHP(L);
  const long r = std::isfinite(k) ? std::lround(k) : 1;
  KEFFJP(n) = static_cast<int>(std::clamp<long>(r, 1, KC));
  mb.Ua = a[kUa];
  mb.Va = a[kVa];
  mb.Wa = a[kWa];
  return QVJTOT;
}

void one_jet(int n, float TIME) {
  for (int K = 1; K <= KC; ++K) QJPENT(K, n) = 0.0f;
  QJPENTT(n) = 0.0f;
  std::fill(g.mom.begin(), g.mom.end(), 0.0f);
  open_jet_log(n);
  g.list.clear();
  g.list << " BEGIN JET/PLUME NJP,TIME = " << n << TIME;
  announce(fline("(A,I6,F12.5)"));
  if (N == 1) KEFFJP(n) = KQJP(n);
  if (JPTYPE(n) <= 0) {
    close_jet_log();
    return;
  }
  MomentBlock mb;
  mb.mom = g.mom.data();
  float QVJTOT = 0.0f;
  int KFLAG = 0;
  if (jet_source(n, g.d)) {
    QVJTOT = follow_plume(n, TIME, mb, KFLAG);
  } else {
    KEFFJP(n) = KQJP(n);
    mb.Q0 = g.d.Q0;
  }
  announce(entrainment_line(" JPENT ", n, TIME));
  g.list.clear();
  g.list << " END JET/PLUME NJP,TIME,KFLAG,KEFFJP,KQJP,QVJET,QVJTOT = " << n << TIME << KFLAG << KEFFJP(n)
         << KQJP(n) << g.d.Q0 << QVJTOT;
  announce(fline("(A,I6,F13.5,3I4,2E12.4)"));
  close_jet_log();
  write_moment_block(n, mb);
}

}  // namespace

void JETPLUME() {
  outfile::open_append(88, "JPBUG");
  io::close(88, io::CloseMode::Delete);
  const float TIME = outfile::model_time();
  if (NQJPIJ <= 0) return;
  g.mom.assign(static_cast<std::size_t>(3 * std::max(KC, 1)), 0.0f);
  g.cur.c.resize(static_cast<std::size_t>(concentration_count()));
  g.cur.cd.resize(static_cast<std::size_t>(concentration_count()));
  g.cur.tpf.resize(static_cast<std::size_t>(std::max(NTOX, 0)));
  for (int n = 1; n <= NQJPIJ; ++n) one_jet(n, TIME);
  close_moment_file();
}

}  // namespace tamo
