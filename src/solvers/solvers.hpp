// Iterative solvers of the free-surface system.
//
// Every solver improves the surface potential P (m2/s2) in place, starting
// from the caller's guess, and reports the iterations done in ITER and its
// residual measure in RSQ. The conjugate-gradient solvers and the relaxation
// solvers read the solver copy CGCC, CGCS, CGCW, CGCE, CGCN, CGFP (and the
// Jacobi preconditioner CGCCI = 1/CGCC) that the external step fills; the
// red-black solvers read the red-black form of the system; LINBCG reads the
// assembled system CC..CN. Controls: RSQTOL, MAXITER, RP (run controls).
//
// A solve that reaches its iteration cap, or whose residual stops being a
// finite number, ends the run with the solver's report (and, for CONGRAD and
// CONGRAD_PAR, the equation dump in "TAMOLOG.OUT" and the crash dump).
// A system whose initial residual is exactly zero is solved: with zero
// iterations by the conjugate-gradient solvers, with the one sweep that
// found it (ITER = 1) by the relaxation solvers.
#pragma once

namespace tamo {

// Allocates the solver copy of the system and the solvers' work vectors for
// cells 1..LC (once the cell count is known; again only if it changes).
void allocate_solver_arrays();

// Jacobi-preconditioned conjugate gradient. RSQ on return is the squared
// norm of the diagonally scaled residual of the final P; at the cap it is
// the unscaled sum tested against RSQTOL. One water cell is solved
// directly. Up to NPARCELLS water cells the solve is one domain on one
// thread; a larger grid is solved over domains of a fixed number of cells
// on the run's threads, its result a function of the grid alone, never of
// the thread count. ISTL (the caller's time-level switch) is not used.
void CONGRAD(int ISTL);
// Water cells per domain of CONGRAD above NPARCELLS cells: enough domains on
// a large grid to share out evenly on eight threads.
inline constexpr int CONGRAD_DOMAIN = 1024;

// The same method on the thread count the deck asks for: max(NDM, NTHRQ),
// or the processor count when neither is positive, capped at the
// processors (the cap reported once in "TAMOLOG.OUT"). Its domains are
// CONGRAD's, so that it gives CONGRAD's bits on any number of threads.
void CONGRAD_PAR(int ISTL);
// The surface solve of the drivers: CONGRAD_PAR when max(NDM, NTHRQ) is 2
// or more, CONGRAD otherwise; either gives the same bits.
void congrad_on_run_threads(int ISTL);

// CONGRAD with the sub-grid channel links (NMDCH links of types 1 and 2)
// applied in every matrix product; the link diagonal is already in CGCC.
void CONGRADCH(int ISTL);

// Red-black successive over-relaxation with the Chebyshev factor sequence
// driven by RP; converges on the residual relative to the right side.
void RELAX2T();

// Solvers of the red-black form of the system (PRED, PBLACK, FPRED,
// FPBLACK and the coefficient sets; set 3 for ISTL = 3, set 2 otherwise,
// CONGRADRB: set 2 for ISTL = 2, set 3 otherwise).
void RELAXRB(int ISTL);    // over-relaxation with the constant factor RP
void RELAXRBV(int ISTL);   // the same, each half-sweep as two vector loops; silent at its cap
void CONGRADRB(int ISTL);  // conjugate gradient on the red cells, black cells back-substituted

// Conjugate gradient swept over the NDM domains of LDW cells, one thread.
void CONGRADPD(int ISTL);
// Conjugate gradient written as whole-vector kernel operations over 1..LC.
void CONGRADC0();

// Y(i) = A(i) + B(i)*C(i) for i = 1..N (element-wise; Y may be A). The
// pointers address element 1. NMAX, the declared length, is not used.
void CGAXPY(int NMAX, int N, float* Y, const float* A, const float* B, const float* C);
void CGAXPY2(int N, float* Y, const float* A, const float* B, const float* C);

// Preconditioned biconjugate gradient on the assembled system CC..CN.
// B, X: vectors of N slots (N = LC; element 1 first). ITOL 1..4 chooses the
// stopping test; IOPT >= 50 the minimum-residual variant. Returns with
// ITER = ITMAX + 1 when it did not converge (also when the error estimate
// stopped being finite).
void LINBCG(int N, const float* B, float* X, int ITOL, float TOL, int ITMAX, int& ITER,
            float& ERR, int IOPT);
void BCGAMULT(const float* X, float* Y);  // Y = A*X over the water cells, Y(1) = Y(LC) = 0
void BCGPSOLV(const float* X, float* Y);  // Y = CC*X over the water cells, Y(1) = Y(LC) = 0
float BCGNORM(int N, const float* V, int ITOL);  // Euclidean norm (ITOL <= 3) or largest |V|

// Quadratic functional F = 1/2 v'Av - CGFP'v of the solver copy and its
// gradient G = Av - CGFP, for X(1..LA-1) holding the values of cells 2..LA.
void EXTRESID(int NDUM, const float* X, float& F, float* G, int& IFLAG);

// Test hook: a positive count runs CONGRAD_PAR's parallel region on that
// many threads whatever NDM and NTHRQ ask for; 0 restores the rule.
void set_congrad_par_threads(int nthreads);

}  // namespace tamo
