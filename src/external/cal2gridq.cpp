// Sub-grid channel links of the two-time-level wet/dry surface solve.
//
// A link j joins a host cell LH to a partner LP that is not a grid
// neighbour; its flow Q (m3/s, positive from the partner into the host) is
// taken implicitly with the weight W of the new level:
//
//   Q = CCCCHU (Q0 - CCCCHV (W (P(LH) - P(LP)) + W1 (P1(LH) - P1(LP)))),
//
// CCCCHU the implicit friction factor of the link, CCCCHV its conveyance
// over the step. The volume (W Q + W1 Q0) DT the link moves enters the
// continuity of both cells; times G it adds the coupling
// CCCCHUV = G W^2 CCCCHU CCCCHV to both diagonals and, as -CCCCHUV, to the
// two off-diagonal places the channel solver applies, and its known part to
// both right sides.
//
// Reads NMDCH, ICHNTYP, LCHNH, LCHNU, LCHNV, CHNLEN, CHFRIC, HDRYTH, N, HP,
// H1P, BELV, P1, DXCELL, DYCELL; writes CCCCHU, CCCCHV, CCCCHUV and adds to
// CC, FP.
#include <cmath>

#include "external/eqdump.hpp"
#include "external/external.hpp"
#include "platform/fformat.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

void CAL2GRIDQ(const RArr1& QU0, const RArr1& QV0, IArr1& LNKACT, float W, float W1, float DT,
               int& NLNKACT) {
  if (NMDCH <= 0) return;
  const float c1 = G * W * W;
  const float c2 = W * W1;
  int count = 0;
  for (int j = 1; j <= NMDCH; ++j) {
    CCCCHU(j) = CCCCHV(j) = CCCCHUV(j) = 0.0f;
    LNKACT(j) = 0;
    const int type = ICHNTYP(j);
    if (type != 1 && type != 2) continue;
    const int lh = LCHNH(j);
    const int lp = type == 1 ? LCHNU(j) : LCHNV(j);
    // Open when the higher side is wet; equal levels carry nothing. A cell
    // with no water left closes the link for the step.
    const float sh = BELV(lh) + H1P(lh);
    const float sp = BELV(lp) + H1P(lp);
    const bool open = (sp > sh && H1P(lp) > HDRYTH) || (sh > sp && H1P(lh) > HDRYTH);
    if (!open || HP(lh) <= 0.0f || HP(lp) <= 0.0f) continue;
    LNKACT(j) = 1;
    ++count;

    // Link depth: the previous depths weighted by the distances of the two
    // cell centres from the link face; a type-2 link drawing from the host
    // carries at most the host's depth.
    const float s = type == 1 ? 0.5f * DYCELL(lp) : 0.5f * DXCELL(lp);
    const float b = type == 1 ? DXCELL(lp) : DYCELL(lp);
    const float len = CHNLEN(j);
    float hch = (len * H1P(lh) + s * H1P(lp)) / (len + s);
    if (type == 2 && sh > sp) hch = std::min(hch, H1P(lh));
    const float q0 = type == 1 ? QU0(j) : QV0(j);
    if (hch > 0.0f) {
      CCCCHV(j) = hch * DT * b / (len + s);
      CCCCHU(j) = 1.0f / (1.0f + std::fabs(q0) * CHFRIC(j) * DT / (hch * hch * b));
    }
    CCCCHUV(j) = c1 * CCCCHU(j) * CCCCHV(j);
    CC(lh) += CCCCHUV(j);
    CC(lp) += CCCCHUV(j);
    // Known part of G (W Q + W1 Q0). An inactive link moves no volume in
    // the depth update, so it adds nothing here either.
    const float r = G * ((W * CCCCHU(j) + W1) * q0 - c2 * CCCCHU(j) * CCCCHV(j) * (P1(lh) - P1(lp)));
    FP(lh) += r;
    FP(lp) -= r;
  }
  NLNKACT = count;
  if (io::Unit* log = external_detail::run_log())
    io::fwrite(*log, "(A,2I8)", {" N, # ACTIVE 2 GRID FLOWS = ", N, count});
}

}  // namespace tamo
