// Default value lines of cards 1 to 35 in test decks, by card order.
#include "support/deck.hpp"

namespace tamo::testing {

std::map<int, std::string> deck_defaults_hydro() { return {}; }

}  // namespace tamo::testing
