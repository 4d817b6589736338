// A small diagenesis model for the tests of the sediment routines: a basin
// of 2 x 1 water cells (cell 2 salt water, cell 3 fresh water), one layer,
// DT = 60 s, a kinetic step of DTWQ days, and a "WQ3DSD.INP" written in
// comment mode or in heading mode from the data lines of its cards.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "support/scratch.hpp"

namespace tamo::testing {

struct SdDeck {
  SdDeck();
  // Data lines by card ("C1" .. "C19"; "LOC" the series locations, "C18"
  // and "C19" one line per zone).
  std::map<std::string, std::string> data;
  std::string control_file(bool comment_mode) const;
  void write(const ScratchDir& dir, bool comment_mode) const;
};

// The water-column dimensions and steps the diagenesis reader takes from
// "WQ3DWC.INP", set directly: NSMG 3, NSMZ 2, NWQTS 2, NTSSMV 2, NWQTD 800,
// DT 60 s on two time levels, DTWQ = dtwq days.
void set_wq_dimensions(float dtwq);

// Sets up the basin, the water-column dimensions and the bottom water
// (20 degC, DO 8, NH4 0.1, NO3 0.2, COD 0, PO4 0.01, Si 1; salinity 30 in
// cell 2 and 0 in cell 3), runs `before`, then SMSETUP and RWQ3DSD in the
// directory; returns the exit status and the console text.
int read_sd_control(const ScratchDir& dir, std::string* console = nullptr, const std::function<void()>& before = {},
                    int iwqdtstep = 1, float dtwq = 0.25f, int kc = 1);

// The basin of the following read_sd_control calls: nx x ny water cells
// (2 x 1 unless set).
void set_sd_basin(int nx, int ny);

// Runs fn in the directory with the run logs open; exit status and console.
int run_sd(const ScratchDir& dir, const std::function<void()>& fn, std::string* console = nullptr);

}  // namespace tamo::testing
