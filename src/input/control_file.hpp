// The frame of the master control file "TAMO.INP".
//
// The file is 18 skipped lines, a title line, then the cards in a fixed
// order. Each card is a fixed number of comment lines, skipped unread, and
// then one free-format read (or one read per row for the row-cards). Every
// read is echoed to "TAMO.OUT" after " INPUT ECHO NCARD = " with the card
// number in five columns, before its status is looked at, so a faulty card
// is echoed too; a read fault then stops the run with " READ ERROR FROM FILE
// TAMO.INP ON CARD " and the number on the console, "TAMOLOG.OUT" and
// "TAMO.OUT". After the last card the whole file is copied into "TAMO.OUT".
//
// Each card's reader is a function in the card table: it lists the card's
// items in order through a CardRead, and carries out what the card derives.
#pragma once

#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/fformat.hpp"
#include "platform/freeformat.hpp"
#include "platform/units.hpp"

namespace tamo {

// The items of one read of a card: each call reads the next item (unless
// the read has already ended) and remembers it for the echo.
class CardRead {
 public:
  explicit CardRead(io::TextBuffer& src) : reader_(src) {}

  CardRead& operator()(int& v) { return take(v); }
  CardRead& operator()(float& v) { return take(v); }
  CardRead& operator()(double& v) { return take(v); }
  // Text item cut or padded with blanks to len characters.
  CardRead& text(std::string& v, std::size_t len);

  io::IoStatus finish() { return reader_.finish(); }
  // The items' current values: those read, and the earlier contents of the
  // rest when the read ended early.
  void echo_values(io::FList& out) const;

 private:
  template <class T>
  CardRead& take(T& v) {
    reader_ >> v;
    items_.emplace_back(&v);
    return *this;
  }

  io::ListReader reader_;
  std::vector<std::variant<int*, float*, double*, std::string*>> items_;
};

class ControlFile {
 public:
  explicit ControlFile(io::Unit& in) : in_(in) {}

  // Skips the comment lines of card ncard; the end of the file here stops
  // the run with a message naming the file and the card.
  void skip_comments(int count, int ncard);
  // One read (or one row) of card ncard: items(CardRead&) lists the items.
  template <class F>
  void read(int ncard, F&& items) {
    CardRead r(in_.text());
    items(r);
    const io::IoStatus st = r.finish();
    echo(ncard, r);
    if (st == io::IoStatus::Fault) read_error(ncard);
  }
  // Stops with the read-error message of card ncard.
  [[noreturn]] void read_error(int ncard);
  // A count read on card ncard (item `position`) of the rows that later
  // cards hold, one line or more each: a negative count, or one beyond the
  // lines left in the file, stops the run naming the item before anything
  // is sized by it.
  void check_rows(std::string_view item, int ncard, int position, long long count, int rows_card);
  io::Unit& unit() { return in_; }

 private:
  void echo(int ncard, const CardRead& r);
  io::Unit& in_;
  io::FList echo_list_;
};

// One card of the table: its place, echo number, comment-line count, reader
// and (for cards read only in some runs) the condition under which both its
// comment lines and its values are read.
struct CardEntry {
  int order;
  int number;
  int comments;
  void (*read)(ControlFile&);
  bool (*active)() = nullptr;
};

// The cards of "TAMO.INP" in their order (the title is read before them).
std::span<const CardEntry> control_card_table();

// Reads a control file laid out by the given card table from unit 1, which
// the caller has opened: the 18 skipped lines and the title, the cards, and
// the final copy into "TAMO.OUT". after_cards runs between the last card and
// the copy (the closing checks).
void read_control_file(std::span<const CardEntry> cards, std::string& title,
                       void (*after_cards)() = nullptr);

// The echo line of card ncard: " INPUT ECHO NCARD = " and ncard in I5.
std::string card_echo_head(int ncard);

}  // namespace tamo
