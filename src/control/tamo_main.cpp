#include "control/tamo_main.hpp"

#include <new>
#include <string>

#include "analysis/analysis.hpp"
#include "control/initial_state.hpp"
#include "control/setup.hpp"
#include "control/timing_report.hpp"
#include "drivers/drivers.hpp"
#include "drivers/members.hpp"
#include "input/inread.hpp"
#include "input/sat_files.hpp"
#include "input/series.hpp"
#include "linkage/restranrun.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/fpmode.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "restart/restart.hpp"
#include "restart/restart_derive.hpp"
#include "sediment/sediment.hpp"
#include "sediment/sedtox_members.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/run_threads.hpp"
#include "transport/transport.hpp"

namespace tamo {

namespace {

// The start-up banner: a frame of asterisks 71 characters wide.
constexpr const char* kBanner[27] = {
    "***********************************************************************",
    "*                                                                     *",
    "*                                                                     *",
    "*              #######    ###    #     #   #####                      *",
    "*                 #      #   #   ##   ##  #     #                     *",
    "*                 #     #     #  # # # #  #     #                     *",
    "*                 #     #######  #  #  #  #     #                     *",
    "*                 #     #     #  #     #  #     #                     *",
    "*                 #     #     #  #     #  #     #                     *",
    "*                 #     #     #  #     #   #####                      *",
    "*                                                                     *",
    "*                                                                     *",
    "*                                TAMO                                 *",
    "*                                                                     *",
    "*      A THREE-DIMENSIONAL MODEL OF FLOW, TRANSPORT AND WATER         *",
    "*      QUALITY IN RIVERS, LAKES, RESERVOIRS, ESTUARIES AND            *",
    "*      COASTAL SEAS                                                   *",
    "*                                                                     *",
    "*      HYDRODYNAMICS, SALINITY, TEMPERATURE, DYE, SEDIMENT AND        *",
    "*      SEDIMENT BED, TOXIC CONTAMINANTS, EUTROPHICATION WATER         *",
    "*      QUALITY, PARTICLES, JETS AND PLUMES                            *",
    "*                                                                     *",
    "*      RUN IN BATCH FROM THE CONTROL FILE TAMO.INP IN THE             *",
    "*      WORKING DIRECTORY                                              *",
    "*                                                                     *",
    "*                                                                     *",
    "***********************************************************************",
};

void print_banner() {
  console_line("");
  console_line("");
  for (const char* line : kBanner) console_line(std::string("     ") + line);
  console_line("");
  console_line("");
  console_line("");
}

// Removes what a previous run left under the names of the listings and logs
// and opens the three files that stay open for the whole run.
void open_run_files() {
  using io::CloseMode;
  io::open(7, "TAMO.OUT");
  io::open(8, "TAMOLOG.OUT");
  io::open(9, "TIME.LOG");
  io::open(10, "DRYWET.LOG");
  io::open(1, "VSFP.OUT");
  for (int u : {7, 8, 9, 10, 1}) io::close(u, CloseMode::Delete);
  io::OpenOptions fresh;
  fresh.status = io::FileStatus::Replace;
  io::open(7, "TAMO.OUT", fresh);
  io::open(8, "TAMOLOG.OUT", fresh);
  io::open(9, "TIME.LOG", fresh);
  for (const char* name : {"SEDIAG.OUT", "CFL.OUT", "NEGSEDSND.OUT"}) {
    io::open(1, name);
    io::close(1, CloseMode::Delete);
  }
}

}  // namespace

void select_restart_reader() {
  if (IRESTRAN != 0) return;
  // The second and third restart layouts take salinity, temperature and dye
  // only for the classes card 6 marks: with none marked they keep their
  // start values, which the modeller should see.
  if (IRSTIN == 2 || IRSTIN == 10) {
    bool any = false;
    for (int c = 0; c <= 8; ++c) any = any || RSTINC(c) != 0;
    if (!any)
      if (io::Unit* log = io::find(8))
        log->write_line(" WARNING: IRSTIN = " + std::to_string(IRSTIN) +
                        " READS NO CONSTITUENT FROM RESTART.INP: EVERY RESTART SWITCH OF CARD 6 IS 0");
  }
  if (IRSTIN == 1 || IRSTIN == -1) {
    const bool negative_depth = RSTREAD1();
    set_cell_areas();
    // Without wetting and drying the surface stress and the volume sources
    // of the first step are those of the start time, not the file's.
    if (IWETDRY == 0) {
      members().CALTSWIND();
      members().CALQSRC(2);
    }
    restart::vertical_velocity();
    write_newsalt("F8.2");
    finish_restart_read(negative_depth);
  }
  if (IRSTIN == 2) {
    RSTREAD2();
    set_cell_areas();
    members().CALQSRC(2);
    restart::vertical_velocity();
  }
  if (IRSTIN == 10) RSTREAD10();
}

void select_driver() {
  if (IRESTRAN == 0 && I1DCHAN == 0) {
    if (I2TLMODE == 0) {
      if (IGVC == 0) HDMT();
      if (IGVC == 1) HDMTGVC();
    }
    if (I2TLMODE > 0) {
      if (IGVC == 0) HDMT2T();
      if (IGVC == 1) HDMT2TGVC();
    }
  }
  if (IRESTRAN == 0 && I1DCHAN > 0) HDMT1D();
  if (IRESTRAN > 0) RESTRANRUN();
}

const char* const* banner_lines() { return kBanner; }

void MAIN__() {
  init_floating_point_mode();  // before any thread of the runtime starts
  set_run_start();
  print_banner();
  open_run_files();
  IMODEV2 = 0;
  std::string TITLE;
  INREAD(TITLE);
  // The deck's thread count (card 1 NTHRQ, card 9 NDM) is known once it is
  // read; every parallel region from here on takes it.
  const int NTHREADS = set_run_threads();
  console_line(io::list_string({"nthreads = ", NTHREADS}));
  if (INEWDXDY > 0) DXDYSMOOTH();
  derive_run_constants();
  check_series_coverage();
  AINIT();
  set_cell_coordinates();
  read_corner_zone_angle_inputs();
  SETBC();
  set_layer_constants();
  if (IGVC == 1) SETGVC();
  set_grid_metrics();
  select_restart_reader();
  set_initial_fields();
  set_3d_output_levels();
  set_cell_face_geometry();
  build_volume_tables();
  set_initial_surface_system();
  // The salinity smoothing of the echoes still reads the initial field.
  startup_echoes();
  release_initial_fields();
  // The bottom drag takes its start-up multipliers at its first call, and
  // the Coriolis frequency of the log line starts at the constant parameter.
  ITAUBFST = 1;
  CFMAX = CORCON;
  transport_startup_warnings();
  balance_boundary_notes();
  allocate_transport_jobs();
  warm_transport_threads();
  cohesive_startup_warnings();
  sedtox_startup_checks();
  select_driver();
  write_timing_report();
  io::close(7);
  io::close(8);
  io::close(9);
}

int run_program() {
  int status = 0;
  try {
    MAIN__();
  } catch (const RunStop& stop) {
    status = stop.status;
  } catch (const std::bad_alloc&) {
    // A count in the input too large for the machine's memory.
    const char* msg = " NOT ENOUGH MEMORY FOR THE ARRAYS THE INPUT ASKS FOR; THE RUN STOPS";
    console_line(msg);
    if (io::Unit* log = io::find(8)) log->write_line(msg);
    status = 1;
  }
  io::close_all();
  console_flush();
  return status;
}

}  // namespace tamo
