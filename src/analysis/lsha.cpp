// Least-squares harmonic analysis at the locations of card 83.
//
// During the analysed record each sampling call adds one sample to the sums
// of the normal equations (src/state/analysis.hpp): the cosine and sine of
// every tidal constituent at the sample time and, per location, the surface
// elevation, the depth-mean velocity and, per layer, salinity and the layer
// velocity, all rotated to east and north, the velocities at the cell
// centre by the time series' face-to-centre rule. The final call
// (LSHAFIN = 1) forms the normal matrix once, decomposes it, solves one
// right-hand side per reported series and writes amplitudes, phases and
// current ellipses to "LSHA.OUT" (unit 97). The harmonics are fitted
// together with a constant mean or, with ILSHATRD = 1, with a linear trend
// P0 + P1 T (T in s of model time), whose coefficients the report gives.
//
// Fields read: N, DT, TUNIT, TSTART, TIMESEC, IDTDYN, KC, NTIDCON,
// TCSYMBOL, TCPERIOD, P, HP, UHDYE, VHDXE, U, V, SAL, LIJMAP, LNCELL, DXCELL,
// DYCELL, PBMASK, ROTEU, ROTEV, ROTNU, ROTNV, GI, PI, PI2 and the controls of
// cards 82 and 83. Written: the sums, LSTIME0, LLSHA, ILSHA1ST, "LSHA.OUT".
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/svd.hpp"
#include "output/cell_centre.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/analysis.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

constexpr int kUnit = 97;
enum Series { Scalar = 1, East = 2, North = 3 };

void clear_sums() {
  LSTIME0 = LSCOUNT = LSSUMT = LSSUMT2 = 0.0;
  for (DArr1* a : {&LSSUMC, &LSSUMS, &LSSUMTC, &LSSUMTS}) a->fill(0.0);
  for (DArr2* a : {&LSGCC, &LSGSS, &LSGCS, &LSGSC, &LSPHI, &LSTPHI}) a->fill(0.0);
  for (auto* a : {&LSPHIC, &LSPHIS, &LSPHIK, &LSTPHIK}) a->fill(0.0);
  for (auto* a : {&LSPHICK, &LSPHISK}) a->fill(0.0);
  for (int l = 1; l <= NLSHALOC; ++l) LLSHA(l) = LIJMAP(ILSHALOC(l), JLSHALOC(l));
  ILSHA1ST = 0;
}

// East and north components of a cell-frame velocity (u, v) at cell L.
void rotate(int L, float u, float v, float& ue, float& vn) {
  ue = ROTEU(L) * u + ROTEV(L) * v;
  vn = ROTNU(L) * u + ROTNV(L) * v;
}

void take_sample() {
  const int M = NTIDCON;
  const float T = IDTDYN == 0 ? TUNIT * TSTART + DT * static_cast<float>(N) : TIMESEC;
  // The trend's time, from the first sample on, in double precision: a
  // single-precision model time of tens of days keeps only a quarter second.
  const double tmodel = IDTDYN == 0 ? double(TUNIT) * TSTART + double(DT) * N : TIMESEC;
  if (LSCOUNT == 0.0) LSTIME0 = tmodel;
  const double t = tmodel - LSTIME0;
  // Cosine and sine of each constituent; the exact remainder by the period
  // keeps the argument small at any model time.
  static std::vector<double> cw, sw;  // grown once to the constituent count
  if (static_cast<int>(cw.size()) < M) {
    cw.resize(static_cast<std::size_t>(M));
    sw.resize(static_cast<std::size_t>(M));
  }
  double* c = cw.data();
  double* s = sw.data();
  for (int m = 1; m <= M; ++m) {
    const float tcp = TCPERIOD(m);
    const float r = static_cast<float>(std::fmod(static_cast<double>(T), static_cast<double>(tcp)));
    const float theta = r * PI2 / tcp;
    c[m - 1] = std::cos(theta);
    s[m - 1] = std::sin(theta);
  }
  LSCOUNT += 1.0;
  LSSUMT += t;
  LSSUMT2 += t * t;
  for (int m = 1; m <= M; ++m) {
    LSSUMC(m) += c[m - 1];
    LSSUMS(m) += s[m - 1];
    LSSUMTC(m) += t * c[m - 1];
    LSSUMTS(m) += t * s[m - 1];
    for (int n = 1; n <= M; ++n) {
      LSGCC(n, m) += c[n - 1] * c[m - 1];
      LSGSS(n, m) += s[n - 1] * s[m - 1];
      LSGCS(n, m) += c[n - 1] * s[m - 1];
      LSGSC(n, m) += s[n - 1] * c[m - 1];
    }
  }
  for (int l = 1; l <= NLSHALOC; ++l) {
    const int L = LLSHA(l);
    if (L < 2 || L > LA) continue;
    const int LN = LNCELL(L);
    // A cell without water has no velocity.
    const bool wet = HP(L) > 0.0f;
    const float w = face_to_centre(L);
    float phi[4];
    phi[Scalar] = GI * P(L);
    const float u = wet ? w * (UHDYE(L) + UHDYE(L + 1)) / (DYCELL(L) * HP(L)) : 0.0f;
    const float v = wet ? w * (VHDXE(L) + VHDXE(LN)) / (DXCELL(L) * HP(L)) : 0.0f;
    rotate(L, u, v, phi[East], phi[North]);
    for (int q = 1; q <= 3; ++q) {
      const double f = phi[q];
      LSPHI(l, q) += f;
      LSTPHI(l, q) += t * f;
      for (int m = 1; m <= M; ++m) {
        LSPHIC(l, m, q) += f * c[m - 1];
        LSPHIS(l, m, q) += f * s[m - 1];
      }
    }
    for (int k = 1; k <= KC; ++k) {
      phi[Scalar] = SAL(L, k);
      const float uk = wet ? w * (U(L, k) + U(L + 1, k)) : 0.0f;
      const float vk = wet ? w * (V(L, k) + V(LN, k)) : 0.0f;
      rotate(L, uk, vk, phi[East], phi[North]);
      for (int q = 1; q <= 3; ++q) {
        const double f = phi[q];
        LSPHIK(k, l, q) += f;
        LSTPHIK(k, l, q) += t * f;
        for (int m = 1; m <= M; ++m) {
          LSPHICK(k, l, m, q) += f * c[m - 1];
          LSPHISK(k, l, m, q) += f * s[m - 1];
        }
      }
    }
  }
}

// ---- The fit ---------------------------------------------------------------

// The sums of one series: alone, times t, times each C_m and S_m.
struct SeriesSums {
  double sum, tsum;
  std::vector<double> csum, ssum;
};

SeriesSums location_series(int l, int q) {
  SeriesSums r{LSPHI(l, q), LSTPHI(l, q), {}, {}};
  for (int m = 1; m <= NTIDCON; ++m) {
    r.csum.push_back(LSPHIC(l, m, q));
    r.ssum.push_back(LSPHIS(l, m, q));
  }
  return r;
}

SeriesSums layer_series(int k, int l, int q) {
  SeriesSums r{LSPHIK(k, l, q), LSTPHIK(k, l, q), {}, {}};
  for (int m = 1; m <= NTIDCON; ++m) {
    r.csum.push_back(LSPHICK(k, l, m, q));
    r.ssum.push_back(LSPHISK(k, l, m, q));
  }
  return r;
}

// One fitted series: the trend P0 + P1 T (T in s of model time) or the
// mean, and per constituent the cosine and sine coefficients a, b.
struct Fit {
  double p0 = 0, p1 = 0, mean = 0;
  std::vector<double> a, b;
};

// One least-squares system for every series: the mean (the trend's
// intercept), in trend mode the trend's slope, then a_1..a_M and b_1..b_M.
// The trend is fitted together with the constituents because over a finite
// record a straight line is not orthogonal to them: removed first, it would
// take part of the tide with it. Its column is the time from the first
// sample divided by the record's root-mean-square time, so that it is of
// the size of the others. Normal matrix, decomposition and solutions are in
// double precision, rounded once when printed.
class Fitter {
 public:
  Fitter() : M_(NTIDCON), trend_(ILSHATRD == 1), o_(trend_ ? 2 : 1), nu_(2 * M_ + o_) {
    ld_ = std::max(22, nu_);
    A_.assign(static_cast<std::size_t>(ld_) * ld_, 0.0);
    V_.assign(static_cast<std::size_t>(ld_) * ld_, 0.0);
    W_.assign(static_cast<std::size_t>(ld_), 0.0);
    B_.assign(static_cast<std::size_t>(ld_), 0.0);
    X_.assign(static_cast<std::size_t>(ld_), 0.0);
    tscale_ = LSCOUNT > 0.0 ? std::sqrt(LSSUMT2 / LSCOUNT) : 0.0;
    if (!(tscale_ > 0.0)) tscale_ = 1.0;
  }
  int nu() const { return nu_; }
  bool trend() const { return trend_; }
  float singular_value(int j) const { return static_cast<float>(W_[static_cast<std::size_t>(j)]); }
  int unconverged() const { return unconverged_; }
  int left_out() const { return left_out_; }
  float threshold() const { return static_cast<float>(threshold_); }

  void decompose() {
    const int M = M_, o = o_;
    const double r = 1.0 / tscale_;
    a(1, 1) = LSCOUNT;
    if (trend_) {
      a(1, 2) = a(2, 1) = LSSUMT * r;
      a(2, 2) = LSSUMT2 * r * r;
    }
    for (int m = 1; m <= M; ++m) {
      a(1, o + m) = a(o + m, 1) = LSSUMC(m);
      a(1, o + M + m) = a(o + M + m, 1) = LSSUMS(m);
      if (trend_) {
        a(2, o + m) = a(o + m, 2) = LSSUMTC(m) * r;
        a(2, o + M + m) = a(o + M + m, 2) = LSSUMTS(m) * r;
      }
    }
    for (int n = 1; n <= M; ++n)
      for (int m = 1; m <= M; ++m) {
        a(o + n, o + m) = LSGCC(n, m);
        a(o + n, o + M + m) = LSGCS(n, m);
        a(o + M + n, o + m) = LSGSC(n, m);
        a(o + M + n, o + M + m) = LSGSS(n, m);
      }
    unconverged_ = SVDDECOMP(A_.data(), nu_, nu_, ld_, ld_, W_.data(), V_.data());
    // The samples are single-precision model fields: values below their
    // rounding level relative to the largest carry no information, and the
    // back-substitution leaves them out, giving the minimum-norm fit.
    double wmax = 0.0;
    for (int j = 0; j < nu_; ++j) wmax = std::max(wmax, W_[static_cast<std::size_t>(j)]);
    threshold_ = static_cast<double>(nu_) * FLT_EPSILON * wmax;
    Wcut_ = W_;
    left_out_ = 0;
    for (int j = 0; j < nu_; ++j)
      if (Wcut_[static_cast<std::size_t>(j)] <= threshold_) {
        Wcut_[static_cast<std::size_t>(j)] = 0.0;
        ++left_out_;
      }
  }

  Fit solve(const SeriesSums& s) {
    const int M = M_, o = o_;
    B_[0] = s.sum;
    if (trend_) B_[1] = s.tsum / tscale_;
    for (int m = 1; m <= M; ++m) {
      B_[o + m - 1] = s.csum[m - 1];
      B_[o + M + m - 1] = s.ssum[m - 1];
    }
    SVDBACKSUB(A_.data(), Wcut_.data(), V_.data(), nu_, nu_, ld_, ld_, B_.data(), X_.data());
    Fit f;
    if (trend_) {
      // Back from the first sample's time to model time zero.
      f.p1 = X_[1] / tscale_;
      f.p0 = X_[0] - f.p1 * LSTIME0;
    } else {
      f.mean = X_[0];
    }
    for (int m = 1; m <= M; ++m) {
      f.a.push_back(X_[o + m - 1]);
      f.b.push_back(X_[o + M + m - 1]);
    }
    return f;
  }

 private:
  double& a(int i, int j) {
    return A_[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * ld_];
  }
  int M_;
  bool trend_;
  int o_;  // coefficients before the constituents': the mean, and the slope in trend mode
  int nu_;
  int ld_ = 22;
  double tscale_ = 1.0;  // (s) root-mean-square time of the samples from the first
  std::vector<double> A_, V_, W_, Wcut_, B_, X_;
  int unconverged_ = 0, left_out_ = 0;
  double threshold_ = 0.0;
};

// Phase angle of (b, a), 999999 when both are exactly zero (double).
double angle(double b, double a) { return a == 0.0 && b == 0.0 ? 999999.0 : std::atan2(b, a); }

// Amplitude and phase lag (s, 0..TCP) of a cosine coefficient a and a sine
// coefficient b of constituent m.
void amplitude_phase(double da, double db, int m, float& amp, float& tau) {
  const double tcp = TCPERIOD(m);
  amp = static_cast<float>(std::sqrt(da * da + db * db));
  double t = angle(db, da) * tcp / static_cast<double>(PI2);
  if (t < 0.0) t += tcp;
  tau = static_cast<float>(t);
}

struct Ellipse {
  float amu, phu, amv, phv, maj, min, ang, phe;
};

Ellipse ellipse(double au, double bu, double av, double bv, int m, bool trend) {
  Ellipse e{};
  amplitude_phase(au, bu, m, e.amu, e.phu);
  amplitude_phase(av, bv, m, e.amv, e.phv);
  const double a1 = au + bv, b1 = av - bu, a2 = au - bv, b2 = av + bu;
  const double wp = 0.5 * std::sqrt(a1 * a1 + b1 * b1), wm = 0.5 * std::sqrt(a2 * a2 + b2 * b2);
  const double thp = angle(b1, a1), thm = angle(b2, a2);
  const double pi = PI, tcp = TCPERIOD(m);
  double ang = (thp + thm) * 90.0 / pi;
  double phe = (thm - thp) * tcp * 0.25 / pi;
  if (trend) {
    if (phe < 0.0) phe += tcp;
  } else {
    if (ang < 0.0) ang += 180.0;
    if (phe < 0.0) phe += 0.5 * tcp;
    if (phe > 0.5 * tcp) phe -= 0.5 * tcp;
  }
  e.maj = static_cast<float>(wp + wm);
  e.min = static_cast<float>(wp - wm);
  e.ang = static_cast<float>(ang);
  e.phe = static_cast<float>(phe);
  return e;
}

// ---- "LSHA.OUT" ------------------------------------------------------------

class Report {
 public:
  explicit Report(io::Unit& u) : u_(u) {}
  void line(const char* fmt, std::initializer_list<io::FValue> v, int empty = 0) {
    u_.write_line(io::fstring(fmt, v));
    blank(empty);
  }
  void blank(int n) {
    for (int i = 0; i < n; ++i) u_.write_line("");
  }
  // Titles and names are blank-padded to their fields (an A field wider
  // than its text would right-justify it).
  void title(const std::string& t) { line("(1X,A80)", {padded(t, 80)}, 2); }  // R1
  void location(int l) {                                                      // R5
    line("(1X,A20,4X,'I=',I5,4X,'J=',I5)", {name(l), ILSHALOC(l), JLSHALOC(l)}, 2);
  }
  void location(int l, int k) {                                               // R6
    line("(1X,A20,4X,'I=',I5,4X,'J=',I5,4X,'K=',I5)", {name(l), ILSHALOC(l), JLSHALOC(l), k}, 2);
  }
  void values(const std::vector<float>& v, const char* fmt) {                 // R19, R20
    for (float x : v) line(fmt, {x});
  }

 private:
  static std::string padded(std::string t, std::size_t n) {
    t.resize(n, ' ');
    return t;
  }
  static std::string name(int l) {
    return padded(l - 1 < static_cast<int>(LSHANAME.size()) ? LSHANAME[static_cast<std::size_t>(l - 1)]
                                                            : std::string(),
                  20);
  }
  io::Unit& u_;
};

std::string symbol(int m) {
  std::string s = m < static_cast<int>(TCSYMBOL.size()) ? TCSYMBOL[static_cast<std::size_t>(m)] : std::string();
  s.resize(5, ' ');
  return s;
}

// A scalar section: surface elevation (hours in trend mode, seconds in mean
// mode for the phase list) or salinity of one layer (hours in both).
void scalar_section(Report& r, const Fit& f, bool trend, bool phase_in_seconds) {
  if (trend) {
    r.line("('  INTERSEPT=',2X,E12.4)", {float(f.p0)}, 2);
    r.line("('  SLOPE=',2X,E12.4)", {float(f.p1)}, 2);
  } else {
    r.line("('  MEAN=',2X,E12.4)", {float(f.mean)}, 2);
  }
  r.line("('  SYMBOL',3X,'TCP',12X,'AMPLITUDE',6X,'PHASE')", {}, 1);
  std::vector<float> amp, hours, secs;
  for (int m = 1; m <= NTIDCON; ++m) {
    float a = 0, tau = 0;
    amplitude_phase(f.a[m - 1], f.b[m - 1], m, a, tau);
    r.line("(1X,A5,3X,E12.4,3X,E12.4,3X,E12.4)", {symbol(m), TCPERIOD(m), a, tau}, 1);
    amp.push_back(a);
    hours.push_back(tau / 3600.0f);
    secs.push_back(tau);
  }
  r.blank(3);
  r.values(amp, "(1X,F12.3)");
  r.blank(3);
  if (phase_in_seconds) r.values(secs, "(F10.0)");
  else r.values(hours, "(1X,F12.3)");
  r.blank(5);
}

// A velocity section; the ellipse phase list in hours in trend mode and in
// seconds in mean mode, as R20 for the depth mean and R19 for a layer.
void velocity_section(Report& r, const Fit& fu, const Fit& fv, bool trend, bool layer) {
  if (trend) {
    r.line("('  U INTERSEPT=',2X,E12.4,4X,'V INTERSEPT=',2X,E12.4)", {float(fu.p0), float(fv.p0)}, 2);
    r.line("('  U SLOPE=',2X,E12.4,4X,'V SLOPE=',2X,E12.4)", {float(fu.p1), float(fv.p1)}, 2);
  } else {
    r.line("('  U MEAN=',2X,E12.4,4X,'V MEAN=',2X,E12.4)", {float(fu.mean), float(fv.mean)}, 2);
  }
  std::vector<Ellipse> e;
  for (int m = 1; m <= NTIDCON; ++m)
    e.push_back(ellipse(fu.a[m - 1], fu.b[m - 1], fv.a[m - 1], fv.b[m - 1], m, trend));
  const char* row = "(1X,A5,5(3X,E12.4))";
  r.line("('  SYMBOL',3X,'TCP',12X,'AMU',12X,'PHU',12X,'AMV',12X,'PHV')", {}, 1);
  for (int m = 1; m <= NTIDCON; ++m) {
    const Ellipse& x = e[static_cast<std::size_t>(m - 1)];
    r.line(row, {symbol(m), TCPERIOD(m), x.amu, x.phu, x.amv, x.phv}, 1);
  }
  r.blank(5);
  r.line("('  SYMBOL',3X,'TCP',12X,'MAJ',12X,'MIN',12X,'ANG',12X,'PHE')", {}, 1);
  for (int m = 1; m <= NTIDCON; ++m) {
    const Ellipse& x = e[static_cast<std::size_t>(m - 1)];
    r.line(row, {symbol(m), TCPERIOD(m), x.maj, x.min, x.ang, x.phe}, 1);
  }
  std::vector<float> maj, mn, ang, phe;
  for (const Ellipse& x : e) {
    maj.push_back(x.maj);
    mn.push_back(x.min);
    ang.push_back(x.ang);
    phe.push_back(trend ? x.phe / 3600.0f : x.phe);
  }
  for (const std::vector<float>* list : {&maj, &mn, &ang}) {
    r.blank(3);
    r.values(*list, "(1X,F12.3)");
  }
  r.blank(3);
  r.values(phe, !trend && !layer ? "(F10.0)" : "(1X,F12.3)");
  r.blank(5);
}

// Samples the fit needs, and whether the sums allow it.
int samples_needed() { return ILSHATRD == 1 ? 2 * NTIDCON + 2 : 2 * NTIDCON + 1; }

bool sums_finite() {
  auto finite = [](const auto& a) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!std::isfinite(a.data()[i])) return false;
    return true;
  };
  if (!std::isfinite(LSCOUNT) || !std::isfinite(LSSUMT) || !std::isfinite(LSSUMT2)) return false;
  return finite(LSSUMC) && finite(LSSUMS) && finite(LSSUMTC) && finite(LSSUMTS) && finite(LSGCC) &&
         finite(LSGSS) && finite(LSGCS) && finite(LSGSC) && finite(LSPHI) && finite(LSTPHI) &&
         finite(LSPHIC) && finite(LSPHIS) && finite(LSPHIK) && finite(LSTPHIK) && finite(LSPHICK) &&
         finite(LSPHISK);
}

void final_analysis() {
  const bool trend = ILSHATRD == 1;
  const std::string mode = trend ? "TREND, P0+P1DT1*T, REMOVED" : "TREND NOT REMOVED";
  io::open(kUnit, "LSHA.OUT");
  io::close(kUnit, io::CloseMode::Delete);
  io::open(kUnit, "LSHA.OUT");
  io::Unit& u = io::get(kUnit);
  Report r(u);

  // Too few samples, a trend of coincident times or sums that stopped being
  // numbers allow no fit: say so instead of writing what a division by zero
  // gives.
  const int taken = static_cast<int>(LSCOUNT);
  const double D = LSCOUNT * LSSUMT2 - LSSUMT * LSSUMT;
  if (taken < samples_needed() || (trend && !(D > 0.0)) || !sums_finite()) {
    const std::string why = io::fstring("('  NO HARMONIC FIT: ',I8,' SAMPLES TAKEN,',I5,' NEEDED')",
                                        {taken, samples_needed()});
    r.title(mode);
    u.write_line(why);
    r.blank(5);
    io::close(kUnit);
    for (int unit : {6, 7})
      if (io::Unit* o = io::find(unit)) o->write_line(why);
    return;
  }

  Fitter fit;
  fit.decompose();
  r.title(mode);
  r.line("('  SINGULAR VALUES')", {}, 2);
  for (int j = 0; j < fit.nu(); ++j) r.line("(1X,E12.4)", {fit.singular_value(j)});
  if (fit.left_out() > 0)
    r.line("('  RANK-DEFICIENT HARMONIC FIT:',I3,' OF',I3,' SINGULAR VALUES LEFT OUT, BELOW',E12.4)",
           {fit.left_out(), fit.nu(), fit.threshold()});
  if (fit.unconverged() > 0)
    r.line("('  SINGULAR VALUE DECOMPOSITION:',I3,' VALUES NOT CONVERGED IN 30 SWEEPS')",
           {fit.unconverged()});
  r.blank(5);

  const std::string removed = trend ? ", TREND REMOVED" : ", NO TREND REMOVED";
  for (int l = 1; l <= NLSHALOC; ++l)
    if (LSHASEL(l) == 1) {
      r.title("FREE SURFACE DISPLACEMENT" + removed);
      r.location(l);
      scalar_section(r, fit.solve(location_series(l, Scalar)), trend, !trend);
    }
  for (int l = 1; l <= NLSHALOC; ++l)
    if (LSHASAL(l) == 1)
      for (int k = 1; k <= KC; ++k) {
        r.title("SALINITY" + removed);
        r.location(l, k);
        scalar_section(r, fit.solve(layer_series(k, l, Scalar)), trend, false);
      }
  for (int l = 1; l <= NLSHALOC; ++l)
    if (LSHAUVE(l) == 1) {
      r.title("HORIZONTAL EXTERNAL MODE VELOCITY" + removed);
      r.location(l);
      const Fit fu = fit.solve(location_series(l, East));
      const Fit fv = fit.solve(location_series(l, North));
      velocity_section(r, fu, fv, trend, false);
    }
  for (int l = 1; l <= NLSHALOC; ++l)
    if (LSHAUV(l) == 1)
      for (int k = 1; k <= KC; ++k) {
        r.title("HORIZONTAL VELOCITY" + removed);
        r.location(l, k);
        const Fit fu = fit.solve(layer_series(k, l, East));
        const Fit fv = fit.solve(layer_series(k, l, North));
        velocity_section(r, fu, fv, trend, true);
      }
  io::close(kUnit);
}

}  // namespace

void LSHA() {
  if (ILSHA1ST == 1) clear_sums();
  if (LSHAFIN == 1) {
    final_analysis();
    return;
  }
  take_sample();
}

int lsha_samples_due() {
  if (NLSHANXT < 1 || NLSHANXT > NSTEPS) return 0;
  const int inc = NSTEPREF / 24;
  if (inc <= 0) return 1;
  return (NSTEPS - NLSHANXT) / inc + 1;
}

void check_lsha_record() {
  if (ILSHA != 1) return;
  const int due = lsha_samples_due();
  if (due >= samples_needed()) return;
  fatal(" THE HARMONIC ANALYSIS OF CARD 82 TAKES " + std::to_string(due) + " SAMPLES; ITS FIT NEEDS " +
            std::to_string(samples_needed()),
        {6, 8, 7});
}

}  // namespace tamo
