// Red-black solvers of the free-surface system.
//
// RELAX2T works on the solver copy of the five-point system and colours the
// cells by the parity of IL + JL as it sweeps. RELAXRB, RELAXRBV and
// CONGRADRB work on the red-black form: the red cells LRED and the black
// cells LBLACK, each equation scaled to a unit coefficient of its own value,
// with the colour neighbour tables of the grid (IRSB, IRWB, IREB, IRNB for a
// red cell, IBSR, IBWR, IBER, IBNR for a black one). Those tables name 0 for
// a land neighbour or a same-colour connection and count + 1 for no
// neighbour of the other colour; the colour vectors carry a zero entry at
// both ends so that both read as zero.
//
// Reads RSQTOL, MAXITER, RP; writes P, ITER, RSQ (and PRED, PBLACK).
#include <cmath>

#include "solvers/kernels.hpp"
#include "solvers/solver_work.hpp"
#include "solvers/solvers.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/section_timers.hpp"

namespace tamo {

namespace {

constexpr std::string_view kCapLine = "  MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION";

// One half-sweep of RELAX2T over the cells of one colour, in increasing
// cell order with the newest neighbour values; returns the sum of the
// squared residuals found before each cell's update.
float relax2t_half_sweep(int parity, float w) {
  const float* cc = CGCC.data();
  const float* cs = CGCS.data();
  const float* cw = CGCW.data();
  const float* ce = CGCE.data();
  const float* cn = CGCN.data();
  const float* f = CGFP.data();
  const int* il = IL.data();
  const int* jl = JL.data();
  const int* ln = LNCELL.data();
  const int* ls = LSCELL.data();
  float* p = P.data();
  float s = 0.0f;
  for (int i = 1; i <= LA - 1; ++i) {  // slot of cell L = i + 1
    if (((il[i] + jl[i]) & 1) != parity) continue;
    const float r = cc[i] * p[i] + cs[i] * p[ls[i] - 1] + cw[i] * p[i - 1] + ce[i] * p[i + 1] +
                    cn[i] * p[ln[i] - 1] - f[i];
    p[i] = p[i] - w * r / cc[i];
    s = s + r * r;
  }
  return s;
}

// The coefficient sets of the red and black equations.
struct ColourSet {
  const RArr1 *csr, *cwr, *cer, *cnr, *csb, *cwb, *ceb, *cnb;
};
ColourSet colour_set(bool three_level) {
  if (three_level)
    return {&CSRED3, &CWRED3, &CERED3, &CNRED3, &CSBLK3, &CWBLK3, &CEBLK3, &CNBLK3};
  return {&CSRED2, &CWRED2, &CERED2, &CNRED2, &CSBLK2, &CWBLK2, &CEBLK2, &CNBLK2};
}

// A colour vector with bounds 0..n+1 whose spare ends are zero.
void ensure_colour_vector(RArr1& v, int n) {
  v.ensure(Dim(0, n + 1));
  v(0) = 0.0f;
  v(n + 1) = 0.0f;
}

void gather_colours() {
  ensure_colour_vector(PRED, NRED);
  ensure_colour_vector(PBLACK, NBLACK);
  for (int i = 1; i <= NRED; ++i) PRED(i) = P(LRED(i));
  for (int j = 1; j <= NBLACK; ++j) PBLACK(j) = P(LBLACK(j));
}

void scatter_colours() {
  for (int i = 1; i <= NRED; ++i) P(LRED(i)) = PRED(i);
  for (int j = 1; j <= NBLACK; ++j) P(LBLACK(j)) = PBLACK(j);
}

// Sum of the four neighbour terms of red entry i (the other colour's
// values in v), in the order south, west, east, north.
inline float red_neighbours(const ColourSet& c, const RArr1& v, int i) {
  return (*c.csr)(i) * v(IRSB(i)) + (*c.cwr)(i) * v(IRWB(i)) + (*c.cer)(i) * v(IREB(i)) +
         (*c.cnr)(i) * v(IRNB(i));
}
inline float black_neighbours(const ColourSet& c, const RArr1& v, int j) {
  return (*c.csb)(j) * v(IBSR(j)) + (*c.cwb)(j) * v(IBWR(j)) + (*c.ceb)(j) * v(IBER(j)) +
         (*c.cnb)(j) * v(IBNR(j));
}

// Residual of red entry i / black entry j of the colour system.
inline float red_residual(const ColourSet& c, int i) {
  return PRED(i) + red_neighbours(c, PBLACK, i) - FPRED(i);
}
inline float black_residual(const ColourSet& c, int j) {
  return PBLACK(j) + black_neighbours(c, PRED, j) - FPBLACK(j);
}

// Condensed operator of the red cells: t = black coefficients applied to v,
// then out = v - red coefficients applied to t.
void condensed(const ColourSet& c, const RArr1& v, RArr1& t, RArr1& out) {
  for (int j = 1; j <= NBLACK; ++j) t(j) = black_neighbours(c, v, j);
  for (int i = 1; i <= NRED; ++i) out(i) = v(i) - red_neighbours(c, t, i);
}

float colour_dot(const RArr1& a, const RArr1& b, int n) {
  return solver_kernels::dot(1, n, a.data(), b.data());
}

}  // namespace

void RELAX2T() {
  if (LA < 2) {
    ITER = 0;
    RSQ = 0.0f;
    return;
  }
  float f2 = 0.0f;
  for (int L = 2; L <= LA; ++L) f2 = f2 + CGFP(L) * CGFP(L);
  const float fnorm = std::sqrt(f2);
  float w = 1.0f;
  for (int k = 1;; ++k) {
    w = k == 1 ? 1.0f : 1.0f / (1.0f - 0.25f * RP * w);
    float s = relax2t_half_sweep(0, w);
    w = k == 1 ? 1.0f / (1.0f - 0.5f * RP) : 1.0f / (1.0f - 0.25f * RP * w);
    s = s + relax2t_half_sweep(1, w);
    // Nothing moved in the first sweep: the guess solved the system (also
    // under a tolerance no residual could meet). The sweep was done: one
    // iteration.
    if (k == 1 && s == 0.0f) {
      ITER = 1;
      RSQ = 0.0f;
      return;
    }
    // Relative to the right side; absolute when the right side is zero.
    const float r = fnorm == 0.0f ? std::sqrt(s) : std::sqrt(s) / fnorm;
    if (r <= RSQTOL) {
      RSQ = r;
      ITER = k;
      return;
    }
    if (!std::isfinite(r) || k >= MAXITER) {
      RSQ = r;
      ITER = k;
      solver_detail::fail_relax2t(!std::isfinite(r));
    }
  }
}

namespace {

// RELAXRB and RELAXRBV: the same iteration; the vector form stores all
// residuals of a colour before updating that colour.
void relax_colours(int istl, bool vector_form) {
  const ColourSet c = colour_set(istl == 3);
  gather_colours();
  solver_detail::SolverWork& w = solver_detail::work();
  if (vector_form) {
    w.RESRED.ensure(Dim(0, NRED + 1));
    w.RESBLK.ensure(Dim(0, NBLACK + 1));
  }
  const float rp = RP;
  for (int k = 1;; ++k) {
    float s = 0.0f;
    if (!vector_form) {
      for (int i = 1; i <= NRED; ++i) {
        const float r = red_residual(c, i);
        PRED(i) = PRED(i) - rp * r;
        s = s + r * r;
      }
      for (int j = 1; j <= NBLACK; ++j) {
        const float r = black_residual(c, j);
        PBLACK(j) = PBLACK(j) - rp * r;
        s = s + r * r;
      }
    } else {
      for (int i = 1; i <= NRED; ++i) w.RESRED(i) = red_residual(c, i);
      for (int i = 1; i <= NRED; ++i) PRED(i) = PRED(i) - rp * w.RESRED(i);
      for (int j = 1; j <= NBLACK; ++j) w.RESBLK(j) = black_residual(c, j);
      for (int j = 1; j <= NBLACK; ++j) PBLACK(j) = PBLACK(j) - rp * w.RESBLK(j);
      for (int i = 1; i <= NRED; ++i) s = s + w.RESRED(i) * w.RESRED(i);
      for (int j = 1; j <= NBLACK; ++j) s = s + w.RESBLK(j) * w.RESBLK(j);
    }
    // The first sweep found every equation solved: one iteration done.
    if (k == 1 && s == 0.0f) {
      RSQ = 0.0f;
      ITER = 1;
      scatter_colours();
      return;
    }
    if (s <= RSQTOL) {
      RSQ = s;
      ITER = k;
      scatter_colours();
      return;
    }
    if (!std::isfinite(s) || k >= MAXITER) {
      RSQ = s;
      ITER = k;
      // Both forms stop at the cap with its line: a stop without a word
      // would leave the modeller nothing to go on.
      solver_detail::fail_plain(kCapLine, !std::isfinite(s));
    }
  }
}

}  // namespace

void RELAXRB(int ISTL) { relax_colours(ISTL, false); }

void RELAXRBV(int ISTL) { relax_colours(ISTL, true); }

void CONGRADRB(int ISTL) {
  SectionTimer timer;
  const ColourSet c = colour_set(ISTL != 2);
  solver_detail::SolverWork& w = solver_detail::work();
  for (RArr1* v : {&w.RRES, &w.RDIR, &w.RADIR, &w.RFP}) ensure_colour_vector(*v, NRED);
  for (RArr1* v : {&w.TBLK, &w.FPB}) ensure_colour_vector(*v, NBLACK);

  // Right side of the red cells with the black values eliminated.
  for (int j = 1; j <= NBLACK; ++j) w.FPB(j) = FPBLACK(j);
  for (int i = 1; i <= NRED; ++i) w.RFP(i) = FPRED(i) - red_neighbours(c, w.FPB, i);
  gather_colours();

  condensed(c, PRED, w.TBLK, w.RADIR);
  for (int i = 1; i <= NRED; ++i) {
    w.RRES(i) = w.RFP(i) - w.RADIR(i);
    w.RDIR(i) = w.RRES(i);
  }

  int iter = 0;
  if (colour_dot(w.RRES, w.RRES, NRED) != 0.0f) {
    for (int k = 1;; ++k) {
      condensed(c, w.RDIR, w.TBLK, w.RADIR);
      const float dad = colour_dot(w.RDIR, w.RADIR, NRED);
      const float alpha = colour_dot(w.RRES, w.RDIR, NRED) / dad;
      for (int i = 1; i <= NRED; ++i) {
        PRED(i) = PRED(i) + alpha * w.RDIR(i);
        w.RRES(i) = w.RRES(i) - alpha * w.RADIR(i);
      }
      const float eps = colour_dot(w.RRES, w.RRES, NRED);
      if (eps <= RSQTOL) {
        iter = k;
        break;
      }
      if (!std::isfinite(eps) || k >= MAXITER) {
        RSQ = eps;
        ITER = k;
        solver_detail::fail_plain(kCapLine, !std::isfinite(eps));
      }
      const float beta = -colour_dot(w.RRES, w.RADIR, NRED) / dad;
      for (int i = 1; i <= NRED; ++i) w.RDIR(i) = w.RRES(i) + beta * w.RDIR(i);
    }
  }
  ITER = iter;

  // Black cells from their equations with the red solution.
  for (int j = 1; j <= NBLACK; ++j) PBLACK(j) = FPBLACK(j) - black_neighbours(c, PRED, j);

  float rsq = 0.0f;
  for (int j = 1; j <= NBLACK; ++j) {
    const float r = black_residual(c, j);
    rsq = rsq + r * r;
  }
  for (int i = 1; i <= NRED; ++i) {
    const float r = red_residual(c, i);
    rsq = rsq + r * r;
  }
  RSQ = rsq;
  if (!std::isfinite(rsq)) solver_detail::fail_plain(kCapLine, true);
  scatter_colours();
  timer.add_to(TCONG, &WTCONG);
}

}  // namespace tamo
