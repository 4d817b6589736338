// Readers of cards 1 to 35 of "TAMO.INP": run modes, the class table, the
// run clock, grid size and layers, geometry factors, mixing constants,
// harmonic open-boundary forcing, data assimilation, constituent counts,
// point sources, jets, hydraulic structures and withdrawal-return pairs.
//
// Each reader is called by the frame after the card's comment lines have
// been skipped; it reads, echoes and tests the card's values and then
// derives what the card derives.
#pragma once

#include <string>

#include "input/control_file.hpp"
#include "platform/fformat.hpp"

namespace tamo {

// Run modes, restart and diagnostics, solver, transport-only mode, momentum
// and wetting-drying options.
void read_card_1(ControlFile& cf);
void read_card_2(ControlFile& cf);
void read_card_3(ControlFile& cf);
void read_card_4(ControlFile& cf);
void read_card_5(ControlFile& cf);
// Constituent class table, classes 0..8.
void read_card_6(ControlFile& cf);
// Run clock.
void read_card_7(ControlFile& cf);
void read_card_8(ControlFile& cf);
// Grid size, domain decomposition, layers and layer thicknesses.
void read_card_9(ControlFile& cf);
void read_card_901(ControlFile& cf);
void read_card_10(ControlFile& cf);
// The three cards numbered 11: geometry factors, alternative two-level
// momentum terms, corner settings.
void read_card_11a(ControlFile& cf);
void read_card_11b(ControlFile& cf);
void read_card_11c(ControlFile& cf);
// Mixing and turbulence constants.
void read_card_12(ControlFile& cf);
void read_card_121(ControlFile& cf);
void read_card_13(ControlFile& cf);
// Forcing counts, harmonic constituents, open-boundary counts.
void read_card_14(ControlFile& cf);
void read_card_15(ControlFile& cf);
void read_card_16(ControlFile& cf);
// Harmonic descriptions and the prescribed-elevation entries of the south,
// west, east and north sides; "TIDALBC.OUT".
void read_card_17(ControlFile& cf);
void read_card_18(ControlFile& cf);
void read_card_19(ControlFile& cf);
void read_card_20(ControlFile& cf);
void read_card_21(ControlFile& cf);
// Data assimilation.
void read_card_211(ControlFile& cf);
void read_card_212(ControlFile& cf);
void read_card_213(ControlFile& cf);
// Constituent counts and numbering; source, jet, structure and pair counts.
void read_card_22(ControlFile& cf);
void read_card_23(ControlFile& cf);
// Point sources and sinks.
void read_card_24(ControlFile& cf);
void read_card_25(ControlFile& cf);
void read_card_26(ControlFile& cf);
// Jet and plume discharges.
void read_card_27(ControlFile& cf);
void read_card_28(ControlFile& cf);
void read_card_29(ControlFile& cf);
void read_card_30(ControlFile& cf);
void read_card_31(ControlFile& cf);
// Hydraulic structures and withdrawal-return pairs.
void read_card_32(ControlFile& cf);
void read_card_33(ControlFile& cf);
void read_card_34(ControlFile& cf);
void read_card_35(ControlFile& cf);

// Helpers shared by the readers of these cards.
namespace hydro_cards {

// Writes the echo head of card ncard and one free-format line of values to
// "TAMO.OUT", in the frame's echo layout; for cards whose echo is not the
// plain list of the items read.
void echo_head(int ncard);
void echo_line(const io::FList& values);

// Writes one line to "TAMOLOG.OUT" (when it is open).
void log_line(const std::string& text);

}  // namespace hydro_cards

}  // namespace tamo
