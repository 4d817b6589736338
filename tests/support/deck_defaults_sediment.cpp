// Default value lines of cards 36 to 66 in test decks, by card order.
#include "support/deck.hpp"

namespace tamo::testing {

std::map<int, std::string> deck_defaults_sediment() { return {}; }

}  // namespace tamo::testing
