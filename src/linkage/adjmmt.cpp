// Volume-conservative transports of one interval of the transport-only run.
//
// The averaged flows of the two periods that bound the interval, the source
// and the depth change between them do not balance cell by cell. ADJMMT
//  1. takes the interval flows as the mean of the two periods' flows
//     (depth-integrated UHDY2E, VHDX2E; layer deviations from them, whose
//     divergence gives the vertical velocity of the deviations);
//  2. forms the volume residual of each cell,
//       DIVW = (HLPF - H_start)/Tp A - QSUMELPF + sum of outward face flows,
//     Tp = TREFPER NLOGPER / NSTEPREF the interval length;
//  3. removes the grid total at the open elevation boundaries, shared by the
//     four sides in proportion to their net flow and by the cells of a side
//     in proportion to the size of their flow;
//  4. removes the rest by a potential P on the depth-integrated flows,
//       sum(cond) P(L) - sum(cond P(neighbour)) = DIVW(L) less the boundary
//     share, P = 0 at the boundary cells, solved by red-black relaxation
//     with the five-point coefficients CC..CN of this run mode;
//  5. adds the curl of the period vector potential (mean mass transport).
// The transport step advects with the results UHDY2, VHDX2, W2, U2, V2.
//
// Fields read: UHDY, VHDX, UHDY1, VHDX1 (layer flows of the period
// approached and of the one left), UHDYE, VHDXE, UHDY1E, VHDX1E, HLPF,
// QSUMELPF, VPZLPF, VPXLPF, VPYLPF, the geometry, CC..CN, the elevation
// boundary lists, LRED, LBLACK and the controls RPADJ, RSQTOLADJ, MAXITADJ,
// TREFPER, NLOGPER, NSTEPREF. Written: UHDY2E, VHDX2E, UHDY2, VHDX2, W2, W,
// U2, V2, U, V, UHLPF, VHLPF, UCORLPF, VCORLPF, WCORLPF, P, FP, ITER, the
// boundary entries of UHDY1E, VHDX1E, and "ADJMMT.DIA".
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "linkage/restran_work.hpp"
#include "linkage/restranrun.hpp"
#include "output/files.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/residual.hpp"

namespace tamo {

namespace {

// Below this many cells of a colour the relaxation runs on one thread.
constexpr int kThreadedCells = 4096;

// Locations of the largest and smallest residual, kept between calls.
int IMAXD = 0, JMAXD = 0, IMIND = 0, JMIND = 0;

float safe_div(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// DIVW and its grid sum from the depth-integrated flows UHDY2E, VHDX2E.
float residuals() {
  RArr1& DIVW = restran_work.DIVW;
  const RArr1& HSTART = restran_work.HSTART;
  const float tp = NSTEPREF != 0 ? TREFPER * static_cast<float>(NLOGPER) / static_cast<float>(NSTEPREF) : 0.0f;
  float sum = 0.0f;
  for (int L = 2; L <= LA; ++L) {
    const float dh = HLPF(L) - HSTART(L);
    // A zero interval length (a steady run holds the depth) has no storage term.
    const float store = tp != 0.0f ? dh / tp * CELLAREA(L) : 0.0f;
    DIVW(L) = PBMASK(L) * (store - QSUMELPF(L) + UHDY2E(L + 1) - UHDY2E(L) + VHDX2E(LNCELL(L)) - VHDX2E(L));
    sum += DIVW(L);
  }
  return sum;
}

// The console report of the residual: sweeps made, grid total, extremes.
void report(float divsum) {
  const RArr1& DIVW = restran_work.DIVW;
  float dmax = -1.0e20f, dmin = 1.0e20f;
  for (int L = 2; L <= LA; ++L) {
    if (DIVW(L) > dmax) {
      dmax = DIVW(L);
      IMAXD = IL(L);
      JMAXD = JL(L);
    }
    if (DIVW(L) < dmin) {
      dmin = DIVW(L);
      IMIND = IL(L);
      JMIND = JL(L);
    }
  }
  console_line(io::fstring("('  ITER=',I10,3X,'DIVERTEG=',E14.4)", {ITER, divsum}));
  console_line(io::fstring("('  DIVMAX=',E14.4,5X,'I,J=',2I10)", {dmax, IMAXD, JMAXD}));
  console_line(io::fstring("('  DIVMIN=',E14.4,5X,'I,J=',2I10)", {dmin, IMIND, JMIND}));
}

// The interior neighbour whose equation takes a boundary cell's share.
int side_neighbour(char which, int L) {
  if (which == 'E') return L - 1;
  if (which == 'W') return L + 1;
  if (which == 'N') return LSCELL(L);
  return LNCELL(L);
}

// Relaxation sweeps of one colour: the updates of a colour are independent,
// so threads give the same P; the squared residuals are summed in list order.
float sweep_colour(const IArr1& list, int count) {
  RArr1& R = restran_work.RSQW;
  const float w = RPADJ;
#pragma omp parallel for schedule(static) if (count >= kThreadedCells)
  for (int n = 1; n <= count; ++n) {
    const int L = list(n);
    const float r = P(L) + CS(L) * P(LSCELL(L)) + CW(L) * P(L - 1) + CE(L) * P(L + 1) + CN(L) * P(LNCELL(L)) - FP(L);
    P(L) -= w * r;
    R(n) = r * r;
  }
  float rsq = 0.0f;
  for (int n = 1; n <= count; ++n) rsq += R(n);
  return rsq;
}

}  // namespace

void ADJMMT() {
  size_restran_work();
  RArr1& DIVW = restran_work.DIVW;

  // 1, 2. Interval flows and layer deviations from them.
  for (int L = 1; L <= LC; ++L) {
    UHDY2E(L) = 0.5f * (UHDYE(L) + UHDY1E(L));
    VHDX2E(L) = 0.5f * (VHDXE(L) + VHDX1E(L));
  }
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      UHDY2(L, K) = 0.5f * (UHDY(L, K) + UHDY1(L, K)) - UHDY2E(L);
      VHDX2(L, K) = 0.5f * (VHDX(L, K) + VHDX1(L, K)) - VHDX2E(L);
    }

  // 3. Vertical velocity of the deviations, upward from the bed.
  for (int K = 1; K <= KS; ++K)
    for (int L = 2; L <= LA; ++L)
      W2(L, K) = W2(L, K - 1) - DZC(K) * RCELLAREA(L) *
                                    (UHDY2(L + 1, K) - UHDY2(L, K) + VHDX2(LNCELL(L), K) - VHDX2(L, K));

  // 4 - 7. Residuals, right-hand side, first report.
  const float divsum = residuals();
  for (int L = 2; L <= LA; ++L) FP(L) = -CC(L) * DIVW(L);
  ITER = 0;
  report(divsum);

  // 8. The diagnostic file of this call.
  outfile::recreate(1, "ADJMMT.DIA");

  // 9, 10. Net and absolute boundary flows per side, and the sharing factors.
  struct SideRef {
    char which;
    const char* label;
    const IArr1& list;
    int count;
  };
  const SideRef sides[4] = {{'E', "EAST , I,J,UHDY2E = ", LELE, NELE},
                            {'W', "WEST , I,J,UHDY2E = ", LELW, NELW},
                            {'N', "NORTH, I,J,VHDX2E = ", LELN, NELN},
                            {'S', "SOUTH, I,J,VHDX2E = ", LELS, NELS}};
  auto face_flow = [](char which, int L) -> float& {
    if (which == 'E') return UHDY2E(L);
    if (which == 'W') return UHDY2E(L + 1);
    if (which == 'N') return VHDX2E(L);
    return VHDX2E(LNCELL(L));
  };
  auto adjusted = [](char which, int L) -> float& {
    if (which == 'E') return UHDY1E(L);
    if (which == 'W') return UHDY1E(L + 1);
    if (which == 'N') return VHDX1E(L);
    return VHDX1E(LNCELL(L));
  };
  float snet[4] = {0, 0, 0, 0}, sabs[4] = {0, 0, 0, 0};
  for (int s = 0; s < 4; ++s)
    for (int n = 1; n <= sides[s].count; ++n) {
      const int L = sides[s].list(n);
      P(L) = 0.0f;
      const float q = face_flow(sides[s].which, L);
      snet[s] += q;
      sabs[s] += std::fabs(q);
    }
  const float total = std::fabs(snet[0]) + std::fabs(snet[1]) + std::fabs(snet[2]) + std::fabs(snet[3]);
  // Without any net boundary flow nothing is shared; a side without flow
  // takes no share.
  float c[4] = {0, 0, 0, 0};
  if (total != 0.0f) {
    const float r = 1.0f / total;
    for (int s = 0; s < 4; ++s) c[s] = safe_div(std::fabs(snet[s]) * divsum * r, sabs[s]);
  } else if (divsum != 0.0f) {
    console_line(io::fstring("('  ADJMMT: NO NET OPEN-BOUNDARY FLOW TO SHARE DIVERTEG=',E14.4)", {divsum}));
  }

  // 11. Boundary adjustment, with the flows before and after in the file.
  io::Unit* dia = io::find(1);
  const io::FFormat& line = io::cached_format("(A,2I5,2X,E12.4)");
  for (int s = 0; s < 4; ++s) {
    const char w = sides[s].which;
    for (int n = 1; n <= sides[s].count; ++n) {
      const int L = sides[s].list(n);
      const float q = face_flow(w, L);
      const float d = c[s] * std::fabs(q);
      line.write(*dia, {std::string_view(sides[s].label), IL(L), JL(L), q});
      const int M = side_neighbour(w, L);
      if (M >= 2 && M <= LA) FP(M) += CC(M) * d;
      const float qa = (w == 'E' || w == 'N') ? q - d : q + d;
      adjusted(w, L) = qa;
      line.write(*dia, {std::string_view(sides[s].label), IL(L), JL(L), qa});
      for (int e = 0; e < 3; ++e) dia->write_line("");
    }
  }

  // 12. Coefficient table.
  for (int e = 0; e < 3; ++e) dia->write_line("");
  dia->write_line("    I    J          CC          CS          CW          CE          CN          FP    QSUMELPF");
  dia->write_line("");
  const io::FFormat& row = io::cached_format("(2I5,7(1X,E12.4))");
  float fpsum = 0.0f;
  for (int L = 2; L <= LA; ++L) {
    row.write(*dia, {IL(L), JL(L), CC(L), CS(L), CW(L), CE(L), CN(L), FP(L), QSUMELPF(L)});
    fpsum += FP(L);
  }
  for (int e = 0; e < 3; ++e) dia->write_line("");
  io::fwrite(*dia, "('FPSUM =  ',E12.4)", {fpsum});
  io::close(1);

  // 13. Red-black relaxation from the potential of the last call.
  int sweeps = 1;
  float rsq = 0.0f;
  for (;;) {
    rsq = sweep_colour(LRED, NRED) + sweep_colour(LBLACK, NBLACK);
    if (rsq <= RSQTOLADJ || sweeps >= MAXITADJ) break;
    ++sweeps;
  }
  ITER = sweeps;
  if (rsq > RSQTOLADJ)
    console_line(io::fstring("('  ADJMMT: SWEEP CAP REACHED, RSQ=',E14.4)", {rsq}));

  // 14, 15. Potential correction; the boundary faces keep their shares.
  for (int L = 2; L <= LA; ++L) {
    UHDY2E(L) += FCONDU(L) * (P(L) - P(L - 1));
    VHDX2E(L) += FCONDV(L) * (P(L) - P(LSCELL(L)));
  }
  for (const SideRef& s : sides)
    for (int n = 1; n <= s.count; ++n) {
      const int L = s.list(n);
      face_flow(s.which, L) = adjusted(s.which, L);
    }

  // 16, 17. Corrected layer flows and the residual left.
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      UHDY2(L, K) += UHDY2E(L);
      VHDX2(L, K) += VHDX2E(L);
    }
  report(residuals());

  // 18. Transports of the vector potential (zero widths carry nothing).
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int LN = LNCELL(L);
      VCORLPF(L, K) = DZIC(K) * (VPXLPF(L, K) - VPXLPF(L, K - 1)) - safe_div(VPZLPF(L + 1, K) - VPZLPF(L, K), DXFACV(L));
      UCORLPF(L, K) = safe_div(VPZLPF(LN, K) - VPZLPF(L, K), DYFACU(L)) - DZIC(K) * (VPYLPF(L, K) - VPYLPF(L, K - 1));
    }
  for (int K = 1; K <= KS; ++K)
    for (int L = 2; L <= LA; ++L)
      WCORLPF(L, K) = safe_div(VPYLPF(L + 1, K) - VPYLPF(L, K), DXCELL(L)) -
                      safe_div(VPXLPF(LNCELL(L), K) - VPXLPF(L, K), DYCELL(L));

  // 19 - 21. Eulerian residual per width for the writers; the advecting
  // flows, vertical velocity and face velocities with the correction.
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      UHLPF(L, K) = safe_div(UHDY2(L, K), DYFACU(L));
      VHLPF(L, K) = safe_div(VHDX2(L, K), DXFACV(L));
      UHDY2(L, K) += UCORLPF(L, K) * DYFACU(L);
      VHDX2(L, K) += VCORLPF(L, K) * DXFACV(L);
    }
  for (int K = 1; K <= KS; ++K)
    for (int L = 1; L <= LC; ++L) {
      W2(L, K) += WCORLPF(L, K);
      W(L, K) = W2(L, K);
    }
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      V2(L, K) = V(L, K) = safe_div(VHDX2(L, K), HSTATV(L) * DXFACV(L));
      U2(L, K) = U(L, K) = safe_div(UHDY2(L, K), HSTATU(L) * DYFACU(L));
    }
}

void size_restran_work() {
  RestranWork& w = restran_work;
  w.DIVW.ensure(LC);
  w.HSTART.ensure(LC);
  w.SALOBC.ensure(LC, KC);
  w.RSQW.ensure(std::max(std::max(NRED, NBLACK), 1));
}

}  // namespace tamo
