// Cell sweeps shared by the conjugate-gradient solvers of the free-surface
// system.
//
// The five-point product reads the north and south neighbours through the
// tables LNCELL and LSCELL. Reading those tables in every sweep costs memory
// traffic and keeps the loops from vectorising, so each solve first splits
// the water cells into runs of consecutive cells whose north (and south)
// neighbour either advances with the cell (the regular interior of a row-by-
// row numbering) or stays the same (a row along a closed or land boundary,
// whose neighbour is a dummy cell). Inside a run every access is a plain
// unit-stride stream. A cell that carries sub-grid channel link terms is a
// run of its own, computed on the scalar path.
//
// Dot products are formed in LANES independent partial sums per run, added
// lane by lane into the caller's accumulator and summed in a fixed order, so
// the result depends only on the cells of the sweep and never on the
// machine's vector width or the thread that runs it.
//
// Pointers are slot pointers: p[L-1] is the value of cell L (arr.data()).
#pragma once

#include <vector>

namespace tamo::solver_kernels {

inline constexpr int LANES = 16;

struct StencilRun {
  int first = 0, last = -1;  // cells first..last
  int north = 0, south = 0;  // north and south neighbour of the first cell
  int nstep = 1, sstep = 1;  // 1: the neighbour advances with the cell; 0: fixed
  int link = -1;             // index into ChannelTerms::cells for a linked cell
};

// Link terms per linked cell: entries begin..end-1 of the entry table, in
// the order of the links.
struct LinkedCell {
  int cell = 0;
  int begin = 0, end = 0;
};
struct LinkEntry {
  int partner = 0;   // the other cell of the link
  float coef = 0.f;  // link coefficient (enters the operator as -coef)
};
struct ChannelTerms {
  std::vector<LinkedCell> cells;    // sorted by cell
  std::vector<LinkEntry> entries;
  std::vector<int> order;           // scratch of the table build
  bool empty() const { return cells.empty(); }
};

// The five coefficient arrays of the operator (slot pointers) and two facts
// of the copy that let the sweeps read less: symmetric, when every cell's
// east coefficient is bit for bit its east neighbour's west coefficient and
// its north coefficient its north neighbour's south coefficient (the sweeps
// then read CW and CS only, taking the east and north values one cell and
// one row ahead); unit, when the diagonal and its reciprocal are exactly 1
// in every water cell (the sweeps skip both). Either form gives the same
// bits as the five-coefficient one.
struct FivePoint {
  const float* cc;
  const float* cs;
  const float* cw;
  const float* ce;
  const float* cn;
  bool symmetric = false;
  bool unit = false;
};

// The five-point copy of the solver fields, with its symmetric and unit
// facts found by one pass over the water cells 2..la (lncell: the north
// neighbour table). Call once per assembled system.
FivePoint classify_system(const float* cc, const float* cs, const float* cw, const float* ce,
                          const float* cn, const float* cci, const int* lncell, int la);

// The symmetric and unit facts of cells lo..hi alone; the system has a fact
// when every range of a partition of 2..la has it.
struct CopyFacts {
  bool symmetric = true;
  bool unit = true;
};
CopyFacts classify_cells(const FivePoint& a, const float* cci, const int* lncell, int lo, int hi);

// The coast cells of a range, those whose north neighbour is the closed
// cell: the last of them (0 when there is none) and the bits by which the
// north couplings of the others differ from its.
struct CoastCouplings {
  int last = 0;
  unsigned differ = 0;
};
// The facts of cells lo..hi for a solve in which the closed cell lc will
// take the couplings of the cells to it: the north couplings into lc and
// the east coupling into lc are left out (the copy then has the symmetric
// fact when, besides, every coast coupling of the grid agrees), and coast
// receives the range's coast cells.
CopyFacts classify_cells_to_closed(const FivePoint& a, const float* cci, const int* lncell, int lo,
                                   int hi, int lc, CoastCouplings& coast);

// Splits cells lo..hi into runs; out must hold hi - lo + 1 entries. Returns
// the number of runs. terms (may be null) names the linked cells.
int build_runs(int lo, int hi, const int* lncell, const int* lscell, const ChannelTerms* terms,
               StencilRun* out);

// Sweeps over a list of runs. acc receives LANES partial sums.
//   product:        ad = A*x,                    acc += x*ad
//   residual:       r = f - A*x, d = cci*r,      acc += r*d
//   final residual: r = cci*(A*x - f),           acc += r*r
void sweep_product(const StencilRun* runs, int nruns, const FivePoint& a, const ChannelTerms* t,
                   const float* x, float* ad, float* acc);
void sweep_residual(const StencilRun* runs, int nruns, const FivePoint& a, const ChannelTerms* t,
                    const float* x, const float* f, const float* cci, float* r, float* d,
                    float* acc);
void sweep_final_residual(const StencilRun* runs, int nruns, const FivePoint& a,
                          const ChannelTerms* t, const float* x, const float* f,
                          const float* cci, float* r, float* acc);

// Cells lo..hi: p += alpha*d; r -= alpha*ad; with z = cci*r, rz += r*z and
// rr += r*r (LANES partial sums each). A null cci stands for a unit one.
void cg_update(int lo, int hi, float alpha, float* p, float* r, const float* d, const float* ad,
               const float* cci, float* rz, float* rr);
// Cells lo..hi: d = cci*r + beta*d (the new search direction from the
// preconditioned residual); a null cci stands for a unit one.
void cg_direction(int lo, int hi, float beta, const float* cci, const float* r, float* d);

// The product ad = A*d over the runs (no linked cell among them), acc +=
// d*ad, with the new search direction d = cci*r + beta*d formed on the
// way: before each run, of the cells after formed up to the last cell at
// most hi the run reads, formed then advanced to it. The product thus
// reads the direction while it is still in the nearest cache. A run must
// read no cell below the first one formed other than a dummy cell, and the
// runs come in cell order. Same bits as cg_direction followed by
// sweep_product.
void sweep_direction_product(int& formed, int hi, float beta, const float* cci, const float* r,
                             const StencilRun* runs, int nruns, const FivePoint& a, float* d,
                             float* ad, float* acc);

// The update of cg_update without the surface: r -= alpha*ad with the
// same sums, for a solve that advances P with the next direction instead
// (cg_advance_direction), in the sweep that reads the direction anyway.
void cg_residual_update(int lo, int hi, float alpha, float* r, const float* ad, const float* cci,
                        float* rz, float* rr);
// The surface P (slot pointer p) of cells lo..hi still to be advanced by
// alpha times the direction of the last update.
struct SurfaceAdvance {
  float* p = nullptr;
  float alpha = 0.0f;
  int lo = 1, hi = 0;
};
// cg_direction over lo..hi, the cells of adv first advancing p += alpha*d
// along the direction they hold: the same bits as the update of cg_update
// followed by cg_direction.
void cg_advance_direction(int lo, int hi, const SurfaceAdvance& adv, float beta, const float* cci,
                          const float* r, float* d);
// Cells lo..hi: p += alpha*d, the advance that follows the last update.
void cg_advance_surface(int lo, int hi, float alpha, const float* d, float* p);
// sweep_direction_product with its direction formed by cg_advance_direction.
void sweep_direction_product(int& formed, int hi, float beta, const float* cci, const float* r,
                             const SurfaceAdvance& adv, const StencilRun* runs, int nruns,
                             const FivePoint& a, float* d, float* ad, float* acc);

// Fixed-order sum of the LANES partial sums.
float lane_sum(const float* acc);
inline void lanes_zero(float* acc) {
  for (int j = 0; j < LANES; ++j) acc[j] = 0.0f;
}

// Lane-wise dot products over slots lo..hi (0-based, inclusive) of plain vectors.
float dot(int lo, int hi, const float* a, const float* b);

// Builds the link terms of the sub-grid channel links for cells 2..la.
void build_channel_terms(int la, ChannelTerms& t);

}  // namespace tamo::solver_kernels
