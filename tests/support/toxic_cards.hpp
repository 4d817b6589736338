// The toxic cards of one toxic on the cohesive class, shared by the decks
// that run a toxic through the exchange with the bed.
#pragma once

#include "support/deck.hpp"

namespace tamo::testing {

// One toxic, 1.5 in the water and 2.5 in the bed at the start, sorbing to
// the mud and to both carbon phases, no decay (cards 43 to 454; card 22
// switches the toxic on).
inline Deck& one_toxic_on_the_mud(Deck& d) {
  return d.card_number(43, "1 0 0 1.5 2.5 0. 0. 0. 0.")
      .card_number(44, "1 1 0.1 200 0.3 0 1E-9 2.5 2.5 3.0")
      .card_number(441, "1 0 0 3")
      .card_number(45, "1 1 0 0.001 0 0 0.0002 0")
      .card_number(451, "0 0 0 0 2. 3. 4. 5.")
      .card_number(452, "1 1 0 0.01 0.1 0 0.02 0.2\n1 2 0 0.03 0.1 0 0.04 0.2")
      .card_number(453, "1 1.")
      .card_number(454, "1 1.");
}

}  // namespace tamo::testing
