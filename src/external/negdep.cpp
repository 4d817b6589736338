// Negative-depth checks of the two-time-level free-surface step, the depth
// report blocks, the bad-depth stop and the surface-equation dump files.
//
// NEGDEPCHK reads INEGDCHK, LA, HP, H1P, H2P, HU, H1U, HV, H1V, SUBINI,
// SVBINI, LNCELL, IL, JL, HDRYTH and writes the repaired HP, HU, HV, their
// reciprocals RHP, RHU, RHV, IDRYST and WETMASK. NEGDEPDIA reads the same
// and, on its fatal path, N, KC, GI, P, P1, BELV, IDRY, IDRYST, the solver
// copies, SUB, SVB, GCONDU, GCONDV, HUOLD, HVOLD, the Courant maxima and the
// channel-link tables; it changes nothing.
#include <array>
#include <cmath>
#include <string>

#include "external/eqdump.hpp"
#include "external/external.hpp"
#include "output/output.hpp"
#include "platform/console.hpp"
#include "platform/stop.hpp"
#include "restart/restart.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/geometry.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"

namespace tamo {

namespace external_detail {

void open_dump(std::string_view name, bool fresh) {
  io::OpenOptions opt;
  if (fresh)
    opt.status = io::FileStatus::Replace;
  else
    opt.position = io::FilePosition::Append;
  if (io::open(kDumpUnit, name, opt) != io::IoStatus::Ok)
    fatal("  CANNOT OPEN THE DIAGNOSTIC FILE " + std::string(name), {6, 8});
}

void delete_file(std::string_view name) {
  if (io::exists(name)) io::remove_file(name);
}

io::Unit* run_log() {
  if (io::Unit* u = io::find(8)) return u;
  io::OpenOptions opt;
  opt.position = io::FilePosition::Append;
  if (io::open(8, "TAMOLOG.OUT", opt) != io::IoStatus::Ok) return nullptr;
  return io::find(8);
}

void report_line(std::string_view line) {
  console_line(line);
  if (io::Unit* log = run_log()) log->write_line(line);
}

namespace {

// The five depth lines of cell L.
std::array<std::string, 5> depth_lines(int L) {
  const int LN = LNCELL(L);
  const std::string_view at = "  NEG DEPTH AT I,J =";
  auto face_line = [&](std::string_view text, int lf, const RArr1& h, const RArr1& h1) {
    return io::fstring("(A,2I4,A,2(2X,E12.4))", {at, IL(L), JL(L), text, h(lf), h1(lf)});
  };
  return {io::fstring("(A,2I4,A,3(2X,E12.4))",
                      {at, IL(L), JL(L), "  HP,H1P,H2P =", HP(L), H1P(L), H2P(L)}),
          face_line("  HUW,H1UW =", L, HU, H1U), face_line("  HUE,H1UE =", L + 1, HU, H1U),
          face_line("  HVS,H1VS =", L, HV, H1V), face_line("  HVN,H1VN =", LN, HV, H1V)};
}

void write_block(const std::string* title, const std::array<std::string, 5>& lines) {
  if (title) console_line(*title);
  for (const std::string& s : lines) console_line(s);
  if (io::Unit* log = run_log()) {
    if (title) log->write_line(*title);
    for (const std::string& s : lines) log->write_line(s);
  }
}

}  // namespace

void depth_block(std::string_view title, int L) {
  const std::string t(title);
  write_block(&t, depth_lines(L));
}

void depth_block(int L) { write_block(nullptr, depth_lines(L)); }

namespace {

// Report blocks of every cell and open face whose depth is bad, then the
// stop when there was one (hu, hv the face depths of the surface gradient
// for its "EQTERM.OUT").
template <class Bad>
void bad_depth_blocks(int istl, const RArr1& hu, const RArr1& hv, Bad bad_depth) {
  // One branch-free pass finds whether any depth is bad; the reporting
  // sweeps run only then.
  const int la = LA;
  int any = 0;
  for (int L = 2; L <= la; ++L)
    any |= bad_depth(HP(L)) | ((SUBINI(L) > 0.5f) & bad_depth(HU(L))) |
           ((SVBINI(L) > 0.5f) & bad_depth(HV(L)));
  if (!any) return;
  bool bad = false;
  for (int L = 2; L <= LA; ++L)
    if (bad_depth(HP(L))) {
      depth_block(" ZERO OR NON-FINITE DEPTH AT CELL CENTER", L);
      bad = true;
    }
  for (int L = 2; L <= LA; ++L)
    if (SUBINI(L) > 0.5f && bad_depth(HU(L))) {
      depth_block(" ZERO OR NON-FINITE DEPTH AT WEST FACE", L);
      bad = true;
    }
  for (int L = 2; L <= LA; ++L)
    if (SVBINI(L) > 0.5f && bad_depth(HV(L))) {
      depth_block(" ZERO OR NON-FINITE DEPTH AT SOUTH FACE", L);
      bad = true;
    }
  if (bad) bad_depth_stop(LinkStartFlows{}, istl, " ZERO OR NON-FINITE DEPTH", hu, hv);
}

}  // namespace

void zero_depth_stop(int istl, const RArr1& hu, const RArr1& hv) {
  bad_depth_blocks(istl, hu, hv, [](float h) { return h == 0.0f || !std::isfinite(h); });
}

void zero_depth_stop(int istl) { zero_depth_stop(istl, HUOLD, HVOLD); }

void non_finite_depth_stop(int istl, const RArr1& hu, const RArr1& hv) {
  bad_depth_blocks(istl, hu, hv, [](float h) { return !std::isfinite(h); });
}

void non_finite_depth_stop(int istl) { non_finite_depth_stop(istl, HUOLD, HVOLD); }

void depth_reciprocals() {
  const int la = LA;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    RHP(L) = HP(L) != 0.0f ? 1.0f / HP(L) : 0.0f;
    RHU(L) = HU(L) != 0.0f ? 1.0f / HU(L) : 0.0f;
    RHV(L) = HV(L) != 0.0f ? 1.0f / HV(L) : 0.0f;
  }
}

void write_link_table(io::Unit& u, const LinkStartFlows& q0) {
  io::Unit* log = &u;
  for (int m = 1; m <= NMDCH; ++m) {
    log->write_line(
        "    N    NMD  MTYP   I    J  IDRY      P           H           P1           H1");
    const int type = ICHNTYP.value_or(m, 0);
    if (type == 1 || type == 2) {
      const int lh = LCHNH(m);
      const int lp = type == 1 ? LCHNU(m) : LCHNV(m);
      auto prev = [&](int l) { return type == 1 ? P1(l) : H1P(l) + BELV(l); };
      io::fwrite(*log, "(I7,5I5,4E13.4)",
                 {N, m, type, IL(lh), JL(lh), IDRY(lh), HP(lh) + BELV(lh), HP(lh), prev(lh),
                  H1P(lh)});
      io::fwrite(*log, "(17X,3I5,4E13.4)",
                 {IL(lp), JL(lp), IDRY(lp), HP(lp) + BELV(lp), HP(lp), prev(lp), H1P(lp)});
      const float q = type == 1 ? QCHNU(m) : QCHNV(m);
      io::fwrite(*log, "(32X,4E13.4)", {q, type == 1 ? q0.u(m) : q0.v(m), CCCCHU.value_or(m, 0.0f),
                                         CCCCHV.value_or(m, 0.0f)});
    }
    log->write_line(
        "                                     QCHANU       QCHANUT      CCCCHU       CCCCHV ");
  }
}

namespace {

void negdepdia_file() {
  open_dump("NEGDEPDIA.OUT", true);
  io::Unit& u = io::get(kDumpUnit);
  const io::FFormat& f = io::cached_format("(3I5,12F8.3)");
  for (int L = 2; L <= LA; ++L)
    f.write(u, {IL(L), JL(L), IDRYST(L), BELV(L), HP(L), H1P(L), SUB(L), SUB(L + 1), SVB(L),
                SVB(LNCELL(L))});
  io::close(kDumpUnit);
}

// The three passes over negative cell depths and open-face depths; each
// found depth gets its report block, then fn(site, L) (0 cell, 1 west face,
// 2 south face). Returns whether any was found.
template <class Fn>
bool negative_depth_passes(Fn fn) {
  bool found = false;
  for (int L = 2; L <= LA; ++L)
    if (HP(L) < 0.0f) {
      depth_block(" NEG DEPTH AT CELL CENTER", L);
      fn(0, L);
      found = true;
    }
  for (int L = 2; L <= LA; ++L)
    if (HU(L) < 0.0f && SUBINI(L) > 0.5f) {
      depth_block(" NEG DEPTH AT WEST FACE", L);
      fn(1, L);
      found = true;
    }
  for (int L = 2; L <= LA; ++L)
    if (HV(L) < 0.0f && SVBINI(L) > 0.5f) {
      depth_block(" NEG DEPTH AT SOUTH FACE", L);
      fn(2, L);
      found = true;
    }
  return found;
}

}  // namespace

void write_crash_dump(int istl, const RArr1& hu, const RArr1& hv, std::string_view term_format,
                      std::string_view term_header) {
  RSTWRITE(1);
  write_dump("EQCOEF.OUT", true, istl, [](int L, io::FList& r) {
    r << CGCS(L) << CGCW(L) << CGCC(L) << CGCE(L) << CGCN(L) << CGFP(L) << GI * P(L);
  });
  write_dump(
      "EQTERM.OUT", true, istl,
      [&hu, &hv](int L, io::FList& r) { r << SUB(L) << SVB(L) << GCONDU(L) << GCONDV(L) << hu(L) << hv(L); },
      term_format, term_header);
}

void bad_depth_stop(const LinkStartFlows& q0, int istl, std::string_view reason) {
  bad_depth_stop(q0, istl, reason, HUOLD, HVOLD);
}

void bad_depth_stop(const LinkStartFlows& q0, int istl, std::string_view reason, const RArr1& hu,
                    const RArr1& hv) {
  if (NMDCH > 0)
    if (io::Unit* log = run_log()) write_link_table(*log, q0);
  write_crash_dump(istl, hu, hv);
  write_cflmax();
  negdepdia_file();
  io::flush_all();
  stop_run(1, std::string(reason));
}

}  // namespace external_detail

using namespace external_detail;

void NEGDEPCHK() {
  if (INEGDCHK <= 0 || LA < 2) return;
  const float hinv = 1.0f / HDRYTH;
  negative_depth_passes([hinv](int site, int L) {
    switch (site) {
      case 0:
        HP(L) = HDRYTH;
        RHP(L) = hinv;
        IDRYST(L) = 2;
        WETMASK(L) = false;
        break;
      case 1:
        HU(L) = HDRYTH;
        RHU(L) = hinv;
        break;
      default:
        HV(L) = HDRYTH;
        RHV(L) = hinv;
        break;
    }
  });
}

namespace {

void negative_depth_report(const LinkStartFlows& q0, int istl) {
  if (INEGDCHK <= 0 || LA < 2) return;
  const bool found = negative_depth_passes([](int, int) {});
  if (INEGDCHK != 2 || !found) return;
  bad_depth_stop(q0, istl, "  NEG DEPTH AT I,J =");
}

}  // namespace

void NEGDEPDIA(float QLNK1, float QLNK2, int ISTL) {
  negative_depth_report(LinkStartFlows{nullptr, nullptr, QLNK1, QLNK2}, ISTL);
}

void NEGDEPDIA(const RArr1& QU0, const RArr1& QV0, int ISTL) {
  negative_depth_report(LinkStartFlows{&QU0, &QV0}, ISTL);
}

}  // namespace tamo
