// Default value lines of cards 67 to 90 and the closing cards in test decks, by card order.
#include "support/deck.hpp"

namespace tamo::testing {

std::map<int, std::string> deck_defaults_output() { return {}; }

}  // namespace tamo::testing
