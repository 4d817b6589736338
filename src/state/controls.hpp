// Run controls: the values of the cards of "TAMO.INP" and the switches
// derived from them. Set once by the input reader in card order (an item a
// card does not supply keeps its earlier value, zero at the start) and read
// by name everywhere.
#pragma once

#include <array>
#include <string>

#include "platform/farray.hpp"

namespace tamo {

// Physical constants set by the reader before it opens the control file.
inline float G = 9.81f;        // gravitational acceleration (m/s2)
inline float PI = 3.1415927f;
inline float PI2 = 2.0f * 3.1415927f;

// Names of the one-file-per-class concentration series files, entry k
// (1..48): "TXSERkk.INP", "SDSERkk.INP", "SNSERkk.INP".
inline std::array<std::string, 49> FNTXSER;
inline std::array<std::string, 49> FNSDSER;
inline std::array<std::string, 49> FNSNSER;

// Controls that decide the start-up sequence and the driver.
inline int IMODEV2 = 0;   // version-2 sediment mode (card 1)
inline int IGVC = 0;      // vertical grid: 0 sigma, 1 generalized vertical layers (card 1)
inline int I2TLMODE = 0;  // 0 three time levels, >0 two time levels (card 1)
inline int NTHRQ = 0;     // requested thread count (card 1)
inline int IRSTIN = 0;    // restart input option (card 2)
inline int IRSTOUT = 0;   // restart output option (card 2)
inline int IRESTRAN = 0;  // transport-only run mode (card 4)
inline int IMOMOPT = 0;   // momentum advection scheme (card 5)
inline int I1DCHAN = 0;   // channel network: 1 exactly when IMOMOPT = 10
inline int IWETDRY = 0;   // wetting and drying (card 5)
inline int ISOLVER = 0;   // free-surface solver (card 3)
inline int ILXLY = 0;     // cell coordinates from "LXLY.INP" (card 9)
inline int INEWDXDY = 0;  // depth smoothing and "NEWDXDY.INP" (card 9)
inline int NDM = 0;       // cell domains of the parallel solver (card 9)
inline int LDW = 0;       // cells per domain (card 9)

// Constituent class table (card 6), classes 0..8.
inline FArray<int, 1> TRANSW(Dim(0, 8));    // class active
inline FArray<int, 1> CLASSOPT(Dim(0, 8));  // process option
inline FArray<int, 1> ADVOPT(Dim(0, 8));    // advection scheme
inline FArray<int, 1> RSTINC(Dim(0, 8));    // class read from the restart file
inline FArray<int, 1> RSTOUTC(Dim(0, 8));   // class written to the restart file

}  // namespace tamo
