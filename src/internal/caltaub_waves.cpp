// Bottom drag of the wave-current boundary layer (IWCBLOPT > 0).
//
// Waves thin the bottom boundary layer and roughen the bed: the skin stress
// of the waves raises the effective roughness height ZROUGHEFF; ripples add
// form drag to the wave stress; and the drag coefficient of each face
// follows a two-part log profile, the wave boundary layer of thickness
// 0.4 u*w / omega under the current layer, in one of three regimes by where
// the bottom layer's centre lies. Stresses are in the units of QQ.
//
// Reads QQ(L,0), WVTAUS (from the previous call), WVTAUB, WVUB2, WVKH,
// WVHGT, WVOMEGA, ZROUGH, U1, V1, V1ATU, U1ATV, H1U, H1V, H1P, the first sand
// class's critical stresses TCSURF0, TCBOT, TAUDEP; writes ZROUGHEFF,
// WVTAUS, WVTAUT, TAUCWS, TAUCWT, STBX, STBY, "CDDIAG.OUT" at the step
// NWVDIAG and "ZBREMX.OUT" at every call while NWVDIAG > 0.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "internal/internal.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/mixing.hpp"

namespace tamo {
namespace {

// Face values of the regime computation, kept for the diagnostic file.
struct FaceDrag {
  int regime = 0;
  float zbr = 0, delta = 0, zref = 0, cdtmp = 0, cdmax = 0;
};
std::vector<FaceDrag> drag_u, drag_v;

// Drag coefficient of a face from the wave-current boundary layer. tw: the
// wave stress that sets the layer thickness; qw: the combined stress; qc:
// the current's; zbr: roughness height (m); h: face depth (m); speed (m/s).
FaceDrag face_drag(float tw, float qw, float qc, float zbr, float h, float speed, float cdmax) {
  FaceDrag f;
  f.zbr = zbr;
  f.delta = 0.4f * std::sqrt(tw) / (WVOMEGA * CTE2P333);
  f.zref = DZC(1) * h;
  f.cdmax = cdmax;
  const float kk = 0.4f * std::sqrt(qw) / CTE2P333;
  const float R = std::sqrt(qw / qc);
  const float a = f.zref / zbr, b = zbr / f.zref, c = 0.5f * f.delta / zbr, d = f.delta / zbr,
              e = f.delta / f.zref;
  float cd0 = -1.0f;
  if (c >= a) {
    // The bottom layer's reference height lies in the lower half of the
    // wave boundary layer.
    f.regime = 1;
    cd0 = kk / ((1.0f + b) * std::log(1.0f + a) - 1.0f);
  } else if (a <= d) {
    f.regime = 2;
    const float t = 1.0f - 0.5f * e;
    cd0 = kk / ((1.0f + b) * std::log(1.0f + c) - 0.5f * e + 0.5f * a * t * t / (1.0f + c));
  } else if (a > d) {
    f.regime = 3;
    cd0 = kk / (c * (1.0f - b - 1.25f * e) / (1.0f + c) + (1.0f + b) * std::log(1.0f + c) +
                R * ((1.0f + b) * (std::log(1.0f + a) - std::log(1.0f + d)) - 1.0f + e));
  }
  f.cdtmp = cd0 / speed;
  return f;
}

void write_cddiag() {
  io::open(1, "CDDIAG.OUT");
  io::close(1, io::CloseMode::Delete);
  io::open(1, "CDDIAG.OUT");
  const io::FFormat& five = io::cached_format("(5E12.4)");
  for (int L = 2; L <= LA; ++L) {
    const FaceDrag &u = drag_u[static_cast<std::size_t>(L)], &v = drag_v[static_cast<std::size_t>(L)];
    io::fwrite(1, "(A,4I8)", {" I, J, JWCBLU, JWCBLV = ", IL(L), JL(L), u.regime, v.regime});
    io::get(1).write_line("    ZBREU        WVDELU        HZREFU        CDTMPU     " "  CDMAXU");
    five.write(io::get(1), {u.zbr, u.delta, u.zref, u.cdtmp, u.cdmax});
    io::get(1).write_line("    ZBREV        WVDELV        HZREFV        CDTMPV     " "  CDMAXV");
    five.write(io::get(1), {v.zbr, v.delta, v.zref, v.cdtmp, v.cdmax});
  }
  io::close(1);
}

// Extremes of the roughness and of the drag over the cells (the first cell
// wins ties), appended to "ZBREMX.OUT".
void append_zbremx(int nt) {
  int lzx = 2, lzn = 2, lcx = 2, lcn = 2;
  for (int L = 2; L <= LA; ++L) {
    if (ZROUGHEFF(L) > ZROUGHEFF(lzx)) lzx = L;
    if (ZROUGHEFF(L) < ZROUGHEFF(lzn)) lzn = L;
    if (std::max(STBX(L), STBY(L)) > std::max(STBX(lcx), STBY(lcx))) lcx = L;
    if (std::min(STBX(L), STBY(L)) < std::min(STBX(lcn), STBY(lcn))) lcn = L;
  }
  io::OpenOptions append;
  append.position = io::FilePosition::Append;
  io::open(1, "ZBREMX.OUT", append);
  const io::FFormat& f = io::cached_format("(A,I10,2I5,A,3E14.6)");
  f.write(io::get(1), {" N,I,J = ", nt, IL(lzx), JL(lzx), "  ZBRMAX,HBTLYMX = ", ZROUGHEFF(lzx), DZC(1) * H1P(lzx)});
  f.write(io::get(1), {" N,I,J = ", nt, IL(lzn), JL(lzn), "  ZBRMIN,HBTLYMN = ", ZROUGHEFF(lzn), DZC(1) * H1P(lzn)});
  f.write(io::get(1), {" N,I,J = ", nt, IL(lcx), JL(lcx), "  CDRGMAX,STBX,STBY = ", std::max(STBX(lcx), STBY(lcx)),
                       STBX(lcx), STBY(lcx)});
  f.write(io::get(1), {" N,I,J = ", nt, IL(lcn), JL(lcn), "  CDRGMIN,STBX,STBY = ", std::min(STBX(lcn), STBY(lcn)),
                       STBX(lcn), STBY(lcn)});
  io::close(1);
}

}  // namespace

void wave_current_drag(int ISTL, int I2TL, bool first) {
  if (first) {
    for (int L = 2; L <= LA; ++L) STBXINI(L) = STBX(L), STBYINI(L) = STBY(L);
    if (NWVDIAG > 0) io::remove_file("ZBREMX.OUT");
  }
  const int nt = first ? 0 : N;
  float delt = ISTL == 3 ? 2.0f * DT : DT;
  if (I2TL == 1) delt = IDTDYN > 0 ? DTDYN : DT;
  const int ns = NSED + 1;
  const float para = TCSURF0(ns), parb = TCBOT(ns), parc = TAUDEP(ns);
  const std::size_t nc = static_cast<std::size_t>(LC) + 1;
  if (drag_u.size() < nc) drag_u.resize(nc), drag_v.resize(nc);

#pragma omp parallel if (LA > NPARCELLS)
  {
    // Effective roughness, wave skin stress and the ripple form drag.
#pragma omp for schedule(static)
    for (int L = 2; L <= LA; ++L) {
      const float q2 = QQ(L, 0) * QQ(L, 0);
      const float r = std::sqrt(WVTAUS(L) * WVTAUS(L) + q2) / CTE2P667 / para;
      const float zbr = ZROUGH(L) * (1.0f + 1.2f * r / (1.0f + 0.2f * r));
      ZROUGHEFF(L) = zbr;
      const float S = std::sinh(WVKH(L)), hw = WVHGT(L);
      const float fw = hw > 0.0f ? std::min(0.22f, std::exp(5.57f * std::pow(30.0f * zbr * S / hw, 0.2f) - 6.13f))
                                 : 0.22f;
      const float taus = fw * 0.5f * CTE2P667 * WVUB2(L);
      WVTAUS(L) = taus;
      TAUCWS(L) = std::sqrt(taus * taus + q2);
      const float theta = TAUCWS(L) / CTE2P667 / parb;
      const float tw = WVTAUB(L) / CTE2P667;
      float ch = 0.0f, cs = 0.0f;
      if (tw > parb && tw <= parc) {
        ch = 0.22f / std::pow(theta, 0.16f);
        cs = 0.16f / std::pow(theta, 0.04f);
      } else if (tw > parc) {
        ch = 0.78f / std::pow(theta, 1.5f);
        cs = 0.41f / theta;
      }
      const float eta = hw * ch / S;
      // Ripples of height eta over the roughness; a smooth bed has none.
      const float g = eta > 0.0f && zbr > 0.0f ? std::max(0.0f, std::log(eta / zbr) - 1.0f) : 0.0f;
      WVTAUT(L) = taus * (1.0f + 3.125f * cs * g * g);
    }
#pragma omp for schedule(static)
    for (int L = 2; L <= LA; ++L) TAUCWT(L) = std::sqrt(QQ(L, 0) * QQ(L, 0) + WVTAUT(L) * WVTAUT(L));
    // Face drag from the means of the two cells across each face.
    const RArr1& tws = IWCBLOPT == 2 ? TAUCWS : WVTAUS;
#pragma omp for schedule(static)
    for (int L = 2; L <= LA; ++L) {
      const int ls = LSCELL(L);
      const float u1 = U1(L, 1), v1 = V1(L, 1);
      const float qu = std::sqrt(u1 * u1 + 1e-12f + V1ATU(L) * V1ATU(L));
      const float qv = std::sqrt(U1ATV(L) * U1ATV(L) + 1e-12f + v1 * v1);
      const float cmaxu = STBXINI(L) * H1U(L) / (4.0f * delt * qu);
      const float cmaxv = STBYINI(L) * H1V(L) / (4.0f * delt * qv);
      auto mean = [L](const RArr1& f, int m) { return 0.5f * (f(m) + f(L)); };
      const FaceDrag fu = face_drag(mean(tws, L - 1), mean(TAUCWT, L - 1), 0.5f * (QQ(L - 1, 0) + QQ(L, 0)),
                                    mean(ZROUGHEFF, L - 1), H1U(L), qu, cmaxu);
      const FaceDrag fv = face_drag(mean(tws, ls), mean(TAUCWT, ls), 0.5f * (QQ(ls, 0) + QQ(L, 0)),
                                    mean(ZROUGHEFF, ls), H1V(L), qv, cmaxv);
      const float cdu = fu.cdtmp > 0.0f ? fu.cdtmp : cmaxu;
      const float cdv = fv.cdtmp > 0.0f ? fv.cdtmp : cmaxv;
      STBX(L) = std::min(cmaxu, std::min(0.11f, STBXINI(L) * cdu * ABDAMP));
      STBY(L) = std::min(cmaxv, std::min(0.11f, STBYINI(L) * cdv * ABDAMP));
      drag_u[static_cast<std::size_t>(L)] = fu;
      drag_v[static_cast<std::size_t>(L)] = fv;
    }
  }
  if (nt == NWVDIAG) write_cddiag();
  if (NWVDIAG > 0) append_zbremx(nt);
}

}  // namespace tamo
