// Readers of cards 36 to 66 of "TAMO.INP": sediment process controls, the
// cohesive classes with their side files "TAU_CRIT_COH.INP" and
// "SSCOHSEDPROP.INP", the sand classes, the toxic contaminants, buoyancy,
// heat, dye decay and ice, the concentration open boundaries of the four
// sides and the concentration assimilation cards.
#pragma once

#include <initializer_list>
#include <string>

#include "input/control_file.hpp"

namespace tamo {

// Stops the run on an input value the model gives no meaning, naming the
// quantity, where it was read and the value: " WSEDCL (CARD 39 ITEM 5) IS
// -0.0002: ..." with the rule the value breaks.
[[noreturn]] void refuse_sediment_input(const std::string& item, const std::string& where, float value,
                                        const std::string& rule);

// Sediment process controls (read only when there are sediment classes).
void read_card_36(ControlFile& cf);
void read_card_361(ControlFile& cf);
void read_card_362(ControlFile& cf);
void read_card_37(ControlFile& cf);
void read_card_38(ControlFile& cf);
// Cohesive classes; card 40 also reads the side files it selects.
void read_card_39(ControlFile& cf);
void read_card_40(ControlFile& cf);
// Sand classes: the class row, then the two cards numbered 42.
void read_card_41(ControlFile& cf);
void read_card_42a(ControlFile& cf);
void read_card_42b(ControlFile& cf);
// Toxic contaminants, their sorption and organic-carbon options.
void read_card_43(ControlFile& cf);
void read_card_44(ControlFile& cf);
void read_card_441(ControlFile& cf);
void read_card_45(ControlFile& cf);
void read_card_451(ControlFile& cf);
void read_card_452(ControlFile& cf);
void read_card_453(ControlFile& cf);
void read_card_454(ControlFile& cf);
// Buoyancy, heat, dye decay, boundary entry counts; ice cover.
void read_card_46(ControlFile& cf);
void read_card_461(ControlFile& cf);
// Concentration open boundaries: per side the entry rows, bottom values
// (salinity to toxics, then sediment classes) and top values (the same).
void read_card_47(ControlFile& cf);
void read_card_48(ControlFile& cf);
void read_card_49(ControlFile& cf);
void read_card_50(ControlFile& cf);
void read_card_51(ControlFile& cf);
void read_card_52(ControlFile& cf);
void read_card_53(ControlFile& cf);
void read_card_54(ControlFile& cf);
void read_card_55(ControlFile& cf);
void read_card_56(ControlFile& cf);
void read_card_57(ControlFile& cf);
void read_card_58(ControlFile& cf);
void read_card_59(ControlFile& cf);
void read_card_60(ControlFile& cf);
void read_card_61(ControlFile& cf);
void read_card_62(ControlFile& cf);
void read_card_63(ControlFile& cf);
void read_card_64(ControlFile& cf);
void read_card_65(ControlFile& cf);
void read_card_66a(ControlFile& cf);  // top sediment values of the north side
// Concentration assimilation: settings, then one row per location.
void read_card_66b(ControlFile& cf);
void read_card_66c(ControlFile& cf);

// Helpers shared by the readers of these cards, for the cards whose echo
// is not simply their items after the read.
namespace card_echo {

// " INPUT ECHO NCARD = " line of card ncard, to "TAMO.OUT".
void head(int ncard);
// One free-format line of values, to "TAMO.OUT".
void values(const io::FList& list);
void values(std::initializer_list<io::FValue> list);

// One read of card ncard: items(CardRead&) lists the items; derive() runs
// on the values as read (before the read status is looked at); then the
// items are echoed with their current values and a read fault stops.
template <class Items, class Derive>
void read_derive_echo(ControlFile& cf, int ncard, Items&& items, Derive&& derive) {
  CardRead r(cf.unit().text());
  items(r);
  const io::IoStatus st = r.finish();
  derive();
  io::FList list;
  r.echo_values(list);
  head(ncard);
  values(list);
  if (st == io::IoStatus::Fault) cf.read_error(ncard);
}

// One read of card ncard that is checked before its echo: a read fault
// stops with nothing echoed; otherwise the items are echoed, after the
// card's head line when with_head is true.
template <class Items>
void read_check_echo(ControlFile& cf, int ncard, Items&& items, bool with_head) {
  CardRead r(cf.unit().text());
  items(r);
  if (r.finish() == io::IoStatus::Fault) cf.read_error(ncard);
  io::FList list;
  r.echo_values(list);
  if (with_head) head(ncard);
  values(list);
}

}  // namespace card_echo

}  // namespace tamo
