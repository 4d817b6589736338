// WWQWCRST and RWQWCRST: the water-column state carried from one run to the
// next. "WQWCRST.OUT" holds one record per cell and layer (cells outer,
// layers inner) with the NWQVM values of WQWC; a run reads it back as
// "WQWCRST.INP", or the unformatted "WQWCRST.BIN" when that file exists.
#include <cstring>
#include <string>
#include <vector>

#include "input/satellite.hpp"
#include "output/files.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "restart/restart_io.hpp"
#include "state/clock.hpp"
#include "state/grid.hpp"
#include "state/waterquality.hpp"
#include "waterquality/inputs.hpp"
#include "waterquality/waterquality.hpp"
#include "waterquality/wqcontrol.hpp"

namespace tamo {

namespace {

constexpr const char* kColumns =
    "C   L    K  BC          BD          BG          "
    "RPOC        LPOC        DOC         "
    "RPOP        LPOP        DOP         PTO4        "
    "RPON        LPON        DON         AMN         "
    "NIT         SU          SA          COD         "
    "DO          TAM         FCB        MALG";

// The records read so far by cell and layer: each (L, K) of the grid once.
class RecordCheck {
 public:
  RecordCheck() : seen_(static_cast<std::size_t>(LA - 1) * static_cast<std::size_t>(KC), 0) {}
  void take(int L, int K, long record) {
    if (L >= 2 && L <= LA && K >= 1 && K <= KC) {
      char& s = seen_[static_cast<std::size_t>(L - 2) * static_cast<std::size_t>(KC) + static_cast<std::size_t>(K - 1)];
      if (s == 0) {
        s = 1;
        return;
      }
    }
    fatal("ERROR!! BAD OR REPEATED L,K IN FILE WQWCRST.INP (OR .BIN) AT RECORD " + std::to_string(record));
  }

 private:
  std::vector<char> seen_;
};

[[noreturn]] void binary_read_error(long record) {
  fatal("  READ ERROR FOR FILE WQWCRST.BIN AT RECORD " + std::to_string(record), {6, 8});
}

// The next record of the binary file, at least `bytes` long.
void binary_record(io::Unit& u, std::vector<unsigned char>& buf, std::size_t bytes, long& record) {
  ++record;
  if (u.read_record(buf) != io::IoStatus::Ok || buf.size() < bytes) binary_read_error(record);
}

void read_binary(RecordCheck& check, int nv) {
  io::OpenOptions opt;
  opt.status = io::FileStatus::Old;
  opt.form = io::FileForm::Unformatted;
  if (io::open(1, "WQWCRST.BIN", opt) != io::IoStatus::Ok)
    fatal(" THE INPUT FILE WQWCRST.BIN WAS NOT FOUND IN THE WORKING DIRECTORY", {6, 8});
  io::Unit& u = io::get(1);
  std::vector<unsigned char> buf;
  long record = 0;
  binary_record(u, buf, 8, record);
  int step = 0;
  float time = 0.0f;
  std::memcpy(&step, buf.data(), 4);
  std::memcpy(&time, buf.data() + 4, 4);
  console_line(io::fstring("(A,I7,F11.5)", {" READING BINARY WQWCRST.BIN FILE ...    NN, TIME = ", step, time}));
  const long cells = static_cast<long>(LA - 1) * KC;
  for (long n = 1; n <= cells; ++n) {
    binary_record(u, buf, 8, record);
    int L = 0, K = 0;
    std::memcpy(&L, buf.data(), 4);
    std::memcpy(&K, buf.data() + 4, 4);
    check.take(L, K, record);
    for (int nw = 1; nw <= nv; ++nw) {
      binary_record(u, buf, 4, record);
      std::memcpy(&WQWC(L, K, nw), buf.data(), 4);
    }
  }
  io::close(1);
}

void read_text(RecordCheck& check, int nv) {
  SatelliteFile f("WQWCRST.INP", 2);
  const long cells = static_cast<long>(LA - 1) * KC;
  float v[23] = {};
  for (long n = 1; n <= cells; ++n) {
    int L = 0, K = 0;
    restart::side_record(f, [&](io::ListReader& r) {
      r >> L >> K;
      for (int nw = 1; nw <= nv; ++nw) r >> v[nw];
    });
    check.take(L, K, n);
    for (int nw = 1; nw <= nv; ++nw) WQWC(L, K, nw) = v[nw];
  }
  f.close();
}

}  // namespace

void WWQWCRST() {
  const int nv = NWQVM();
  bool ok = false;
  {
    restart::OutputFile out(1, "WQWCRST.OUT", true);
    if (out.ok()) {
      io::Unit& u = out.unit();
      io::fwrite(u, "('CC  WQ RESTART FILE TIME STEP, TIME = ',I10,F12.5)", {N, outfile::model_time()});
      u.write_line(kColumns);
      const io::FFormat& fmt = io::cached_format("(2I5,1P,22E12.4)");
      io::FList rec;
      rec.reserve(static_cast<std::size_t>(nv) + 2);
      for (int L = 2; L <= LA; ++L)
        for (int K = 1; K <= KC; ++K) {
          rec.clear();
          rec << L << K;
          for (int nw = 1; nw <= nv; ++nw) rec << WQWC(L, K, nw);
          fmt.write(u, rec);
        }
    }
    ok = out.close();
  }
  if (!ok) {
    restart::report_write_failure("WQWCRST.OUT", true);
    stop_run(1, "  WRITE ERROR ON FILE WQWCRST.OUT");
  }
}

void RWQWCRST() {
  const int nv = NWQVM();
  RecordCheck check;
  if (io::exists("WQWCRST.BIN"))
    read_binary(check, nv);
  else
    read_text(check, nv);
  // Macroalgae grow on the bed: only the bottom layer keeps them.
  if (IWQMALG > 0 && KC > 1)
    for (int K = 2; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) WQWC(L, K, NWQV + 1) = 0.0f;
  // The first kinetics call reads chlorophyll and the dissolved parts of
  // the restored state, not those of the constant initial state.
  wq::derive_from_state();
}

}  // namespace tamo
