/*
 * Cards are held as text keyed by their order and joined into a deck only when text() walks the
 * table, so the setters can be called in any sequence and the last call for a card wins.
 * replace_deck_line instead edits a deck already on disk, so it runs after write.
 */
#include "support/deck.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/units.hpp"

namespace tamo::testing {

void open_listing_channels() {
  io::OpenOptions fresh;
  fresh.status = io::FileStatus::Replace;
  io::open(7, "TAMO.OUT", fresh);
  io::open(8, "TAMOLOG.OUT", fresh);
}

void open_deck_channels() {
  open_listing_channels();
  io::open(1, "TAMO.INP");
}

// The defaults are copied, so edits to one deck leave the shared map unchanged.
Deck::Deck() : Deck(control_card_table()) { lines_ = deck_defaults(); }

Deck::Deck(std::span<const CardEntry> table) : table_(table.begin(), table.end()) {}

Deck& Deck::title(std::string t) {
  title_ = std::move(t);
  return *this;
}

Deck& Deck::card(int order, std::string lines) {
  lines_[order] = std::move(lines);
  return *this;
}

// Counts matches in table order: with card 71 at orders 90, 91 and 92, occurrence 2 gives 91.
// Throws when there is no such card.
int Deck::order_of(int number, int occurrence) const {
  int seen = 0;
  for (const CardEntry& c : table_)
    if (c.number == number && ++seen == occurrence) return c.order;
  throw std::invalid_argument("no card " + std::to_string(number) + " in the deck's table");
}

Deck& Deck::card_number(int number, std::string lines, int occurrence) {
  return card(order_of(number, occurrence), std::move(lines));
}

Deck& Deck::stop_after(int order) {
  last_order_ = order;
  return *this;
}

Deck& Deck::tail(std::string lines) {
  tail_ = std::move(lines);
  return *this;
}

std::string Deck::text() const {
  std::string s;
  for (int i = 1; i <= 18; ++i) s += "C  TEST DECK HEADER LINE " + std::to_string(i) + "\n";
  s += title_ + "\n";
  for (const CardEntry& c : table_) {
    // Stopping here relies on the table being in ascending order.
    if (c.order > last_order_) break;
    for (int k = 1; k <= c.comments; ++k)
      s += "C CARD " + std::to_string(c.number) + " COMMENT " + std::to_string(k) + "\n";
    auto it = lines_.find(c.order);
    // A card without value lines still gets its comment lines.
    if (it != lines_.end() && !it->second.empty()) {
      s += it->second;
      if (it->second.back() != '\n') s += "\n";
    }
  }
  s += tail_;
  if (!tail_.empty() && tail_.back() != '\n') s += "\n";
  return s;
}

void Deck::write(const ScratchDir& dir, const std::string& name) const { dir.write(name, text()); }

void replace_deck_line(const ScratchDir& dir, const std::string& card, const std::string& from,
                       const std::string& to) {
  std::string text;
  bool after = false, done = false;
  for (const std::string& line : dir.lines("TAMO.INP")) {
    // The card line itself already counts, so from may equal it.
    after = after || line.rfind(card, 0) == 0;
    const bool hit = after && !done && line == from;
    done = done || hit;
    text += (hit ? to : line) + "\n";
  }
  // A failed assertion returns here, leaving the deck on disk unchanged.
  ASSERT_TRUE(done) << card << ": " << from;
  dir.write("TAMO.INP", text);
}

}  // namespace tamo::testing
