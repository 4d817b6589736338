// Default values of the cards of test decks: a small valid model. The
// defaults of each range of cards live beside that range's tests support.
#include "support/deck.hpp"

namespace tamo::testing {

// Value lines by card order, per range of cards (each defined in its own file).
std::map<int, std::string> deck_defaults_hydro();     // cards 1 to 35
std::map<int, std::string> deck_defaults_sediment();  // cards 36 to 66
std::map<int, std::string> deck_defaults_output();    // cards 67 to 90 and the closing cards

const std::map<int, std::string>& deck_defaults() {
  static const std::map<int, std::string> defaults = [] {
    std::map<int, std::string> all;
    for (auto part : {deck_defaults_hydro(), deck_defaults_sediment(), deck_defaults_output()})
      all.insert(part.begin(), part.end());
    return all;
  }();
  return defaults;
}

}  // namespace tamo::testing
