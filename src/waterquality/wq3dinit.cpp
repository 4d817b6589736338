// WQ3DINIT: set-up of the water-quality model before the first step. Empties
// the listing "WQ3D.OUT", sets the step's counters and tables, has the
// control file read, refuses runs the step cannot carry out, recreates the
// time-series file "WQWCTS.OUT" with its header, empties the diurnal-oxygen
// and light files of the kinetics, and reads the restart and diagenesis
// inputs the options ask for.
#include "waterquality/wq3dinit.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "output/files.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/boundaries.hpp"
#include "state/controls.hpp"
#include "state/diagenesis.hpp"
#include "state/drivers.hpp"
#include "state/grid.hpp"
#include "state/waterquality.hpp"
#include "state/wqstep.hpp"
#include "waterquality/wqmembers.hpp"
#include "waterquality/wqtransport.hpp"

namespace tamo {

namespace {

// Deletes a file through a unit: opened whether or not it exists, closed
// with deletion.
void delete_file(std::string_view name) {
  io::open(1, name);
  io::close(1, io::CloseMode::Delete);
}

// The reaeration options of the zones: 0 to 4, and 5 with the kinetics
// options 0 and 1.
void check_reaeration() {
  const int top = IWQKIN == 0 || IWQKIN == 1 ? 5 : 4;
  const int zones = std::min(std::max(IWQZ, 1), IWQKA.allocated() ? IWQKA.ubound(1) : 0);
  for (int z = 1; z <= zones; ++z)
    if (IWQKA(z) < 0 || IWQKA(z) > top)
      fatal("WQ3DWC.INP CARD 3: REAERATION OPTION IWQKA = " + std::to_string(IWQKA(z)) + " OF ZONE " +
            std::to_string(z) + " IS NOT ONE OF 0 TO " + std::to_string(top));
}

// Each water-quality open-boundary list takes the recovery periods of the
// master list of its side by position, so it may not be longer.
void check_boundary_lists() {
  struct Side {
    const char* wq;
    int nwq;
    const char* master;
    int n;
  };
  const Side sides[] = {{"NWQOBS", NWQOBS, "NOBS", NOBS},
                        {"NWQOBW", NWQOBW, "NOBW", NOBW},
                        {"NWQOBE", NWQOBE, "NOBE", NOBE},
                        {"NWQOBN", NWQOBN, "NOBN", NOBN}};
  for (const Side& s : sides)
    if (s.nwq > s.n)
      fatal(std::string("WQ3DWC.INP OPEN-BOUNDARY CARD: ") + s.wq + " = " + std::to_string(s.nwq) +
            " EXCEEDS " + s.master + " = " + std::to_string(s.n) +
            " OF CARD 46 OF TAMO.INP: THE LIST TAKES THE RECOVERY PERIODS OF THAT SIDE BY POSITION");
}

// The checks made once the control file is read, before any output file
// is recreated.
void check_run() {
  if (wq::steps_per_day() < 1)
    fatal(io::fstring("(A,1PE12.4,A)",
                      {"WQ3DWC.INP: THE DAILY LIGHT HISTORY NEEDS AT LEAST ONE STEP A DAY, (86400/TREFPER)*NSTEPREF =",
                       (86400.0f / TREFPER) * static_cast<float>(NSTEPREF), " (CARD 8 AND CARD 7 OF TAMO.INP)"}));
  check_reaeration();
  check_boundary_lists();
  // Only option 3 keeps its bottom terms in each cell's bottom active layer
  // and its thicknesses on the layer scale of the generalized grid.
  if (IGVC == 1 && IWQKIN >= 0 && IWQKIN <= 2)
    fatal(" IWQKIN = " + std::to_string(IWQKIN) +
          " (CARD 1 OF WQ3DWC.INP) WITH IGVC = 1 (ITEM 3 OF CARD 1 OF TAMO.INP): ON GENERALIZED VERTICAL LAYERS ONLY "
          "IWQKIN = 3 OR A VALUE OUTSIDE 0..3 (NO KINETICS) RUNS");
  // Members still to be built stop the run here, before its first step.
  const WqMembers& m = wq_members();
  const WqMembers& real = real_wq_members();
  if (IGVC == 1 && m.CALWQCGVC == real.CALWQCGVC && is_not_built("CALWQCGVC")) not_built("CALWQCGVC");
  if (const char* name = selected_kinetics_name())
    if (selected_kinetics(m) == selected_kinetics(real) && is_not_built(name)) not_built(name);
}

// The header record of "WQWCTS.OUT": the codes of the active variables and
// of the last slot, 21 to a record.
void write_series_header() {
  std::vector<std::string_view> codes;
  for (int nw = 1; nw <= NWQV; ++nw)
    if (IWQACT(nw) == 1) codes.push_back(WQVCODE[nw]);
  codes.push_back(WQVCODE[std::min(NWQV + 1, 22)]);
  outfile::recreate(1, "WQWCTS.OUT");
  io::Unit& u = io::get(1);
  for (std::size_t i = 0; i < codes.size(); i += 21) {
    std::string line = "C   I    J    K    TIME";
    for (std::size_t j = i; j < std::min(codes.size(), i + 21); ++j)
      line += std::string(j == i ? 7 : 8, ' ') + std::string(codes[j]);
    u.write_line(line);
  }
  io::close(1);
}

// Said once, on the console and in the run log: kinetics that start every
// call from the domain light WQIO although the light comes per cell from
// the forcing (options 1 and 2, option 3 on generalized layers), and the
// reduced kinetics' use of the DOC decay rate of zone 1 in every cell.
void kinetics_startup_warnings() {
  auto warn = [](const std::string& line) {
    for (int u : {6, 8})
      if (io::Unit* unit = io::find(u)) unit->write_line(line);
  };
  const bool domain_light = IWQKIN == 1 || IWQKIN == 2 || (IWQKIN == 3 && IGVC == 1);
  if (domain_light && IWQSUN == 2)
    warn(" WARNING: IWQSUN = 2 WITH IWQKIN = " + std::to_string(IWQKIN) +
         ": THE KINETICS USE THE DOMAIN LIGHT WQIO");
  if (IWQKIN == 0 && KDC.allocated()) {
    const int zones = std::min(std::max(IWQZ, 1), KDC.ubound(1));
    for (int z = 2; z <= zones; ++z)
      if (KDC(z) != KDC(1)) {
        warn(" WARNING: IWQKIN = 0 USES KDC OF ZONE 1 IN EVERY CELL");
        break;
      }
  }
}

template <class A>
void clear_if_sized(A& a) {
  if (a.allocated()) a.fill(0);
}

}  // namespace

void WQ3DINIT() {
  WqMembers& m = wq_members();
  // 1-6. Listing emptied, counters and tables.
  delete_file("WQ3D.OUT");
  IWQDT = 1;
  WQKCNT = 0;
  ZTOPFR.ensure(KC);
  const float rkc = 1.0f / static_cast<float>(KC);
  for (int K = 1; K <= KC; ++K) ZTOPFR(K) = static_cast<float>(KC - K) * rkc;
  ITNWQ = 0;
  NXTICI = NXTAGR = NXTSTL = NXTSDICI = 0;
  for (IArr1* a : {&IPSWQ, &JPSWQ, &KPSWQ, &NSPSWQ}) clear_if_sized(*a);
  clear_if_sized(PSLWQ);
  clear_if_sized(NPSLWQ);
  clear_if_sized(WQWPSL);

  // 7. The control file and its companions; then what the step needs.
  int IWQDTC = 0;
  m.RWQ3DWC(IWQDTC);
  check_run();
  kinetics_startup_warnings();
  size_wq_transport();

  // 8-10. Output files of the step and of the kinetics.
  write_series_header();
  if (IWQDIUR > 0) {
    delete_file("DIURNDO.OUT");
    NDIURC = 0;
    DOMINL.ensure(LC, KC);
    DOMAXL.ensure(LC, KC);
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        DOMINL(L, K) = 1.0e6f;
        DOMAXL(L, K) = -1.0e6f;
      }
  }
  if (IWQLIGHT > 0) {
    delete_file("LIGHT.OUT");
    NLITC = 0;
    KEBSUM.ensure(LC, KC);
    KETSUM.ensure(LC, KC);
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) KEBSUM(L, K) = KETSUM(L, K) = 0.0f;
  }

  // 11-13. Averages reset, restart state, diagenesis model.
  m.WQWCAVG0();
  if (IWQICI == 2) m.RWQWCRST();
  if (IWQBEN == 1) {
    m.SMSETUP();
    m.RWQ3DSD(IWQDTC);
    if (ISMICI == 2) m.RWQSDRST();
  }
}

}  // namespace tamo
