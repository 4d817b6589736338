/*
 * Walks the control file on unit 1 strictly forward, so a card that takes too few or too many
 * lines shifts what the later cards read. read_control_file owns the walk and calls each card's
 * reader, which comes back through ControlFile for its reads and count checks. Echoes and the
 * final copy are written only when unit 7 is found; the reading goes on without it.
 */
#include "input/control_file.hpp"

#include "platform/stop.hpp"

namespace tamo {

namespace {

std::string card_number_text(const char* head, int ncard) {
  return io::fstring("(A,I5)", {head, ncard});
}

[[noreturn]] void control_file_ended(int ncard, long line) {
  const std::string msg = card_number_text(
      " END OF FILE TAMO.INP BEFORE THE COMMENT LINES OF CARD ", ncard);
  const std::string where = io::fstring("(A,I8)", {" TAMO.INP ENDS AFTER LINE ", line});
  fatal({msg, where}, {6, 8, 7});
}

}  // namespace

std::string card_echo_head(int ncard) { return card_number_text(" INPUT ECHO NCARD = ", ncard); }

// Only the address of v is kept, so v must outlive this object, and the echo shows what v holds
// when echo_values runs.
CardRead& CardRead::text(std::string& v, std::size_t len) {
  reader_.text(v, len);
  items_.emplace_back(&v);
  return *this;
}

void CardRead::echo_values(io::FList& out) const {
  for (const auto& item : items_)
    std::visit([&](auto* p) { out << io::FValue(*p); }, item);
}

void ControlFile::skip_comments(int count, int ncard) {
  std::string_view line;
  for (int i = 0; i < count; ++i)
    if (!in_.text().next_line(line)) control_file_ended(ncard, in_.text().line_number());
}

void ControlFile::echo(int ncard, const CardRead& r) {
  io::Unit* out = io::find(7);
  if (!out) return;
  out->write_line(card_echo_head(ncard));
  echo_list_.clear();
  r.echo_values(echo_list_);
  out->write_line(io::list_string(echo_list_.items()));
}

// The limit counts from the current position in the file: with 40 lines left, counts of 0 and 40
// pass and 41 stops the run.
void ControlFile::check_rows(std::string_view item, int ncard, int position, long long count, int rows_card) {
  if (count < 0) bad_item(item, std::to_string(ncard), position, count, "A COUNT MUST NOT BE NEGATIVE");
  const long left = in_.text().lines_left();
  if (count > left)
    bad_item(item, std::to_string(ncard), position, count,
             "MORE ROWS OF CARD " + std::to_string(rows_card) + " THAN THE " + std::to_string(left) +
                 " LINES LEFT IN TAMO.INP");
}

void ControlFile::read_error(int ncard) {
  const std::string msg = card_number_text(" READ ERROR FROM FILE TAMO.INP ON CARD ", ncard);
  fatal(msg, {6, 8, 7});
}

void read_control_file(std::span<const CardEntry> cards, std::string& title,
                       void (*after_cards)()) {
  io::Unit& in = io::get(1);
  ControlFile cf(in);
  cf.skip_comments(18, 1);
  std::string_view line;
  if (!in.text().next_line(line)) control_file_ended(1, in.text().line_number());
  title.assign(line.substr(0, 80));
  title.resize(80, ' ');
  if (io::Unit* out = io::find(7)) {
    out->write_line(card_echo_head(1));
    out->write_line(title);
  }
  for (const CardEntry& card : cards) {
    // The condition is asked only when the walk reaches the card, so it can depend on values that
    // earlier cards have read.
    if (card.active && !card.active()) continue;
    cf.skip_comments(card.comments, card.number);
    card.read(cf);
  }
  // A check that stops the run here leaves the final copy unwritten.
  if (after_cards) after_cards();
  // Final copy: every line of the file as a blank and its first 80 columns.
  in.rewind();
  if (io::Unit* out = io::find(7)) {
    std::string copy;
    while (in.text().next_line(line)) {
      // A line of 30 columns becomes one blank, its 30 columns and 50 blanks of padding.
      copy.assign(1, ' ');
      copy.append(line.substr(0, 80));
      copy.resize(81, ' ');
      out->write_line(copy);
    }
  }
  io::close(1);
}

}  // namespace tamo
