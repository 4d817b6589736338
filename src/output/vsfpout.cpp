// Vertical profiles of the transported scalars at the listed cells and
// times of cards 88 to 90: "VSFP1.OUT" with the values interpolated to the
// listed depths below the surface, "VSFP2.OUT" with the values of the model
// layers, top layer first. Neither file has a header; each entry writes up
// to six blocks (water-column scalars, sediment classes, toxics in groups of
// six), each with a time line, a heading and its value lines.
//
// Fields read: IVSFP1ST, NVSFPT, NVSFPSTEP, VSFPTIME, IVSFPC, JVSFPC,
// NVSFPZ, VSFPZ, N, LIJMAP, HP, RHP, DZC, ZZ, KC, KS, SAL, TEM, DYE, SFL,
// SED, SND, TOX, NSED, NSND, NTOX. Written: IVSFP1ST and the two files.
#include <algorithm>
#include <string>
#include <vector>

#include "output/output.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

constexpr const char* kFile1 = "VSFP1.OUT";
constexpr const char* kFile2 = "VSFP2.OUT";

// The scalars of one block at cell L and layer K.
struct Block {
  const char* heading;
  std::vector<float> (*values)(int L, int K);
};

std::vector<float> water(int L, int K) { return {SAL(L, K), TEM(L, K), DYE(L, K), SFL(L, K)}; }
std::vector<float> sediment(int L, int K) {
  std::vector<float> v;
  for (int n = 1; n <= NSED; ++n) v.push_back(SED(L, K, n));
  for (int n = 1; n <= NSND; ++n) v.push_back(SND(L, K, n));
  return v;
}
template <int First>
std::vector<float> toxics(int L, int K) {
  std::vector<float> v;
  for (int n = First; n <= std::min(NTOX, First + 5); ++n) v.push_back(TOX(L, K, n));
  return v;
}

const Block kBlocks[] = {
    {"SAL,TEM,DYE,SFL", water},           {"SED(N=1,NSED),SND(N=1,NSND)", sediment},
    {"TOX(N= 1, 6)", toxics<1>},         {"TOX(N= 7,12)", toxics<7>},
    {"TOX(N=13,18)", toxics<13>},        {"TOX(N=19,24)", toxics<19>},
};

// Blocks written: the first three always, the further toxic groups when
// there are toxics for them.
int blocks_written() {
  int n = 3;
  for (int limit : {6, 12, 18})
    if (NTOX > limit) ++n;
  return n;
}

io::Unit& open_append(const char* name) {
  const int unit = io::free_unit(1, 99);
  io::OpenOptions opt;
  opt.position = io::FilePosition::Append;
  io::open(unit, name, opt);
  return io::get(unit);
}

// Value of a scalar at height sigma above the bed (fraction of the depth),
// linear between the two layer centres around it and continued beyond the
// outer centres; 0 outside the water column; the layer value with one
// layer.
float at_height(float sigma, const std::vector<std::vector<float>>& layer, std::size_t q) {
  if (sigma < 0.0f || sigma > 1.0f) return 0.0f;
  if (KC == 1) return layer[0][q];
  int k1 = 1, k2 = 2;
  if (sigma >= ZZ(KC)) {
    k1 = KS;
    k2 = KC;
  } else if (sigma > ZZ(1)) {
    k1 = 1;
    while (k1 < KC - 1 && !(ZZ(k1) < sigma && sigma <= ZZ(k1 + 1))) ++k1;
    k2 = k1 + 1;
  }
  const float z1 = ZZ(k1), z2 = ZZ(k2);
  const float f1 = layer[static_cast<std::size_t>(k1 - 1)][q], f2 = layer[static_cast<std::size_t>(k2 - 1)][q];
  return f2 * (sigma - z1) / (z2 - z1) + f1 * (z2 - sigma) / (z2 - z1);
}

void write_entry(int m) {
  const int L = LIJMAP(IVSFPC(m), JVSFPC(m));
  const float h = HP(L);
  std::vector<float> hab(static_cast<std::size_t>(KC)), dbs(static_cast<std::size_t>(KC));
  for (int K = 1; K <= KC; ++K) {
    const std::size_t k = static_cast<std::size_t>(K - 1);
    hab[k] = K == 1 ? 0.5f * DZC(1) * h : hab[k - 1] + 0.5f * (DZC(K - 1) + DZC(K)) * h;
    dbs[k] = h - hab[k];
  }
  // Lines of the depth file: every listed depth above the bottom, at least
  // the first one.
  int ndw = 0;
  for (int n = 1; n <= NVSFPZ; ++n)
    if (h > VSFPZ(n)) ndw = n;
  if (NVSFPZ > 0) ndw = std::max(ndw, 1);

  const std::string time_line = io::fstring("('  TIME = ',F12.4,' N = ',I8,'  I,J = ',2I4,'  H = ',F10.2)",
                                            {VSFPTIME(m), N, IVSFPC(m), JVSFPC(m), h});
  io::Unit& f1 = open_append(kFile1);
  for (int b = 0; b < blocks_written(); ++b) {
    std::vector<std::vector<float>> layer;
    for (int K = 1; K <= KC; ++K) layer.push_back(kBlocks[b].values(L, K));
    f1.write_line(time_line);
    f1.write_line(std::string("  DEP BEL SURF     ") + kBlocks[b].heading);
    f1.write_line("");
    for (int n = 1; n <= ndw; ++n) {
      const float sigma = (h - VSFPZ(n)) * RHP(L);
      std::vector<io::FValue> row{VSFPZ(n)};
      for (std::size_t q = 0; q < layer[0].size(); ++q) row.emplace_back(at_height(sigma, layer, q));
      io::cached_format("(1X,F8.2,4X,6F11.4)").write(f1, row);
    }
    f1.write_line("");
    f1.write_line("");
  }
  io::close(f1.number());

  io::Unit& f2 = open_append(kFile2);
  for (int b = 0; b < blocks_written(); ++b) {
    f2.write_line(time_line);
    f2.write_line(std::string("  LAY     DBS     HAB       ") + kBlocks[b].heading);
    f2.write_line("");
    for (int K = KC; K >= 1; --K) {
      const std::size_t k = static_cast<std::size_t>(K - 1);
      std::vector<io::FValue> row{K, dbs[k], hab[k]};
      for (float v : kBlocks[b].values(L, K)) row.emplace_back(v);
      io::cached_format("(1X,I2,2X,2F8.2,2X,6F11.4:/(23X,6F11.4))").write(f2, row);
    }
    f2.write_line("");
    f2.write_line("");
  }
  io::close(f2.number());
}

}  // namespace

void VSFPOUT() {
  if (IVSFP1ST != 0) {
    const int u = io::free_unit(1, 99);
    io::open(u, kFile1);
    io::close(u, io::CloseMode::Delete);
    io::open(u, kFile1);
    io::close(u);
    io::open(u, kFile2);
    io::close(u, io::CloseMode::Delete);
    IVSFP1ST = 0;
  }
  for (int m = 1; m <= NVSFPT; ++m)
    if (NVSFPSTEP(m) == N) write_entry(m);
}

}  // namespace tamo
