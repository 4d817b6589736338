// Small dense solvers of the analyses: singular value decomposition and the
// least-squares back-substitution with it, in single or double precision
// (one kernel, the same steps in either).
#pragma once

namespace tamo {

// Decomposes the M x N matrix A (M >= N; stored by columns, leading
// dimension MP) in place into U diag(W) V': A returns U, W the N singular
// values (non-negative where converged, unsorted), V the N x N factor
// (leading dimension NP; column j belongs to W(j)). A value still
// unconverged after 30 QR sweeps is left as it stands; the return value is
// the number of such values. N = 0 returns at once.
int SVDDECOMP(float* A, int M, int N, int MP, int NP, float* W, float* V);
int SVDDECOMP(double* A, int M, int N, int MP, int NP, double* W, double* V);

// Solves A x = b with the decomposition: X = V diag(1/W) U' B, a singular
// value of exactly zero dropping its component.
void SVDBACKSUB(const float* U, const float* W, const float* V, int M, int N, int MP, int NP,
                const float* B, float* X);
void SVDBACKSUB(const double* U, const double* W, const double* V, int M, int N, int MP, int NP,
                const double* B, double* X);

}  // namespace tamo
