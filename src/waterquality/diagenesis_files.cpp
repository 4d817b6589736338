// The diagenesis state in and out of files: sizing and set-up, the
// spatially varying initial states of "WQSDICI.INP", the restart state of
// "WQSDRST.BIN"/"WQSDRST.INP" and "WQSDRST.OUT", and the series files
// "WQSDTS1.OUT" and "WQSDTS2.OUT".
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "input/positions.hpp"
#include "input/satellite.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "restart/restart_io.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/diagenesis.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"
#include "state/waterquality.hpp"
#include "waterquality/diagenesis.hpp"
#include "waterquality/wqcontrol.hpp"
#include "waterquality/wqspan.hpp"

namespace tamo {

namespace {

// Moves the 18 sediment state values of each water cell (L = 2..LA) between the state arrays and
// the files, and writes the two series files. The block reader, the restart reader and the restart
// writer all go through state_value, so its numbering is the column order of all three formats and
// must not change in one place alone. size_fields must run before any of them, since they store
// straight into the arrays. The block file alone stays open between calls, held by g_ici until its
// END code or the next set-up; input that cannot be used ends the run through fatal or the
// readers' error routines.
constexpr int kStateValues = 18;

// Value n (1..18) of the restart state of cell L, in the files' order:
// GPON 1..3, GPOP 1..3, GPOC 1..3, G1NH4, G2NH4, G2NO3, G2PO4, G2H2S, GPSI,
// G2SI, GBST, SMT.
float& state_value(int L, int n) {
  // Returns a reference, so the same call serves to read and to assign. Callers keep n within
  // 1..kStateValues; n = 5, for example, falls in the second group and gives GPOP(L, 2).
  if (n <= 3) return GPON(L, n);
  if (n <= 6) return GPOP(L, n - 3);
  if (n <= 9) return GPOC(L, n - 6);
  // The order of this table carries values 10 to 18: n = 10 picks entry 0, G1NH4, and n = 18 picks
  // entry 8, SMT. A new value needs an entry here, a larger kStateValues and wider row formats and
  // headings.
  RArr1* const rest[] = {&G1NH4, &G2NH4, &G2NO3, &G2PO4, &G2H2S, &GPSI, &G2SI, &GBST, &SMT};
  return (*rest[n - 10])(L);
}

// The first number is the cell found in the record, the second the one the loop had reached.
[[noreturn]] void wrong_cell(int n, int L) {
  fatal("ERROR!! CELL " + std::to_string(n) + " IN FILE WQSDRST.INP (OR .BIN) WHERE CELL " + std::to_string(L) +
        " EXPECTED");
}

// "WQSDICI.INP" stays open from one block to the next; the end of the run
// closes its unit with all others (so no destructor runs at exit).
SatelliteFile* g_ici = nullptr;

// Harmless when no file is open. The null pointer left behind is what makes the next RWQSDICI open
// the file again from its top.
void close_ici() {
  delete g_ici;
  g_ici = nullptr;
}

}  // namespace

namespace sm {

double model_seconds() {
  // Both products are formed in double, so a long run's N times DT is not rounded to single
  // precision.
  return IDTDYN != 0 ? TIMESEC : static_cast<double>(DT) * N + static_cast<double>(TUNIT) * TSTART;
}

// A run without a series time unit counts in seconds.
double output_time() { return model_seconds() / (TSOUTFAC > 0.0f ? TSOUTFAC : 1.0f); }

void size_fields() {
  // A count of zero still gives tables one entry long.
  const int nt = std::max(NWQTD, 1), nz = std::max(NSMZ, 1);
  for (RArr2* a : {&GPON, &GPOP, &GPOC, &DFN, &DFP, &DFC}) a->ensure(LC, 3);
  for (RArr1* a : {&G1NH4, &G2NH4, &G1NO3, &G2NO3, &G1PO4, &G2PO4, &G1H2S, &G2H2S, &GPSI, &G1SI, &G2SI, &GBST,
                   &SMT, &SMO2, &SMBST1, &DGFN, &DGFP, &DGFC, &SMW12, &SMKL12, &SMSS, &SMJSI, &D1PO4, &D1SI,
                   &CSOD, &NSOD, &JNIT, &JDEN, &JAQH2S, &JGCH4, &ZBSOD, &DEPBC, &DEPBD, &DEPBG, &DEPRPC, &DEPLPC,
                   &DEPRPP, &DEPLPP, &DEPRPN, &DEPLPN, &DEPSU, &ALGPCR})
    a->ensure(LC);
  for (IArr1* a : {&SMHYPD, &ISMHYCNT, &ISMT, &ZBFLAG, &ISMZMAP}) a->ensure(LC);
  SDFLXSUM.ensure(LC, 8);
  for (RArr2* a : {&SMTDN, &SMTDP, &SMTDC}) a->ensure(nt, 3);
  for (RArr1* a : {&SMTDD, &SMTDPM, &SMTNH4, &SMTNO3, &SMK1H2S, &SMK1CH4, &SMCSCH4, &SMKSIT}) a->ensure(nt);
  for (RArr1* a : {&SMHSED, &SMW2, &SMDD, &SMDP, &SMKNH4, &SMK1NO3, &SMK2NO3, &SMDP1PO4, &SMSODF, &SMDTOH,
                   &SMHODT, &SMW2DTH, &SMW2PHDT, &SMDMINH, &SMTRA, &SMTRB})
    a->ensure(nz);
  for (RArr2* a : {&SMFNR, &SMFPR, &SMFCR}) a->ensure(nz, 3);
  // The benthic fluxes are the water-column reader's; a step run without
  // it still needs them.
  for (RArr1* a : {&FPO4D, &FNH4, &FNO3, &FSAD, &BFCOD, &BFO2}) a->ensure(LC);
  for (RArr2* a : {&PO4DWQ, &SADWQ}) a->ensure(LC, KC);
}

void write_series_headers() {
  // The names follow the order in which WWQSDTS streams its values, 21 after I, J and TIME in each
  // file; a change there needs the same change here.
  const std::string h1 = std::string("C   I    J      TIME       NH41      NH42") + "        FNH4       NO31       NO32      FNO3" +
                         "        PO41       PO42      FPO4D      H2S1" + "        H2S2      BFO2       BFCOD       SI1" +
                         "        SI2       FSAD        SMT        BST" + "        PON        POP        POC";
  const std::string h2 = std::string("C   I    J      TIME       CSOD      NSOD") + "       D1PO4       D1SI        SS       JNIT" +
                         "       JDEN      JAQH2S     JGCH4       DGFN" + "       DGFP       DGFC       DFN1       DFN2" +
                         "       DFN3       DFP1       DFP2       DFP3" + "       DFC1       DFC2       DFC3";
  // Each file is closed once its heading is written, because WWQSDTS reopens it by name at its end
  // for every set of records.
  open_output_file("WQSDTS1.OUT").write_line(h1);
  io::close(1);
  open_output_file("WQSDTS2.OUT").write_line(h2);
  io::close(1);
}

}  // namespace sm

// Sizing comes first, as the loop writes to SMHYPD. Closing the block file makes a new set-up
// start again at its first block.
void SMSETUP() {
  sm::size_fields();
  for (int L = 2; L <= LA; ++L) SMHYPD(L) = 0;
  close_ici();
}

void RWQSDICI(int& next_step) {
  io::OpenOptions append;
  append.position = io::FilePosition::Append;
  if (io::open(wq::kListing, "WQ3D.OUT", append) != io::IoStatus::Ok)
    fatal(" THE OUTPUT FILE WQ3D.OUT CANNOT BE WRITTEN");
  if (!g_ici) {
    // A unit of its own, which no writer of the step reopens.
    const int u = io::free_unit(2, 99);
    if (u == 0) fatal(" NO AVAILABLE IO UNITS FOR FILE WQSDICI.INP");
    g_ici = new SatelliteFile("WQSDICI.INP", 0, ReadErrorTo::ConsoleAndLog, u);
  }
  SatelliteFile& f = *g_ici;
  io::Unit& out = io::get(wq::kListing);
  // The title lines are read only at step 0; a later block starts directly at its own two heading
  // lines, of which only the second is echoed.
  if (next_step == 0) {
    out.write_line(" ");
    for (int i = 0; i < 3; ++i) out.write_line(wq::padded(f.line(false), 79));
  }
  io::fwrite(out, "(/,A24,I5,A24)", {"* INITIAL CONDITIONS AT ", next_step, " TH DAY FROM MODEL START"});
  f.line(false);
  out.write_line(wq::padded(f.line(false), 79));

  const io::FFormat& fmt = io::cached_format("(2I5,22E16.4)");
  std::vector<io::FRef> refs;
  // Entry 0 is unused, so v[n] matches value n of state_value.
  float v[kStateValues + 1] = {};
  for (int rec = 1; rec <= LA - 1; ++rec) {
    int i = 0, j = 0;
    refs.clear();
    refs.emplace_back(i);
    refs.emplace_back(j);
    for (int n = 1; n <= kStateValues; ++n) refs.emplace_back(v[n]);
    const io::IoStatus st = fmt.read(f.text(), std::span<const io::FRef>(refs));
    if (st != io::IoStatus::Ok) f.untested_fault(st, f.text().line_number());
    io::FList echo;
    echo << i << j;
    for (int n = 1; n <= kStateValues; ++n) echo << v[n];
    fmt.write(out, echo);
    const int type = cell_type_at(i, j);
    // Tested before the cell index is looked up, so no value is stored for a position outside the
    // water cells.
    if (type < 1 || type > 8) {
      io::list_write(6, {"I, J, LINE# = ", i, j, rec});
      fatal("ERROR!! INVALID (I,J) IN FILE WQSDICI.INP");
    }
    const int L = cell_index_at(i, j);
    for (int n = 1; n <= kStateValues; ++n) state_value(L, n) = v[n];
  }
  // Saved because the closing line of the block overwrites next_step.
  const int served = next_step;
  std::string code;
  const io::FFormat& tail = io::cached_format("(I7,1X,A3)");
  const io::IoStatus st = tail.read(f.text(), {next_step, code});
  if (st != io::IoStatus::Ok) f.untested_fault(st, f.text().line_number());
  code = wq::padded(code, 3);
  tail.write(out, {next_step, code});
  if (code == "END") {
    close_ici();
    ISMICI = 0;
  } else {
    // ITNWQ advances by the base steps one call covers (two on three
    // time levels outside the channel network): a block step it never
    // equals is never read.
    const int stride = wq_single_step() ? 1 : 2;
    // With a stride of 2, after the block of step 4, a next step of 4 or 7 brings the warning
    // while 6 passes. The run goes on and the file stays open.
    if (next_step <= served || next_step % stride != 0) {
      const std::string warn = " WARNING: NEXT BLOCK STEP " + std::to_string(next_step) +
                               " IN FILE WQSDICI.INP IS NEVER REACHED BY ITNWQ";
      out.write_line(warn);
      console_line(warn);
    }
  }
  io::close(wq::kListing);
}

// The binary file wins when it exists, and the text file is then not looked at. Either one must
// list the cells in the order 2..LA.
void RWQSDRST() {
  const int u = io::free_unit(2, 99);
  if (u == 0) fatal(" NO AVAILABLE IO UNITS FOR FILE WQSDRST.INP");
  if (io::exists("WQSDRST.BIN")) {
    io::OpenOptions o;
    o.form = io::FileForm::Unformatted;
    if (io::open(u, "WQSDRST.BIN", o) != io::IoStatus::Ok) fatal(" THE FILE WQSDRST.BIN CANNOT BE OPENED");
    io::Unit& f = io::get(u);
    std::vector<unsigned char> rec;
    const auto bad = [&](long n) {
      io::close(u);
      restart::side_read_error("WQSDRST.BIN", n);
    };
    // The first record needs at least 8 bytes, a 4-byte step and a 4-byte time; both are only
    // shown on the console.
    if (f.read_record(rec) != io::IoStatus::Ok || rec.size() < 8) bad(1);
    std::int32_t step = 0;
    float time = 0;
    std::memcpy(&step, rec.data(), 4);
    std::memcpy(&time, rec.data() + 4, 4);
    console_line(io::fstring("(A,I7,F11.5)", {" READING BINARY WQSDRST.BIN FILE ...    NN, TIME = ", step, time}));
    for (int L = 2; L <= LA; ++L) {
      // A cell record holds at least 4 * (1 + 18) = 76 bytes. The heading is record 1 and cell 2
      // is record 2, so L is also the record number reported.
      if (f.read_record(rec) != io::IoStatus::Ok || rec.size() < 4 * (1 + kStateValues)) bad(L);
      std::int32_t cell = 0;
      std::memcpy(&cell, rec.data(), 4);
      if (cell != L) {
        io::close(u);
        wrong_cell(cell, L);
      }
      // Value n starts at byte 4 n, after the cell number: n = 1 at byte 4, n = 18 at byte 72.
      // Copying bytes avoids any demand on the alignment of the buffer.
      for (int n = 1; n <= kStateValues; ++n) std::memcpy(&state_value(L, n), rec.data() + 4 * n, 4);
    }
    io::close(u);
    return;
  }
  SatelliteFile f("WQSDRST.INP", 2, ReadErrorTo::ConsoleAndLog, u);
  float v[kStateValues + 1] = {};
  for (int L = 2; L <= LA; ++L) {
    int cell = 0;
    restart::side_record(f, [&](io::ListReader& r) {
      r >> cell;
      for (int n = 1; n <= kStateValues; ++n) r >> v[n];
    });
    // The values wait in v until the cell number is checked, so a misplaced record changes no
    // state.
    if (cell != L) wrong_cell(cell, L);
    for (int n = 1; n <= kStateValues; ++n) state_value(L, n) = v[n];
  }
  f.close();
}

void WWQSDRST() {
  const std::string name = "WQSDRST.OUT";
  bool ok = false;
  {
    const int u = io::free_unit(2, 99);
    restart::OutputFile out(u == 0 ? 99 : u, name, true);
    if (out.ok()) {
      io::Unit& w = out.unit();
      // Time in units of TUNIT: with DT = 10, N = 8640, TUNIT = 86400 and TSTART = 2 it is (86400
      // + 172800) / 86400 = 3.
      const float t = IDTDYN != 0 ? static_cast<float>(TIMESEC) / TUNIT
                                  : (DT * static_cast<float>(N) + TSTART * TUNIT) / TUNIT;
      io::fwrite(w, "(A,I10,F13.5)", {"CC  SM RESTART FILE TIME STEP, TIME = ", N, t});
      w.write_line(std::string("    L") + "       GPON1       GPON2       GPON3       GPOP1       GPOP2" +
                   "       GPOP3       GPOC1       GPOC2       GPOC3       G1NH4" +
                   "       G2NH4       G2NO3       G2PO4       G2H2S        GPSI" + "        G2SI        GBST          GT");
      // Five significant digits per value, so a restart from this text resumes from rounded state.
      // The 18 must agree with kStateValues.
      const io::FFormat& fmt = io::cached_format("(I5,1P,18E12.4)");
      io::FList row;
      for (int L = 2; L <= LA; ++L) {
        row.clear();
        row << L;
        for (int n = 1; n <= kStateValues; ++n) row << state_value(L, n);
        fmt.write(w, row);
      }
    }
    // The result is taken after the last row, and the inner block ends the life of the file object
    // before a failure is reported.
    ok = out.close();
  }
  if (!ok) {
    restart::report_write_failure(name, true);
    stop_run(1, "  WRITE ERROR ON FILE " + name);
  }
}

void WWQSDTS() {
  const float time = static_cast<float>(sm::output_time());
  io::OpenOptions append;
  append.position = io::FilePosition::Append;
  const int u1 = io::free_unit(2, 99);
  if (u1 == 0 || io::open(u1, "WQSDTS1.OUT", append) != io::IoStatus::Ok) fatal(" THE FILE WQSDTS1.OUT CANNOT BE OPENED");
  // Asked for only after the first file is open, so that its unit is no longer free and the two
  // numbers differ.
  const int u2 = io::free_unit(2, 99);
  if (u2 == 0 || io::open(u2, "WQSDTS2.OUT", append) != io::IoStatus::Ok) fatal(" THE FILE WQSDTS2.OUT CANNOT BE OPENED");
  // One format serves both files; its 23 fields leave room beyond the 21 values each row carries.
  const io::FFormat& fmt = io::cached_format("(2I5,F11.5,1P,23E11.3)");
  io::FList r;
  for (int m = 1; m <= ISMTS; ++m) {
    const int L = LSMTS(m);
    r.clear();
    r << IL(L) << JL(L) << time;
    r << G1NH4(L) << G2NH4(L) << FNH4(L) << G1NO3(L) << G2NO3(L) << FNO3(L) << G1PO4(L) << G2PO4(L) << FPO4D(L)
      << G1H2S(L) << G2H2S(L) << BFO2(L) << BFCOD(L) << G1SI(L) << G2SI(L) << FSAD(L) << SMT(L) << GBST(L)
      << (GPON(L, 1) + GPON(L, 2) + GPON(L, 3)) << (GPOP(L, 1) + GPOP(L, 2) + GPOP(L, 3))
      << (GPOC(L, 1) + GPOC(L, 2) + GPOC(L, 3));
    fmt.write(io::get(u1), r);
    r.clear();
    r << IL(L) << JL(L) << time;
    r << CSOD(L) << NSOD(L) << D1PO4(L) << D1SI(L) << SMSS(L) << JNIT(L) << JDEN(L) << JAQH2S(L) << JGCH4(L)
      << DGFN(L) << DGFP(L) << DGFC(L);
    // Writes the three classes of one array before the next array, as the heading names them: DFN1
    // to DFN3, then DFP, then DFC.
    for (RArr2* a : {&DFN, &DFP, &DFC})
      for (int g = 1; g <= 3; ++g) r << (*a)(L, g);
    fmt.write(io::get(u2), r);
  }
  io::close(u1);
  io::close(u2);
}

}  // namespace tamo
