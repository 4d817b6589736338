// Rating tables of the hydraulic control structures, "QCTL.INP", with the
// check copy "QCTLCK.INP".
#include <algorithm>
#include <vector>

#include "input/series.hpp"
#include "input/series_common.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/forcing.hpp"
#include "state/series.hpp"

namespace tamo {

namespace {

constexpr int kCheckUnit = 99;

// One rating table as read: heads per axis and flows (MU, MD, K) with MU
// fastest; a one-dimensional table has one downstream column.
struct Rating {
  int type = 0, mq = 0;
  float hupadd = 0, hupfac = 0, hdwadd = 0, hdwfac = 0, fac = 0, add = 0, rlx = 0;
  int nd = 1;  // downstream columns held
  std::vector<float> hup, hdw, q;
  float& flow(int mu, int md, int k) {
    const std::size_t column = static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(nd) +
                               static_cast<std::size_t>(md - 1);
    return q[column * static_cast<std::size_t>(mq) + static_cast<std::size_t>(mu - 1)];
  }
};

bool has_table(int type) { return type >= 0 && type <= 3; }
bool two_dimensional(int type) { return type == 2 || type == 3; }

// Reads the table of one head into t (flows adjusted, heads as read).
void read_rating(SatelliteFile& f, Rating& t, int kc) {
  if (!has_table(t.type) || t.mq <= 0) return;
  t.nd = two_dimensional(t.type) ? t.mq : 1;
  const std::size_t mq = static_cast<std::size_t>(t.mq);
  t.hup.assign(mq, 0.0f);
  t.hdw.assign(mq, 0.0f);
  t.q.assign(mq * static_cast<std::size_t>(t.nd) * static_cast<std::size_t>(kc), 0.0f);
  const bool fractions = t.type == 1 || t.type == 3;
  std::vector<float> frac(static_cast<std::size_t>(kc), 0.0f), v(frac);
  if (fractions)
    f.read_with([&](io::ListReader& r) {
      for (float& x : frac) r >> x;
    });
  // One line of the table: the heads, then KC flows or one total.
  auto line = [&](int mu, int md) {
    float hu = 0, hd = 0, total = 0;
    f.read_with([&](io::ListReader& r) {
      r >> hu;
      if (two_dimensional(t.type)) r >> hd;
      if (fractions)
        r >> total;
      else
        for (float& x : v) r >> x;
    });
    t.hup[static_cast<std::size_t>(mu - 1)] = hu;
    if (two_dimensional(t.type)) t.hdw[static_cast<std::size_t>(md - 1)] = hd;
    const float adjusted = (total + t.add) * t.fac;
    for (int k = 1; k <= kc; ++k)
      t.flow(mu, md, k) = fractions ? adjusted * frac[static_cast<std::size_t>(k - 1)]
                                        : (v[static_cast<std::size_t>(k - 1)] + t.add) * t.fac;
  };
  if (two_dimensional(t.type)) {
    for (int md = 1; md <= t.mq; ++md)
      for (int mu = 1; mu <= t.mq; ++mu) line(mu, md);
  } else {
    for (int m = 1; m <= t.mq; ++m) line(m, 1);
  }
}

// The table lines of the check copy: the table as stored (zeros where a
// table of another type read nothing).
void write_check_table(Rating& t, int kc) {
  io::Unit& out = io::get(kCheckUnit);
  const bool stored = has_table(t.type) && !t.q.empty();
  io::FList row;
  if (t.type <= 1) {
    const io::FFormat& fmt = io::cached_format("(I5,*(F10.4))");
    for (int m = 1; m <= t.mq; ++m) {
      row.clear();
      row << m << (stored ? t.hup[static_cast<std::size_t>(m - 1)] : 0.0f);
      for (int k = 1; k <= kc; ++k) row << (stored ? t.flow(m, 1, k) : 0.0f);
      fmt.write(out, row);
    }
  } else {
    const io::FFormat& fmt = io::cached_format("(2I5,*(F10.4))");
    for (int md = 1; md <= t.mq; ++md)
      for (int mu = 1; mu <= t.mq; ++mu) {
        row.clear();
        row << mu << md << (stored ? t.hup[static_cast<std::size_t>(mu - 1)] : 0.0f)
            << (stored ? t.hdw[static_cast<std::size_t>(md - 1)] : 0.0f);
        for (int k = 1; k <= kc; ++k) row << (stored ? t.flow(mu, md, k) : 0.0f);
        fmt.write(out, row);
      }
  }
}

}  // namespace

// Rating tables of the control structures: flows per layer (m3/s) against
// the upstream head, or the upstream and the downstream head, adjusted by
// the table's factor and offset (and spread by the layer fractions of
// types 1 and 3); heads as read. Each table is listed in "QCTLCK.INP" as
// stored. Writes MQCTL, HUPADD, HUPFAC, HDWADD, HDWFAC, QCTLRLX, HUPTAB,
// HDWTAB, QCTLTAB. A table of a type without a table holds no heads.
void read_qctl() {
  const int kc = series_detail::layer_count();
  std::vector<Rating> tables;
  if (NQCTL > 0) {
    SatelliteFile f("QCTL.INP", 14);
    io::OpenOptions fresh;
    fresh.status = io::FileStatus::Replace;
    if (io::open(kCheckUnit, "QCTLCK.INP", fresh) != io::IoStatus::Ok)
      fatal(" THE OUTPUT FILE QCTLCK.INP CANNOT BE WRITTEN", {6, 8});
    io::Unit& out = io::get(kCheckUnit);
    const int count = std::max(NQCTLTAB, 0);
    tables.resize(static_cast<std::size_t>(count));
    Rating head;  // items a faulty head read does not reach keep the last values
    for (int ns = 1; ns <= count; ++ns) {
      series_detail::read_head_then(
          f,
          [&](io::ListReader& r) {
            r >> head.type >> head.mq >> head.hupadd >> head.hupfac >> head.hdwadd >> head.hdwfac >>
                head.fac >> head.add >> head.rlx;
          },
          [&] {
            out.write_line("");
            io::fwrite(out, "(' CONTROL TABLE NS =',I5)", {ns});
            out.write_line("");
            io::fwrite(out, "(2I5,7F10.4)",
                       {head.type, head.mq, head.hupadd, head.hupfac, head.hdwadd, head.hdwfac, head.fac,
                        head.add, head.rlx});
          });
      Rating& t = tables[static_cast<std::size_t>(ns - 1)];
      t = head;
      t.hup.clear();
      t.hdw.clear();
      t.q.clear();
      t.nd = 1;
      read_rating(f, t, kc);
      write_check_table(t, kc);
    }
    f.close();
    io::close(kCheckUnit);
  }

  const int slots = std::max(NQCTLTAB, 1);
  int mu_extent = 2, md_extent = 1;
  for (const Rating& t : tables)
    if (!t.q.empty()) {
      mu_extent = std::max(mu_extent, t.mq);
      if (two_dimensional(t.type)) md_extent = std::max(md_extent, t.mq);
    }
  MQCTL.allocate(slots);
  for (RArr1* a : {&HUPADD, &HUPFAC, &HDWADD, &HDWFAC, &QCTLRLX}) a->allocate(slots);
  HUPTAB.allocate(mu_extent, slots);
  HDWTAB.allocate(std::max(md_extent, 2), slots);
  QCTLTAB.allocate(mu_extent, md_extent, kc, slots);
  for (int ns = 1; ns <= static_cast<int>(tables.size()); ++ns) {
    Rating& t = tables[static_cast<std::size_t>(ns - 1)];
    MQCTL(ns) = t.q.empty() ? 0 : t.mq;
    HUPADD(ns) = t.hupadd;
    HUPFAC(ns) = t.hupfac;
    HDWADD(ns) = t.hdwadd;
    HDWFAC(ns) = t.hdwfac;
    QCTLRLX(ns) = t.rlx;
    if (t.q.empty()) continue;
    for (int m = 1; m <= t.mq; ++m) {
      HUPTAB(m, ns) = t.hup[static_cast<std::size_t>(m - 1)];
      if (two_dimensional(t.type)) HDWTAB(m, ns) = t.hdw[static_cast<std::size_t>(m - 1)];
    }
    for (int k = 1; k <= kc; ++k)
      for (int md = 1; md <= t.nd; ++md)
        for (int mu = 1; mu <= t.mq; ++mu) QCTLTAB(mu, md, k, ns) = t.flow(mu, md, k);
  }
}

}  // namespace tamo
