// The sediment oxygen demand of one cell: the residual SMSOD (demand the
// layer balances give at a trial SOD, minus the trial), Brent's root search
// ZBRENT on it, and the two-by-two solver SMSOLV2 of the layer balances.
// Everything works on the cell's own SodCell, so cells can be solved side
// by side.
#include <algorithm>
#include <cmath>

#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/diagenesis.hpp"
#include "waterquality/diagenesis.hpp"

namespace tamo::sm {

bool solve2(float& X1, float& X2, float A11, float A22, float K21, float K12, float B1, float B2, Singular& bad) {
  const float det = A11 * A22 - K12 * K21;
  if (det == 0.0f) {
    bad = Singular{A11, -K12, -K21, A22, B1, B2};
    return false;
  }
  const float rdet = 1.0f / det;
  X1 = (A22 * B1 + K12 * B2) * rdet;
  X2 = (A11 * B2 + K21 * B1) * rdet;
  return true;
}

void singular_stop(const Singular& b) {
  io::list_write(6, {"SINGULAR MATRIX: A11, A12, A21, A22, B11, B22"});
  io::list_write(6, {b.a11, b.a12, b.a21, b.a22, b.b1, b.b2});
  stop_run(1, "SINGULAR MATRIX: A11, A12, A21, A22, B11, B22");
}

void SMSOLV2(float& X1, float& X2, float A11, float A22, float K21, float K12, float B1, float B2) {
  Singular bad;
  if (!solve2(X1, X2, A11, A22, K21, K12, B1, B2, bad)) singular_stop(bad);
}

namespace {

// One residual evaluation; a singular balance marks the cell and ends the
// evaluation with a zero residual, which ends the search.
float residual(SodCell& c, float sod) {
  if (c.singular) return 0.0f;
  const float s = sod / (c.O2 + 1.0E-18f);
  c.s = s;
  const float rs = 1.0f / (s + 1.0E-18f);
  // Ammonium, nitrified in layer 1 at q N1.
  const float q = c.XNH4 * rs;
  float n1 = 0, n2 = 0;
  if (!solve2(n1, n2, SMFD1NH4 * s + c.a21N + q, c.a22N, c.a21N, c.a12N, s * c.NH4w, c.b2N, c.bad)) {
    c.singular = true;
    return 0.0f;
  }
  c.G1NH4 = n1;
  c.G2NH4 = n2;
  c.JNIT = q * n1;
  // Nitrate, made by nitrification, denitrified in both layers.
  const float r = c.X1NO3 * rs;
  float m1 = 0, m2 = 0;
  if (!solve2(m1, m2, c.c21 + s + r, c.c22, c.c21, c.c12, c.JNIT + s * c.NO3w, c.b2NO3, c.bad)) {
    c.singular = true;
    return 0.0f;
  }
  c.G1NO3 = m1;
  c.G2NO3 = m2;
  c.JDEN = r * m1 + c.k2NO3 * m2;
  // Carbon demand left after denitrification.
  c.JCP = std::max(c.JC - SMO2NO3 * c.JDEN, 0.0f);
  if (c.SAL > SMSALCR) {
    // Salt water: sulfide, oxidised in layer 1.
    const float u = c.X1H2S * rs;
    float h1 = 0, h2 = 0;
    if (!solve2(h1, h2, c.a21S + u + s * SMFD1H2S, c.a22S, c.a21S, c.a12S, c.b1S, c.b2S + c.JCP, c.bad)) {
      c.singular = true;
      return 0.0f;
    }
    c.G1H2S = h1;
    c.G2H2S = h2;
    c.JAQS = s * SMFD1H2S * h1;
    c.CSOD = u * h1;
    c.JAQM = 0.0f;
    c.JGCH4 = 0.0f;
  } else {
    // Fresh water: methane up to saturation, the rest leaves as gas; the
    // part not oxidised in layer 1 escapes to the water (sech x).
    c.CSODMAX = std::min(std::sqrt(c.CSAT * c.JCP), c.JCP);
    const float x = c.K1CH4 * rs;
    if (x < 80.0f) {
      const float ex = std::exp(x);
      c.JAQM = c.CSODMAX * 2.0f / (ex + 1.0f / ex);
    } else {
      c.JAQM = 0.0f;
    }
    c.JGCH4 = c.JCP - c.CSODMAX;
    c.JAQS = 0.0f;
    c.CSOD = c.CSODMAX - c.JAQM;
  }
  c.NSOD = SMO2NH4 * c.JNIT;
  return c.CSOD + c.NSOD - sod;
}

}  // namespace

float SMSOD(SodCell& c, float sod) {
  const float f = residual(c, sod);
  if (c.singular) singular_stop(c.bad);
  return f;
}

// Brent's method: inverse quadratic interpolation guarded by bisection, on
// the bracket [1.0E-4, 100] g O2/m2/day.
float zbrent_search(SodCell& c, int& flag) {
  constexpr int kItMax = 100;
  constexpr float kEps = 3.0E-8f, kTol = 1.0E-5f;
  flag = 0;
  float a = 1.0E-4f, b = 100.0f;
  float fa = residual(c, a), fb = residual(c, b);
  if (fa * fb > 0.0f) {
    flag = 1;
    return 0.0f;
  }
  float c_ = b, fc = fb, d = 0.0f, e = 0.0f;
  for (int it = 1; it <= kItMax; ++it) {
    if (fb * fc > 0.0f) {
      c_ = a;
      fc = fa;
      d = b - a;
      e = d;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c_;
      c_ = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const float tol1 = 2.0f * kEps * std::fabs(b) + 0.5f * kTol;
    const float xm = 0.5f * (c_ - b);
    if (std::fabs(xm) <= tol1 || fb == 0.0f) return b;
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      const float s = fb / fa;
      float p = 0, q = 0;
      if (a == c_) {
        p = 2.0f * xm * s;
        q = 1.0f - s;
      } else {
        q = fa / fc;
        const float r = fb / fc;
        p = s * (2.0f * xm * q * (q - r) - (b - a) * (r - 1.0f));
        q = (q - 1.0f) * (r - 1.0f) * (s - 1.0f);
      }
      if (p > 0.0f) q = -q;
      p = std::fabs(p);
      if (2.0f * p < std::min(3.0f * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    b += std::fabs(d) > tol1 ? d : std::copysign(tol1, xm);
    fb = residual(c, b);
  }
  flag = 2;
  return b;
}

float ZBRENT(SodCell& c, int& flag) {
  const float sod = zbrent_search(c, flag);
  if (c.singular) singular_stop(c.bad);
  return sod;
}

}  // namespace tamo::sm
