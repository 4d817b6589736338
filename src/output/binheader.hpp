// The header of the direct-access binary result files (the water-quality
// snapshot files and the hydrodynamic series file): fixed records of
// 16 x NVAR bytes without markers, little-endian 4-byte values. Record 1
// holds the snapshot count, the first and latest times, DT, the output
// interval, NVAR, NCELL and NLAY; then NVAR names (20 characters), NVAR
// units (10), NVAR codes (3), and per water cell L = 2..LA its column, its
// row and its x and y from "LXLY.INP". Snapshots follow the header.
#pragma once

#include <string>
#include <vector>

namespace tamo::binfile {

struct Variable {
  const char* name;
  const char* unit;
  const char* code;
};

// What a set-up routine knows of one file.
struct Layout {
  std::string file;            // "WQSDTS.BIN"
  std::string routine;         // the routine named by the stop on no free unit
  const std::vector<Variable>* vars;
  int interval = 0;            // output interval (base steps)
  int nlay = 1;                // layers per cell in a snapshot
  bool water_cells_only = false;  // a "LXLY.INP" record naming no water cell stops the run
};

// Record length in bytes of a file of nvar variables.
inline int record_bytes(int nvar) { return 16 * nvar; }

// The record after the last one of a file holding nrec snapshots.
inline long next_record(long nrec, long nvar, long ncell, long nlay) {
  return nrec + 3 * nvar + ncell * (nrec * nlay + 4) + 2;
}

// First free unit from lo up to 99; none free stops the run with the
// routine's halt text after the console line (IO for the result file, IO1
// for "LXLY.INP").
int unit_or_stop(const Layout& f, int lo, const char* which);

// Cell coordinates x, y (cells 2..LA; 0 for a cell the file does not list)
// from "LXLY.INP": four heading lines, then LVC lines I, J, X, Y. A record
// naming no water cell is passed over, or stops the run when the layout
// says water_cells_only.
void read_coordinates(const Layout& f, std::vector<float>& x, std::vector<float>& y);

// Acts on the file as the switch says: 2 reopens an existing file and
// takes its snapshot count and next record (a missing file turns the
// switch to 1), 1 replaces the file by a new header. xy holds the
// coordinates once read (read on first need). Other switch values leave
// the file alone.
void set_up(const Layout& f, int& sw, int& nrec, int& irec, std::vector<float>& x, std::vector<float>& y,
            bool& have_xy);

// Opens a file of recl_units 4-byte units per record on the unit for one
// snapshot: rewrites record 1 with the snapshot count nrec, TSTART and the
// snapshot time tavg (the other values as stored), writes tavg as record
// irec and returns the record after it. A file that cannot be opened stops.
long open_snapshot(int unit, const char* file, int recl_units, int nrec, float tavg, long irec);
// Closes the snapshot's unit; output that did not reach the file stops.
void close_snapshot(int unit, const char* file);

}  // namespace tamo::binfile
