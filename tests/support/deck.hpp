// Writes "TAMO.INP" decks for tests: the 18 skipped lines, the title, and
// every card of a card table with its comment lines and its value lines.
//
// Each card's value lines start from the defaults of deck_defaults.cpp (a
// small valid model, filled in as the cards are built) and can be replaced
// per test. Cards are addressed by their order in the table (card numbers
// repeat: 11, 42, 66 and 71 stand for several cards) or by number and
// occurrence.
#pragma once

#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "input/control_file.hpp"
#include "support/scratch.hpp"

namespace tamo::testing {

// Joins values into one line separated by blanks: values(1, 2.5, "'A'").
template <class... T>
std::string values(const T&... v) {
  std::ostringstream s;
  int n = 0;
  ((s << (n++ ? " " : "") << v), ...);
  return s.str();
}

class Deck {
 public:
  // A deck of the model's own card table with the default values.
  Deck();
  // A deck of another card table (for tests of the frame); no defaults.
  explicit Deck(std::span<const CardEntry> table);

  Deck& title(std::string t);
  // Replaces the value lines of the card at this order ('\n' separates rows).
  Deck& card(int order, std::string lines);
  // The same by card number; occurrence picks among cards sharing a number.
  Deck& card_number(int number, std::string lines, int occurrence = 1);
  // Ends the deck after the card at this order (later cards not written).
  Deck& stop_after(int order);
  // Lines written after the last card.
  Deck& tail(std::string lines);

  int order_of(int number, int occurrence = 1) const;
  std::string text() const;
  void write(const ScratchDir& dir, const std::string& name = "TAMO.INP") const;

 private:
  std::vector<CardEntry> table_;
  std::map<int, std::string> lines_;
  std::string title_ = "TEST DECK";
  std::string tail_;
  int last_order_ = 1 << 30;
};

// Opens the listing channels fresh, "TAMO.OUT" on unit 7 and "TAMOLOG.OUT"
// on unit 8, as the main program does.
void open_listing_channels();
// The listing channels and the deck "TAMO.INP" on unit 1, as the main
// program and INREAD open them before the cards are read.
void open_deck_channels();

// In the deck "TAMO.INP" of dir, the first line equal to from after the
// line that starts with card replaced by to (a failure when there is none).
void replace_deck_line(const ScratchDir& dir, const std::string& card, const std::string& from,
                       const std::string& to);

// Default value lines of the model's cards, by order in the table. A card
// without an entry has no value lines (a row-card with no rows, or a card
// the deck leaves out).
const std::map<int, std::string>& deck_defaults();

}  // namespace tamo::testing
