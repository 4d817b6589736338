// Free-format (list-directed) value syntax: tables of inputs and the items
// they give, then the line structure of consecutive reads.
#include "platform/freeformat.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamo::io {
namespace {

// No case has -7 as an input value, so finding it afterwards proves that the item was not stored.
// It is exact in float and double, which makes the casts harmless.
constexpr double kKeep = -7.0;  // preset of every item: a null or a stop leaves it
constexpr int kKeepI = -7;

// One input with the status and the three values expected after the read. Items behind a fault, a
// slash or the end of the data are listed with their presets.
struct NumCase {
  const char* name;
  const char* text;
  IoStatus status;
  int i;  // read as: int i, double x, float y
  double x;
  float y;
};

const NumCase kNumCases[] = {
    {"blanks", "1 2.5 3", IoStatus::Ok, 1, 2.5, 3.0f},
    {"commas", "1,2.5,3", IoStatus::Ok, 1, 2.5, 3.0f},
    {"blanks_around_commas", "1 , 2.5 ,3", IoStatus::Ok, 1, 2.5, 3.0f},
    {"tabs", "\t1\t2.5 \t3", IoStatus::Ok, 1, 2.5, 3.0f},
    {"spread_over_lines", "1\n2.5\n3", IoStatus::Ok, 1, 2.5, 3.0f},
    {"trailing_commas_at_line_ends", "1,\n2.5,\n3", IoStatus::Ok, 1, 2.5, 3.0f},
    {"comma_after_line_end", "1\n,2.5,3", IoStatus::Ok, 1, 2.5, 3.0f},
    {"remarks_after_last_value", "1 2.5 3 ! bottom friction, see notes", IoStatus::Ok, 1, 2.5, 3.0f},
    {"crlf_line_ends", "1 2.5\r\n3\r\n", IoStatus::Ok, 1, 2.5, 3.0f},
    {"blank_lines_passed_over", "\n   \n\t\n1\n\n2.5 3", IoStatus::Ok, 1, 2.5, 3.0f},
    {"signs_and_short_forms", "+1 -.5 3.", IoStatus::Ok, 1, -0.5, 3.0f},
    {"negative_int_and_plus_real", "-12 +0.5E-3 -3D2", IoStatus::Ok, -12, 0.5e-3, -300.0f},
    {"lower_case_exponents", "1 2d-1 3e+1", IoStatus::Ok, 1, 0.2, 30.0f},
    {"point_then_exponent", "1 1.E5 .5D0", IoStatus::Ok, 1, 1.0e5, 0.5f},
    {"integer_form_of_real", "1 7 -8", IoStatus::Ok, 1, 7.0, -8.0f},
    {"underflow_gives_zero", "1 1e-400 1e-60", IoStatus::Ok, 1, 0.0, 0.0f},
    {"null_between_commas", "1,,3", IoStatus::Ok, 1, kKeep, 3.0f},
    {"null_blank_between_commas", "1, ,3", IoStatus::Ok, 1, kKeep, 3.0f},
    {"leading_comma_is_null", ",2.5,3", IoStatus::Ok, kKeepI, 2.5, 3.0f},
    {"repeat_value", "2*5 6", IoStatus::Ok, 5, 5.0, 6.0f},
    {"repeat_spans_kinds", "3*4", IoStatus::Ok, 4, 4.0, 4.0f},
    {"repeat_null", "1 2*", IoStatus::Ok, 1, kKeep, static_cast<float>(kKeep)},
    {"repeat_null_then_value", "2*,9", IoStatus::Ok, kKeepI, kKeep, 9.0f},
    {"repeat_null_all", "3*", IoStatus::Ok, kKeepI, kKeep, static_cast<float>(kKeep)},
    {"slash_ends_read", "1 /", IoStatus::Ok, 1, kKeep, static_cast<float>(kKeep)},
    {"slash_glued_to_value", "1 2.5/ 3", IoStatus::Ok, 1, 2.5, static_cast<float>(kKeep)},
    {"slash_after_comma", "1,2.5,/", IoStatus::Ok, 1, 2.5, static_cast<float>(kKeep)},
    {"repeat_null_then_slash", "2*/ 3", IoStatus::Ok, kKeepI, kKeep, static_cast<float>(kKeep)},
    {"point_in_integer_faults", "1.5 2 3", IoStatus::Fault, kKeepI, kKeep, static_cast<float>(kKeep)},
    {"exponent_in_integer_faults", "1E2 2 3", IoStatus::Fault, kKeepI, kKeep, static_cast<float>(kKeep)},
    {"letter_in_integer_faults", "12a 2 3", IoStatus::Fault, kKeepI, kKeep, static_cast<float>(kKeep)},
    {"integer_overflow_faults", "99999999999 2 3", IoStatus::Fault, kKeepI, kKeep, static_cast<float>(kKeep)},
    {"letters_in_real_fault_and_stop_the_read", "1 x 3", IoStatus::Fault, 1, kKeep, static_cast<float>(kKeep)},
    {"exponent_without_digits_faults", "1 2.5e 3", IoStatus::Fault, 1, kKeep, static_cast<float>(kKeep)},
    {"infinity_is_not_a_number", "1 inf 3", IoStatus::Fault, 1, kKeep, static_cast<float>(kKeep)},
    {"nan_is_not_a_number", "1 2 nan", IoStatus::Fault, 1, 2.0, static_cast<float>(kKeep)},
    {"overflow_faults", "1 2 1e39", IoStatus::Fault, 1, 2.0, static_cast<float>(kKeep)},
    {"quoted_number_faults", "1 '2.5' 3", IoStatus::Fault, 1, kKeep, static_cast<float>(kKeep)},
    {"zero_repeat_faults", "0*5 1 2", IoStatus::Fault, kKeepI, kKeep, static_cast<float>(kKeep)},
    {"lone_sign_faults", "1 - 3", IoStatus::Fault, 1, kKeep, static_cast<float>(kKeep)},
    {"end_of_file_mid_read", "1 2.5", IoStatus::End, 1, 2.5, static_cast<float>(kKeep)},
    {"end_of_file_after_blank_lines", "1\n\n  \n", IoStatus::End, 1, kKeep, static_cast<float>(kKeep)},
    {"empty_file", "", IoStatus::End, kKeepI, kKeep, static_cast<float>(kKeep)},
};

class NumberSyntax : public ::testing::TestWithParam<NumCase> {};

TEST_P(NumberSyntax, GivesItemsAndStatus) {
  const NumCase& c = GetParam();
  TextBuffer buf{std::string(c.text)};
  int i = kKeepI;
  double x = kKeep;
  float y = static_cast<float>(kKeep);
  ListReader r(buf);
  // The chain has no check between items. After a fault the remaining operators must leave their
  // targets alone, and finish() reports what happened.
  r >> i >> x >> y;
  EXPECT_EQ(r.finish(), c.status);
  EXPECT_EQ(i, c.i);
  // This and the next check allow a few units in the last place. Exact conversion to float is the
  // subject of FloatItemsConvertOnceFromTheText.
  EXPECT_DOUBLE_EQ(x, c.x);
  EXPECT_FLOAT_EQ(y, c.y);
}

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(FreeFormat, NumberSyntax, ::testing::ValuesIn(kNumCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FreeFormat, FloatItemsConvertOnceFromTheText) {
  // A float item parsed directly, not through double, is the nearest float.
  // The last value lies just above the midpoint of 1 and the next float;
  // through double it would round to the midpoint and then down to 1.
  TextBuffer buf{std::string("0.1 3.4028235e38 1.17549435E-38 1.000000059604644775390625001")};
  float a = 0, b = 0, c = 0, d = 0;
  ListReader r(buf);
  r >> a >> b >> c >> d;
  ASSERT_EQ(r.finish(), IoStatus::Ok);
  // Exact comparison is needed here, since EXPECT_FLOAT_EQ would accept a neighbouring float and
  // miss the error looked for.
  EXPECT_EQ(a, 0.1f);
  EXPECT_EQ(b, 3.4028235e38f);
  EXPECT_EQ(c, 1.17549435e-38f);
  // This is 1 + 2^-23, the float next above 1. The text lies just over the midpoint 1 + 2^-24, so
  // the result must go up.
  EXPECT_EQ(d, 1.00000011920928955078125f);
}

// The two items are read in different ways: the first is cut or padded to eight characters, the
// second keeps the length found in the input.
struct TextCase {
  const char* name;
  const char* text;
  IoStatus status;
  const char* first;   // read as text of 8 characters
  const char* second;  // then as text of any length
};

// "SALINITY_CLASS" is cut to SALINITY, and "M2" gains six blanks. A quoted text that runs over a
// line end is joined with nothing between, giving twolines. A quote still open at the end of the
// data is a fault, not an end, and a slash leaves the second item at its preset.
const TextCase kTextCases[] = {
    {"quoted_with_separators", "'ab, c/d' x", IoStatus::Ok, "ab, c/d ", "x"},
    {"quoted_cut_to_length", "'SALINITY_CLASS' next", IoStatus::Ok, "SALINITY", "next"},
    {"doubled_apostrophe", "'it''s' \"say \"\"hi\"\"\"", IoStatus::Ok, "it's    ", "say \"hi\""},
    {"other_quote_inside", "\"it's\",'a\"b'", IoStatus::Ok, "it's    ", "a\"b"},
    {"quoted_over_line_end", "'two\nlines' z", IoStatus::Ok, "twolines", "z"},
    {"empty_quoted", "'' ''", IoStatus::Ok, "        ", ""},
    {"unquoted_words", "M2 S2", IoStatus::Ok, "M2      ", "S2"},
    {"unquoted_ends_at_comma", "K1,O1", IoStatus::Ok, "K1      ", "O1"},
    {"unquoted_ends_at_slash", "K1/O1", IoStatus::Ok, "K1      ", "?"},
    {"numbers_read_as_text", "12.5 -3", IoStatus::Ok, "12.5    ", "-3"},
    {"repeated_quoted", "2*'N2 x'", IoStatus::Ok, "N2 x    ", "N2 x"},
    {"null_keeps_text", ",'b'", IoStatus::Ok, "?", "b"},
    {"text_glued_to_quote_faults", "'abc'x y", IoStatus::Fault, "?", "?"},
    {"unterminated_quote_faults", "'abc\ndef", IoStatus::Fault, "?", "?"},
    {"end_of_file_before_second", "'abc'", IoStatus::End, "abc     ", "?"},
};

class TextSyntax : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextSyntax, GivesItemsAndStatus) {
  const TextCase& c = GetParam();
  TextBuffer buf{std::string(c.text)};
  // The question mark tells an item that was not stored from one that was stored as empty text,
  // which '' gives for b.
  std::string a = "?", b = "?";
  ListReader r(buf);
  r.text(a, 8) >> b;
  EXPECT_EQ(r.finish(), c.status);
  EXPECT_EQ(a, c.first);
  EXPECT_EQ(b, c.second);
}

INSTANTIATE_TEST_SUITE_P(FreeFormat, TextSyntax, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LogicalCase {
  const char* text;
  IoStatus status;
  // The presets are the opposite of what "T F" gives, so an item left alone can be told from one
  // that was read.
  bool a, b;  // preset: a = false, b = true
};

TEST(FreeFormat, LogicalsTakeTheLetterAfterAnOptionalPoint) {
  // Only the first letter counts, which is why Fine reads as false. A digit, a quoted T or a point
  // with no letter after it faults, and b then keeps true. In ",F" the null leaves a at false.
  const LogicalCase cases[] = {
      {"T F", IoStatus::Ok, true, false},
      {".TRUE. .FALSE.", IoStatus::Ok, true, false},
      {"t,.f", IoStatus::Ok, true, false},
      {"true FALSE", IoStatus::Ok, true, false},
      {".T. Fine", IoStatus::Ok, true, false},
      {"X F", IoStatus::Fault, false, true},
      {"1 F", IoStatus::Fault, false, true},
      {"'T' F", IoStatus::Fault, false, true},
      {". F", IoStatus::Fault, false, true},
      {",F", IoStatus::Ok, false, false},
  };
  for (const LogicalCase& c : cases) {
    TextBuffer buf{std::string(c.text)};
    bool a = false, b = true;
    ListReader r(buf);
    r >> a >> b;
    EXPECT_EQ(r.finish(), c.status) << c.text;
    EXPECT_EQ(a, c.a) << c.text;
    EXPECT_EQ(b, c.b) << c.text;
  }
}

TEST(FreeFormat, EachReadStartsOnANewLine) {
  TextBuffer buf{std::string("1 2 3\n4 5\n\n6 7\n8\n")};
  int a = 0, b = 0;
  ASSERT_EQ(list_read(buf, a), IoStatus::Ok);
  EXPECT_EQ(a, 1);  // the rest of the first line is passed over
  {
    // The inner scope ends this reader before the next one starts on the same buffer. Each reader
    // stands for one read statement.
    ListReader r(buf);
    r >> a >> b;
    ASSERT_EQ(r.finish(), IoStatus::Ok);
  }
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 5);
  {
    ListReader r(buf);  // the blank line is passed over
    r >> a >> b;
    ASSERT_EQ(r.finish(), IoStatus::Ok);
    // Blank lines are skipped for values but still counted: 6 and 7 stand on the fourth line.
    EXPECT_EQ(r.line_number(), 4);
  }
  EXPECT_EQ(a, 6);
  EXPECT_EQ(b, 7);
  std::string_view rest;
  // Shows that finish() left the buffer just behind the line last used.
  ASSERT_TRUE(buf.next_line(rest));
  EXPECT_EQ(rest, "8");
}

TEST(FreeFormat, ReadOverSeveralLinesLeavesBufferAfterTheLastOneUsed) {
  TextBuffer buf{std::string("1 2\n3 4 5 remark\nnext line\n")};
  int v[4] = {};
  ListReader r(buf);
  // Takes 1 and 2 from the first line, 3 and 4 from the second. The 5 and the remark behind it are
  // dropped with the rest of that line.
  for (int& x : v) r >> x;
  ASSERT_EQ(r.finish(), IoStatus::Ok);
  EXPECT_EQ(v[3], 4);
  std::string_view line;
  ASSERT_TRUE(buf.next_line(line));
  EXPECT_EQ(line, "next line");
}

TEST(FreeFormat, UnusedRepeatsAndSlashesEndWithTheirRead) {
  TextBuffer buf{std::string("3*7\n1 / 2\n5 6\n")};
  int a = 0, b = 0;
  // Uses two of the three sevens. The third must not carry over into the next read.
  ASSERT_EQ(list_read(buf, a, b), IoStatus::Ok);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 7);
  // Cleared so that b shows whether the slash kept it from being stored. Otherwise the 7 of the
  // read before would still be there.
  a = b = 0;
  ListReader r(buf);
  r >> a >> b;
  EXPECT_EQ(r.finish(), IoStatus::Ok);
  EXPECT_TRUE(r.ended_by_slash());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  // Neither the spare 7 nor the 2 behind the slash turns up here: the read starts at the third
  // line.
  ASSERT_EQ(list_read(buf, a, b), IoStatus::Ok);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
}

TEST(FreeFormat, ReadWithoutItemsPassesOverOneLine) {
  TextBuffer buf{std::string("header 1\n\n3\n")};
  int a = 0;
  EXPECT_EQ(list_read(buf), IoStatus::Ok);
  // With no items to fill, a read consumes exactly one line, blank or not. A read with items would
  // go on past the blank line to find a value.
  EXPECT_EQ(list_read(buf), IoStatus::Ok);  // a blank line counts as one
  EXPECT_EQ(list_read(buf, a), IoStatus::Ok);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(list_read(buf), IoStatus::End);
}

TEST(FreeFormat, StatusStaysAfterFaultOrEnd) {
  TextBuffer buf{std::string("1 x 3 4\n5\n")};
  int a = 0, b = 0, c = 0;
  {
    ListReader r(buf);
    // The x faults at b, so c is not read although a good 3 follows.
    r >> a >> b >> c;
    EXPECT_EQ(r.status(), IoStatus::Fault);
    EXPECT_EQ(r.line_number(), 1);
    EXPECT_EQ(r.finish(), IoStatus::Fault);
    // Calling finish() again gives the same status and does not step over another line: the next
    // reader still finds the 5.
    EXPECT_EQ(r.finish(), IoStatus::Fault);
  }
  EXPECT_EQ(a, 1);
  EXPECT_EQ(c, 0);
  // The faulty line is done with; the next read takes the line after it.
  {
    ListReader r(buf);
    r >> a >> b;
    // The 5 goes to a before the data runs out at b, so an End status does not mean that nothing
    // was stored.
    EXPECT_EQ(r.finish(), IoStatus::End);
    EXPECT_EQ(r.line_number(), 2);
  }
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 0);
}

TEST(FreeFormat, SkipPassesOverValuesNullsAndRepeatShares) {
  TextBuffer buf{std::string("1,,2*3 4")};
  int v = 0;
  ListReader r(buf);
  // The three skips use up the 1, the null and the first share of 2*3. The second share goes to v,
  // and the 4 is left for the next item.
  r.skip().skip().skip() >> v;
  EXPECT_EQ(v, 3);
  r >> v;
  EXPECT_EQ(v, 4);
  EXPECT_EQ(r.finish(), IoStatus::Ok);
}

// The comment-line skip of the water-quality files: read the first item of a
// line as text, step back when it is not a comment.
TEST(FreeFormat, BackspaceReturnsToTheLineOfTheLastItem) {
  TextBuffer buf{std::string("# one\n  C two\n\n  12 3.5 rest\n")};
  std::string item;
  for (;;) {
    // A new reader in each round moves on by one line that holds data. The leading blanks of "  C
    // two" and the blank third line are passed over by the list syntax itself.
    ListReader r(buf);
    r.text(item, 80);
    ASSERT_EQ(r.finish(), IoStatus::Ok);
    // The text is padded to 80 characters, so item[0] exists even for an empty quoted item.
    if (item[0] != '#' && item[0] != 'C') break;
  }
  // finish() has already moved past the line that begins with 12. Stepping back lets the typed
  // read below take it from its start.
  buf.backspace();
  int n = 0;
  float x = 0;
  ASSERT_EQ(list_read(buf, n, x), IoStatus::Ok);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(x, 3.5f);
  // Backspace twice goes two lines back; at the start it does nothing.
  buf.backspace();
  // The buffer stood behind the fourth line, so two steps back lead to the third, which is blank.
  buf.backspace();
  std::string_view line;
  ASSERT_TRUE(buf.next_line(line));
  EXPECT_EQ(line, "");
  buf.rewind();
  buf.backspace();
  ASSERT_TRUE(buf.next_line(line));
  EXPECT_EQ(line, "# one");
}

TEST(FreeFormat, LastLineWithoutNewlineReads) {
  TextBuffer buf{std::string("1\n2")};
  int a = 0;
  ASSERT_EQ(list_read(buf, a), IoStatus::Ok);
  ASSERT_EQ(list_read(buf, a), IoStatus::Ok);
  EXPECT_EQ(a, 2);
  EXPECT_TRUE(buf.at_end());
  buf.backspace();
  ASSERT_EQ(list_read(buf, a), IoStatus::Ok);
  EXPECT_EQ(buf.line_number(), 2);
}

TEST(FreeFormat, NumberHelpersTakeOneTokenWithBlanksAround) {
  int i = 0;
  double d = 0;
  float f = 0;
  EXPECT_TRUE(parse_int("  -42 ", i));
  EXPECT_EQ(i, -42);
  EXPECT_TRUE(parse_int("+7", i));
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(parse_int("-2147483648", i));
  // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
  // would not give an int constant.
  EXPECT_EQ(i, -2147483647 - 1);
  // Among these, "1 2" holds two tokens and 2147483648 is one above the largest int.
  for (const char* bad : {"", "   ", "1.0", "1e3", "+-1", "--1", "1 2", "0x10", "2147483648"})
    EXPECT_FALSE(parse_int(bad, i)) << bad;
  // The loop passed the same variable to every failing call, so this shows that a refused text
  // leaves the target as it was.
  EXPECT_EQ(i, -2147483647 - 1);
  EXPECT_TRUE(parse_real(" 1.5D3", d));
  EXPECT_EQ(d, 1500.0);
  EXPECT_TRUE(parse_real("-.25e-1\t", d));
  EXPECT_EQ(d, -0.025);
  EXPECT_TRUE(parse_real("3.", f));
  EXPECT_EQ(f, 3.0f);
  // from_chars by itself would accept NaN and infinity. The helper has to refuse them, along with
  // hexadecimal forms and exponents without digits.
  for (const char* bad : {"", ".", "e5", "1e", "1.5.2", "1,5", "NaN", "infinity", "0x1p3", "1d"})
    EXPECT_FALSE(parse_real(bad, d)) << bad;
  EXPECT_EQ(d, -0.025);
}

}  // namespace
}  // namespace tamo::io
