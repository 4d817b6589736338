// Readers of cards 67 to 90 of "TAMO.INP" (drifters, particles, map
// coordinates and the output families) and of the four unnumbered cards of
// the version-2 sediment mode, with the checks made once all cards are read.
#pragma once

#include "input/control_file.hpp"

namespace tamo {

// Drifters, particles and map coordinates.
void read_card_67(ControlFile& cf);
void read_card_68(ControlFile& cf);
void read_card_69(ControlFile& cf);
// Field dumps, contours, bed, food-chain and vector output.
void read_card_70(ControlFile& cf);
void read_card_71a(ControlFile& cf);
void read_card_71b(ControlFile& cf);
void read_card_71c(ControlFile& cf);
void read_card_72(ControlFile& cf);
void read_card_73(ControlFile& cf);
// Vertical sections.
void read_card_74(ControlFile& cf);
void read_card_75(ControlFile& cf);
void read_card_76(ControlFile& cf);
void read_card_77(ControlFile& cf);
void read_card_78(ControlFile& cf);
void read_card_79(ControlFile& cf);
// Three-dimensional output.
void read_card_80(ControlFile& cf);
void read_card_81(ControlFile& cf);
// Harmonic analyses.
void read_card_82(ControlFile& cf);
void read_card_83(ControlFile& cf);
// Time series.
void read_card_84(ControlFile& cf);
void read_card_85(ControlFile& cf);
void read_card_86(ControlFile& cf);
void read_card_87(ControlFile& cf);
// Vertical profiles.
void read_card_88(ControlFile& cf);
void read_card_89(ControlFile& cf);
void read_card_90(ControlFile& cf);
// The four cards of the version-2 sediment mode (IMODEV2 = 1), with
// "BKWTR.INP" after the second.
void read_card_v2_settling(ControlFile& cf);
void read_card_v2_backwater(ControlFile& cf);
void read_card_v2_resuspension(ControlFile& cf);
void read_card_v2_foodchain(ControlFile& cf);

// Refuses, naming the card, an output family that is switched on with a
// divisor of 0 in its triggers: writes per reference period of 0, no levels
// of the three-dimensional output grid, a profile time factor of 0.
void check_output_divisors();

// The time-series writer's check at its first call: more locations than the
// location codes "001".."999" allow stop the run.
void check_time_series_count();

// Whole-number part of x rounded to the nearest, halves away from zero,
// held within +-2^30 (a value outside, or not a number, gives the nearer
// bound; NaN gives the upper one), so step arithmetic on it cannot overflow.
int nint_clamped(double x);

}  // namespace tamo
