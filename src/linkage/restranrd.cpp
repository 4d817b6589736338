// Reader of one averaging period of "RESTRAN.INP".
//
// For every water cell L = 2..LA the period holds, one read each in the
// fixed layout 12E12.4 (a read of more than twelve values continues on the
// next record, a short record reads as blanks, a blank field as zero):
//   short periods (NLOGPER < NSTEPREF): HSTATIC HLPF QSUMELPF; UHLPF; VHLPF;
//     AHULPF; AHVLPF; SALLPF; ABLPF (interfaces 1..KS);
//   long periods: HSTATIC HLPF QSUMELPF; UHLPF; VHLPF; VPZLPF; AHULPF;
//     AHVLPF; SALLPF; VPXLPF; VPYLPF (interfaces 1..KS); ABLPF.
// Cells 1 and LC are neither read nor reset. After the read the background
// diffusivity AHBKG is added to the face diffusivities, the cell-centre
// diffusivity AHCELL is the mean of the four face values, and the vector
// potential is cleared when the file has none or IRESTRAN = 2 asks for the
// Eulerian residual transport alone.
//
// Fields written: HSTATIC, HLPF, QSUMELPF, UHLPF, VHLPF, AHULPF, AHVLPF,
// SALLPF, ABLPF, VPZLPF, VPXLPF, VPYLPF, AHCELL, NRESTRANPER.
#include <array>
#include <span>
#include <string>

#include "linkage/restranrun.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"
#include "state/residual.hpp"

namespace tamo {

namespace {

constexpr int kMaxRead = 256;

}  // namespace

void RESTRANRD() {
  ++NRESTRANPER;
  const bool long_layout = NLOGPER >= NSTEPREF;
  const io::FFormat& fmt = io::cached_format("(12E12.4)");
  io::Unit* u = io::find(99);
  std::array<float, kMaxRead> buf{};
  if (KC > kMaxRead) fatal(" RESTRAN.INP: MORE LAYERS THAN THE READER HOLDS");

  for (int L = 2; L <= LA; ++L) {
    int read = 0;
    // One read of n values into buf.
    auto next = [&](int n) {
      ++read;
      const io::IoStatus st =
          u ? fmt.read(*u, std::span<float>(buf.data(), static_cast<std::size_t>(n))) : io::IoStatus::End;
      if (st == io::IoStatus::Ok) return;
      fatal(std::string(" RESTRAN.INP: ") + (st == io::IoStatus::End ? "END OF FILE" : "UNREADABLE FIELD") +
            " IN PERIOD " + std::to_string(NRESTRANPER) + ", CELL L = " + std::to_string(L) +
            ", READ " + std::to_string(read));
    };
    auto layers = [&](RArr2& a, int k0, int k1) {
      next(k1 - k0 + 1);
      for (int K = k0; K <= k1; ++K) a(L, K) = buf[static_cast<std::size_t>(K - k0)];
    };
    next(3);
    HSTATIC(L) = buf[0];
    HLPF(L) = buf[1];
    QSUMELPF(L) = buf[2];
    layers(UHLPF, 1, KC);
    layers(VHLPF, 1, KC);
    if (long_layout) layers(VPZLPF, 1, KC);
    layers(AHULPF, 1, KC);
    layers(AHVLPF, 1, KC);
    layers(SALLPF, 1, KC);
    if (long_layout) {
      layers(VPXLPF, 1, KS);
      layers(VPYLPF, 1, KS);
    }
    layers(ABLPF, 1, KS);
  }

  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      AHULPF(L, K) += AHBKG;
      AHVLPF(L, K) += AHBKG;
    }
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L)
      AHCELL(L, K) = 0.25f * (AHULPF(L, K) + AHULPF(L + 1, K) + AHVLPF(L, K) + AHVLPF(LNCELL(L), K));

  if (!long_layout || IRESTRAN == 2) {
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) VPZLPF(L, K) = 0.0f;
    for (int K = 1; K <= KS; ++K)
      for (int L = 2; L <= LA; ++L) VPXLPF(L, K) = VPYLPF(L, K) = 0.0f;
  }
}

}  // namespace tamo
