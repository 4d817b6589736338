// Default value lines of cards 36 to 66 in test decks, by card order: no
// sediment classes or toxics (their cards read no values), buoyancy scale 1
// at a reference temperature of 20 deg C, no heat-exchange coefficient, dye
// decay or ice, no concentration boundary entries and no assimilation.
#include "support/deck.hpp"

namespace tamo::testing {

std::map<int, std::string> deck_defaults_sediment() {
  return {
      {62, "1. 20. 0. 0 0 0. 0 0 0 0"},        // card 46
      {63, "0 0 0 0 0 0. 0. 0. 0. 0. 0."},     // card 461
      {84, "0 0. 0 0 0 0 0 0 0"},              // second card 66: no assimilation
  };
}

}  // namespace tamo::testing
