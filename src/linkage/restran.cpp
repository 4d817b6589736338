// Stored residual transport: the period means of one averaging period as
// a time line in "RESTRAN.OUT" (unit 98) and as a stream of 4-byte
// little-endian reals in "RESTRAN.BIN" (unit 101).
//
// Fields read: N, NSTEPS, DT, TUNIT, TSTART, TIMESEC, IDTDYN, TSOUTFAC, LA,
// KC, KB, NSED, NSND, DZC, DYFACU, DXFACV, HP, BELV, SED, SND, HBED, SEDB,
// SNDB and the period means. Written: QULPF, QVLPF, IRESTR1ST and the two
// files.
#include <bit>
#include <vector>

#include "linkage/linkage.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"

namespace tamo {

static_assert(std::endian::native == std::endian::little, "the stream is written in the machine's byte order");

namespace {

constexpr int kText = 98;
constexpr int kBinary = 101;

void open_files() {
  io::OpenOptions text;
  io::OpenOptions bin;
  bin.form = io::FileForm::Unformatted;
  bin.access = io::FileAccess::Stream;
  if (IRESTR1ST == 1) {
    // The first written period of the run replaces the files of an earlier one.
    io::close(kBinary);
    io::remove_file("RESTRAN.OUT");
    io::remove_file("RESTRAN.BIN");
    text.status = io::FileStatus::Replace;
    bin.status = io::FileStatus::Replace;
    IRESTR1ST = 0;
  } else {
    text.position = io::FilePosition::Append;
    bin.position = io::FilePosition::Append;
  }
  if (io::open(kText, "RESTRAN.OUT", text) != io::IoStatus::Ok) fatal("  CANNOT OPEN FILE RESTRAN.OUT", {6, 7, 8});
  if (!io::is_open(kBinary) && io::open(kBinary, "RESTRAN.BIN", bin) != io::IoStatus::Ok)
    fatal("  CANNOT OPEN FILE RESTRAN.BIN", {6, 7, 8});
}

}  // namespace

void write_residual_transport() {
  open_files();
  const float t = IDTDYN == 0 ? (static_cast<float>(N) * DT + TUNIT * TSTART) / TSOUTFAC
                              : static_cast<float>(TIMESEC / TSOUTFAC);
  io::fwrite(kText, "(F12.4)", {t});

  // Depth-integrated mean flows through the west and south faces (m3/s).
  for (int l = 2; l <= LA; ++l) {
    float qu = 0.0f, qv = 0.0f;
    for (int k = 1; k <= KC; ++k) {
      qu += DZC(k) * UHLPF(l, k) * DYFACU(l);
      qv += DZC(k) * VHLPF(l, k) * DXFACV(l);
    }
    QULPF(l) = qu;
    QVLPF(l) = qv;
  }

  // One period's record, gathered and written at once; the buffer is kept
  // from period to period.
  static std::vector<float> rec;
  rec.clear();
  rec.push_back(t);
  for (int l = 2; l <= LA; ++l) {
    for (float v : {HP(l), BELV(l), QULPF(l), QVLPF(l), QSUMELPF(l), QSBEDLPF(l), QWBEDLPF(l)}) rec.push_back(v);
    for (int ns = 1; ns <= NSED; ++ns) rec.push_back(SEDQLPF(l, ns));
    for (int nx = 1; nx <= NSND; ++nx) rec.push_back(SNDQLPF(l, nx));
    for (int ns = 1; ns <= NSED; ++ns) rec.push_back(SEDBFLPF(l, ns));
    for (int nx = 1; nx <= NSND; ++nx) rec.push_back(SNDBFLPF(l, nx));
    for (int nx = 1; nx <= NSND; ++nx) rec.push_back(QSBLXLPF(l, nx));
    for (int nx = 1; nx <= NSND; ++nx) rec.push_back(QSBLYLPF(l, nx));
  }
  // Interface values belong to the top of layer K; the surface (K = KC)
  // holds 0.
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) {
      for (float v : {UHLPF(l, k), VHLPF(l, k), WLPF(l, k), ABLPF(l, k), QSUMLPF(l, k)}) rec.push_back(v);
      for (const RArr3* a : {&SEDUFLPF, &SEDVFLPF, &SEDWFLPF})
        for (int ns = 1; ns <= NSED; ++ns) rec.push_back((*a)(l, k, ns));
      for (const RArr3* a : {&SNDUFLPF, &SNDVFLPF, &SNDWFLPF})
        for (int nx = 1; nx <= NSND; ++nx) rec.push_back((*a)(l, k, nx));
      for (int ns = 1; ns <= NSED; ++ns) rec.push_back(SED(l, k, ns));
      for (int nx = 1; nx <= NSND; ++nx) rec.push_back(SND(l, k, nx));
    }
  for (int k = 1; k <= KB; ++k)
    for (int l = 2; l <= LA; ++l) {
      rec.push_back(HBED.allocated() ? HBED(l, k) : 0.0f);
      for (int ns = 1; ns <= NSED; ++ns) rec.push_back(SEDB(l, k, ns));
      for (int nx = 1; nx <= NSND; ++nx) rec.push_back(SNDB(l, k, nx));
    }
  io::Unit& bin = io::get(kBinary);
  bin.write_bytes(rec.data(), rec.size() * sizeof(float));
  // Flushed every period, so that a run stopped later keeps what it wrote.
  bin.flush();
  io::close(kText);
  if (N == NSTEPS) io::close(kBinary);
}

}  // namespace tamo
