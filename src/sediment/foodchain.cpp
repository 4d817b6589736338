// Food-chain exposure output (FOODCHAIN): period averages, per toxic and
// food-chain zone, of the free dissolved, DOC-complexed and particulate toxic
// of the water column and of an exposure layer at the top of the bed, with
// the dissolved and particulate organic carbon of both, for an outside
// bioaccumulation model.
//
// The averages have two stages. Within a sediment step each column is a
// weighted mean over the zone's wet cells: water layer K weighs DZC(K) times
// the cell area (the depth does not enter), a bed layer its volume within
// the zone's exposure depth D below the bed surface (FCDEPTH1 for zone 1,
// FCDEPTH3 for zone 5, FCDEPTH2 otherwise). Over the averaging period
// FCAVGPER the step means are weighted by the step length DTSEDSUM; a period
// closes at the first step whose summed time reaches FCAVGPER and appends a
// block to "FOODCHAIN.OUT". The organic-carbon content of the bed solids is
// the class-weighted fraction, 1e6 sum M(c) FPOCB(c) / sum M(c) (mg/kg),
// the twin of the water column's.
//
// FOODCHAINOLD, the older form that no routine calls, writes ten columns
// (no dry-weight bed particulate): its "POCW" and "POCB" are the
// particulate organic carbon of the water (mg/L) and per bed volume, its
// exposure depth is FCWORK for every zone, and the share of a bed layer
// within the exposure layer is its thickness there over the exposure depth,
// so a layer weighs its area times its thickness times that share.
//
// Read: IFC1ST, NFCZONE, FCAVGPER, FCDEPTH1..3, FCZONE, WETMASK, CELLAREA, DZC,
// TOX, TOXFDW, TOXCDW, TOXPFTW, SED, SND, DOCW, POCW, FPOCW, IPOCWC, KBT, HBED,
// PORBED, SEDB, SNDB, TOXB, TOXFDB, TOXCDB, TOXPFTB, DOCB, POCB, FPOCB, IPOCBD,
// DTSEDSUM and the clock. Written: IFC1ST, the period sums and the files
// "FOODCHAIN.OUT" and "FOODCHAIN.DIA".
#include <algorithm>
#include <vector>

#include "output/files.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "sediment/sediment.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/transport.hpp"

namespace tamo {

namespace {

// The eleven columns of a record, in the file's order.
enum Col { TXWF, TXWC, TXWP, DOCWC, POCWC, TXBF, TXBC, TXBP, DOCBC, POCBC, TXBPD, NCOL };

// Period sums (value x seconds) per toxic and zone, and the work fields of
// one call; sized once, on the first call of the run.
struct FoodChainWork {
  std::vector<float> acc;   // (col, zone, toxic)
  float tsum = 0.0f;        // seconds summed into the period
  std::vector<float> step;  // the zone means of the step, same layout
  std::vector<float> svolw, svolb;
  IArr1 incl, kbot;
  RArr2 pocx, ocw, pocbx, ocb, solb, fracb;

  int at(int col, int z, int nt) const { return col + NCOL * ((z - 1) + NFCZONE * (nt - 1)); }
  void size_for_run() {
    const std::size_t n = static_cast<std::size_t>(NCOL) * std::max(NFCZONE, 0) * std::max(NTOX, 0);
    if (acc.size() != n) acc.assign(n, 0.0f), step.assign(n, 0.0f);
    svolw.resize(std::max(NFCZONE, 1)), svolb.resize(std::max(NFCZONE, 1));
    incl.ensure(LC), kbot.ensure(LC);
    for (RArr2* a : {&pocx, &ocw}) a->ensure(LC, KC);
    for (RArr2* a : {&pocbx, &ocb, &solb, &fracb}) a->ensure(LC, std::max(KB, 1));
  }
};

FoodChainWork& work() {
  static FoodChainWork w;
  return w;
}

constexpr int kUnit = 1;

void write_header(bool old) {
  outfile::recreate(kUnit, "FOODCHAIN.OUT");
  io::Unit& u = io::get(kUnit);
  u.write_line("DATA: OUTPUT TIME (DAYS), NTOX, NZONES, AERAGING PERIOD (SECS)");
  if (old) {
    u.write_line(
        "DATA: NT    NZ   TXWF         TXWC         TXWP         DOCW         POCW         TXBF         TXBC         "
        "TXBP         DOCB         POCB");
    u.write_line(
        "DATA:            UG/L         UG/L         UG/GM        MG/L         MG/L         UG/L         UG/L         "
        "UG/GM        MG/L         MG/L");
    io::close(kUnit);
    return;
  }
  u.write_line(
      "DATA: NT    NZ   TXWF         TXWC         TXWP         DOCW         POCW         TXBF         TXBC         "
      "TXBP (roc)   DOCB         POCB        TXBPD (r)");
  u.write_line(
      "DATA:            UG/L         UG/L         UG/GM OC      MG/L         MG/KG         UG/L         UG/L         "
      "UG/GM OC     MG/L         MG/KG       UG/GM Dry");
  io::close(kUnit);
}

// Exposure depth of a zone (m below the bed surface); the older form has one
// depth for every zone.
float exposure_depth(int zone, bool old) {
  if (old) return FCWORK;
  return zone == 1 ? FCDEPTH1 : zone == 5 ? FCDEPTH3 : FCDEPTH2;
}

// The zone means of the water column of this step into w.step.
void water_means(FoodChainWork& w, bool old) {
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      w.pocx(L, K) = w.ocw(L, K) = 0.0f;
      if (!w.incl(L)) continue;
      float poc = 0.0f, ss = 0.0f;
      if (IPOCWC <= 1) {
        poc = POCW(L, K);
      } else {
        for (int ns = 1; ns <= NSED; ++ns) poc += SED(L, K, ns) * FPOCW(L, K, ns), ss += SED(L, K, ns);
        for (int nx = 1; nx <= NSND; ++nx) poc += SND(L, K, nx) * FPOCW(L, K, NSED + nx), ss += SND(L, K, nx);
      }
      w.pocx(L, K) = poc;
      w.ocw(L, K) = ss > 0.0f ? 1.0e6f * poc / ss : 0.0f;
    }
  std::fill(w.svolw.begin(), w.svolw.end(), 0.0f);
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (!w.incl(L)) continue;
      const int z = FCZONE(L);
      const float vol = DZC(K) * CELLAREA(L);
      w.svolw[z - 1] += vol;
      for (int nt = 1; nt <= NTOX; ++nt) {
        w.step[w.at(DOCWC, z, nt)] += DOCW(L, K) * vol;
        w.step[w.at(POCWC, z, nt)] += (old ? w.pocx(L, K) : w.ocw(L, K)) * vol;
      }
    }
  for (int nt = 1; nt <= NTOX; ++nt)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        if (!w.incl(L)) continue;
        const int z = FCZONE(L);
        const float c = TOX(L, K, nt) * DZC(K) * CELLAREA(L);
        w.step[w.at(TXWF, z, nt)] += TOXFDW(L, K, nt) * c;
        w.step[w.at(TXWC, z, nt)] += TOXCDW(L, K, nt) * c;
        if (w.pocx(L, K) > 0.0f) w.step[w.at(TXWP, z, nt)] += TOXPFTW(L, K, nt) * c / w.pocx(L, K);
      }
  for (int z = 1; z <= NFCZONE; ++z)
    for (int nt = 1; nt <= NTOX; ++nt) {
      if (w.svolw[z - 1] > 0.0f) {
        const float r = w.svolw[z - 1];
        for (int col : {DOCWC, POCWC, TXWF, TXWC, TXWP}) w.step[w.at(col, z, nt)] /= r;
      }
      w.step[w.at(TXWP, z, nt)] *= 1000.0f;
    }
}

// Organic carbon and solids of the bed layers and the exposure layer of
// every included cell: KBOT the lowest layer reached, FRACB the share of
// each layer lying within the exposure depth (the older form: its thickness
// within the exposure depth over that depth).
void bed_layers(FoodChainWork& w, bool old) {
  const int nc = NSED + NSND;
  for (int K = 1; K <= KB; ++K)
    for (int L = 2; L <= LA; ++L) {
      w.pocbx(L, K) = w.ocb(L, K) = w.solb(L, K) = 0.0f;
      if (!w.incl(L)) continue;
      float m = 0.0f, mf = 0.0f;
      if (K <= KBT(L)) {
        for (int c = 1; c <= nc; ++c) {
          const float mc = c <= NSED ? SEDB(L, K, c) : SNDB(L, K, c - NSED);
          m += mc;
          if (IPOCBD >= 2) mf += mc * FPOCB(L, K, c);
        }
        w.solb(L, K) = m;
      }
      if (IPOCBD <= 1) {
        w.pocbx(L, K) = POCB(L, K);
      } else if (K <= KBT(L)) {
        w.pocbx(L, K) = HBED(L, K) > 0.0f ? mf / HBED(L, K) : 0.0f;
        w.ocb(L, K) = m > 0.0f ? 1.0e6f * mf / m : 0.0f;
      }
    }
  for (int L = 2; L <= LA; ++L) {
    if (!w.incl(L)) continue;
    const int kt = KBT(L);
    w.kbot(L) = kt;
    for (int K = 1; K <= KB; ++K) w.fracb(L, K) = 0.0f;
    if (kt < 1) continue;
    const float d = exposure_depth(FCZONE(L), old);
    float s = 0.0f;
    for (int K = kt; K >= 1; --K) {
      s += HBED(L, K);
      if (s > d) {
        w.kbot(L) = K;
        w.fracb(L, K) = (HBED(L, K) - s + d) / (old ? d : HBED(L, K));
        for (int k = K + 1; k <= kt; ++k) w.fracb(L, k) = old ? HBED(L, k) / d : 1.0f;
        break;
      }
    }
  }
}

void write_diagnostics(const FoodChainWork& w) {
  const int u = io::free_unit();
  outfile::recreate(u, "FOODCHAIN.DIA");
  const io::FFormat& first = io::cached_format("(4I5,100F10.4)");
  const io::FFormat& second = io::cached_format("(20X,100F10.4)");
  for (int L = 2; L <= LA; ++L) {
    if (!w.incl(L)) continue;
    io::FList a, b;
    a << IL(L) << JL(L) << w.kbot(L) << KBT(L);
    for (int K = std::max(w.kbot(L), 1); K <= KBT(L); ++K) a << w.fracb(L, K), b << HBED(L, K);
    first.write(io::get(u), a);
    second.write(io::get(u), b);
  }
  io::close(u);
}

// The zone means of the exposure layer of the bed of this step into w.step.
void bed_means(FoodChainWork& w, bool old) {
  std::fill(w.svolb.begin(), w.svolb.end(), 0.0f);
  for (int K = 1; K <= KB; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (!w.incl(L) || K < w.kbot(L) || K > KBT(L)) continue;
      const int z = FCZONE(L);
      const float vol = CELLAREA(L) * w.fracb(L, K) * HBED(L, K);
      w.svolb[z - 1] += vol;
      for (int nt = 1; nt <= NTOX; ++nt) {
        w.step[w.at(DOCBC, z, nt)] += DOCB(L, K) * vol;
        w.step[w.at(POCBC, z, nt)] += (old ? w.pocbx(L, K) : w.ocb(L, K)) * vol;
      }
    }
  for (int nt = 1; nt <= NTOX; ++nt)
    for (int K = 1; K <= KB; ++K)
      for (int L = 2; L <= LA; ++L) {
        if (!w.incl(L) || K < w.kbot(L) || K > KBT(L)) continue;
        const int z = FCZONE(L);
        const float b = TOXB(L, K, nt) * CELLAREA(L) * w.fracb(L, K) * HBED(L, K);
        const float pv = HBED(L, K) * PORBED(L, K), pb = w.pocbx(L, K) * HBED(L, K);
        if (pv > 0.0f) {
          w.step[w.at(TXBF, z, nt)] += TOXFDB(L, K, nt) * b / pv;
          w.step[w.at(TXBC, z, nt)] += TOXCDB(L, K, nt) * b / pv;
        }
        if (pb > 0.0f) w.step[w.at(TXBP, z, nt)] += TOXPFTB(L, K, nt) * b / pb;
        if (w.solb(L, K) > 0.0f) w.step[w.at(TXBPD, z, nt)] += TOXPFTB(L, K, nt) * b / w.solb(L, K);
      }
  for (int z = 1; z <= NFCZONE; ++z)
    for (int nt = 1; nt <= NTOX; ++nt) {
      if (w.svolb[z - 1] > 0.0f) {
        const float r = w.svolb[z - 1];
        for (int col : {DOCBC, POCBC, TXBF, TXBC, TXBP, TXBPD}) w.step[w.at(col, z, nt)] /= r;
      }
      w.step[w.at(TXBP, z, nt)] *= 1000.0f;
      w.step[w.at(TXBPD, z, nt)] *= 1000.0f;
    }
}

// Appends the block of the period's averages and starts a new period. A
// period without summed time has no average and writes nothing.
void write_block(FoodChainWork& w, float t, bool old) {
  if (w.tsum > 0.0f) {
    const float r = 1.0f / w.tsum;
    for (float& a : w.acc) a *= r;
    outfile::open_append(kUnit, "FOODCHAIN.OUT");
    io::Unit& u = io::get(kUnit);
    io::cached_format("(F12.4,2I7,F12.3)").write(u, {t, NTOX, NFCZONE, w.tsum});
    const int ncol = old ? NCOL - 1 : NCOL;
    const io::FFormat& rec = io::cached_format(old ? "(1X,2I6,10E13.5)" : "(1X,2I6,11E13.5)");
    for (int nt = 1; nt <= NTOX; ++nt)
      for (int z = 1; z <= NFCZONE; ++z) {
        io::FList row;
        row << nt << z;
        for (int col = 0; col < ncol; ++col) row << w.acc[w.at(col, z, nt)];
        rec.write(u, row);
      }
    io::close(kUnit);
  }
  std::fill(w.acc.begin(), w.acc.end(), 0.0f);
  w.tsum = 0.0f;
}

// The step of either form: mode 1 writes the running period at the end of
// the run, mode 0 accumulates the step and closes a complete period.
void food_chain(int mode, bool old) {
  FoodChainWork& w = work();
  const float t = outfile::model_time();
  if (mode == 1) {
    // A run that ends before its first sediment step starts the file with
    // its header rather than appending to one left by an earlier run.
    if (IFC1ST == 1) {
      write_header(old);
      w.size_for_run();
      std::fill(w.acc.begin(), w.acc.end(), 0.0f);
      w.tsum = 0.0f;
    }
    write_block(w, t, old);
    return;
  }
  const bool first = IFC1ST == 1;
  if (first) {
    write_header(old);
    w.size_for_run();
    std::fill(w.acc.begin(), w.acc.end(), 0.0f);
    w.tsum = 0.0f;
  }
  w.tsum += DTSEDSUM;
  for (int L = 2; L <= LA; ++L) w.incl(L) = WETMASK(L) && FCZONE(L) > 0 && FCZONE(L) <= NFCZONE;
  std::fill(w.step.begin(), w.step.end(), 0.0f);
  water_means(w, old);
  bed_layers(w, old);
  if (first) write_diagnostics(w);
  bed_means(w, old);
  for (std::size_t i = 0; i < w.acc.size(); ++i) w.acc[i] += w.step[i] * DTSEDSUM;
  IFC1ST = 0;
  if (w.tsum < FCAVGPER) return;
  write_block(w, t, old);
}

}  // namespace

void FOODCHAIN(int mode) { food_chain(mode, false); }

void FOODCHAINOLD(int mode) { food_chain(mode, true); }

}  // namespace tamo
