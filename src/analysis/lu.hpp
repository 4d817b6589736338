// Dense LU factorisation and solution of a small square system in single
// precision, for the vertical systems of the dispersion analysis.
#pragma once

namespace tamo {

// Factors the N x N matrix A (stored by columns, leading dimension NP) in
// place by Crout's method with implicit partial pivoting: A returns the unit
// lower factor below the diagonal and the upper factor on and above it, of
// the row-permuted matrix; INDX(j) the row swapped into row j at column j;
// D the parity of the interchanges (+1 or -1). A zero pivot is replaced by
// 1.0E-20. Returns 0, or the first row (1-based) that is zero throughout, in
// which case A, INDX and D are left as they came.
int LUDECOMP(float* A, int N, int NP, int* INDX, float* D);

// Solves A x = B with the factors of LUDECOMP; B returns the solution.
// Leading zeros of B are skipped in the forward substitution.
void LUBACKSUB(const float* A, int N, int NP, const int* INDX, float* B);

}  // namespace tamo
