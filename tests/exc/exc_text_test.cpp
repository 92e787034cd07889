/*
 * Checks text helpers that accept any std::exception. They split message lines from "--tr:" trace
 * lines, with the prefix matched in any letter case, and join messages into one line of sentences.
 * They also follow nested exceptions, append the trace record, and convert any exception into the
 * library's base type.
 */
#include "exc/exc_text.h"

#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "exc/runtime_exc.h"

namespace {

// A true second value adds the text as a trace entry; false adds it as a message.
exc::runtime_exc_t make_exc(std::initializer_list<std::pair<const char*, bool>> entries) {
  exc::runtime_exc_t e;
  for (const auto& entry : entries) {
    if (entry.second) {
      e.add_trace(entry.first);
    } else {
      e.add_message(entry.first);
    }
  }
  return e;
}

TEST(ExcText, SingleLineMessageJoinsMessageLinesAsSentences) {
  struct Case {
    std::string what;
    std::string expected;
  };
  // Each line is trimmed, and trace lines and empty lines are dropped. A full stop is added where
  // missing, and two spaces separate sentences: "  x \r\n--TR:hidden\n\t z.\n" gives "x." and
  // "z.", so "x.  z.".
  const Case cases[] = {
      {"P\nQ.", "P.  Q."},
      {"A", "A."},
      {"Done.", "Done."},
      {"  x \r\n--TR:hidden\n\t z.\n", "x.  z."},
      {"\n\n--tr:a\r\n--tr:b\n \t", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, exc::get_single_line_message(std::runtime_error(c.what))) << c.what;
  }
  EXPECT_EQ("P.  Q.", exc::get_single_line_message(make_exc({{"P", false}, {"T", true}, {"Q.", false}})));
}

TEST(ExcText, MessageWithoutTraceDropsTraceLinesOnlyForTheFamily) {
  const auto e = make_exc({{"A", false}, {"B", true}, {"--TR:upper", false}, {"C", false}});
  // For the library's exceptions both trace-flagged entries and message entries starting with the
  // prefix in any case are dropped.
  EXPECT_EQ("A\nC", exc::get_message_without_trace(e));

  const std::runtime_error plain("A\n--TR:B");
  // A standard exception's text comes back unchanged here, while get_message with true strips its
  // trace line.
  EXPECT_EQ("A\n--TR:B", exc::get_message_without_trace(plain));
  EXPECT_EQ("A", exc::get_message(plain, true));
  EXPECT_EQ("A\n--TR:B", exc::get_message(plain, false));
}

TEST(ExcText, SplitSeparatesMessageAndTraceLines) {
  // Empty lines and the trailing line feed disappear, and trace lines keep their original case.
  const auto split = exc::split_message_and_trace("A\n\n--tr:B\nC\n--Tr:D\n");
  EXPECT_EQ("A\nC", split.message);
  EXPECT_EQ("--tr:B\n--Tr:D", split.trace_lines);

  const auto only_trace = exc::split_message_and_trace("--tr:B\n--tr:C");
  EXPECT_EQ("", only_trace.message);
  EXPECT_EQ("--tr:B\n--tr:C", only_trace.trace_lines);
}

TEST(ExcText, FullWhatFollowsNestedExceptions) {
  try {
    try {
      throw std::runtime_error("inner");
    } catch (...) {
      std::throw_with_nested(std::logic_error("outer\n--tr:step"));
    }
  } catch (const std::exception& e) {
    // The nested exception's text follows the outer text on a new line, and message_and_trace_t
    // splits the combined text.
    EXPECT_EQ("outer\n--tr:step\ninner", exc::get_full_what(e));
    const exc::message_and_trace_t parts(e);
    EXPECT_EQ("outer\ninner", parts.message);
    EXPECT_EQ("--tr:step", parts.trace_lines);
  }
}

TEST(ExcText, WhatWithTraceAppendsTheTraceRecord) {
  auto e = make_exc({{"A", false}});
  // The trace record is appended only when it is not empty; a standard exception gives its what()
  // unchanged.
  EXPECT_EQ("A", exc::get_what_with_trace(e));
  e.get_trace().set_property("k", "v");
  EXPECT_EQ("A\n--tr:property:k:v", exc::get_what_with_trace(e));
  EXPECT_EQ("B", exc::get_what_with_trace(std::runtime_error("B")));
}

TEST(ExcText, ToExcBasePtrClonesOrConverts) {
  const std::bad_alloc oom;
  // A foreign exception becomes a runtime_exc_t with its what() as the single entry and code 0. A
  // library exception is cloned with its type and code.
  const auto converted = exc::to_exc_base_ptr(oom);
  ASSERT_EQ(typeid(exc::runtime_exc_t), typeid(*converted));
  ASSERT_EQ(1u, converted->get_entries().size());
  EXPECT_EQ(oom.what(), converted->get_first_message());
  EXPECT_EQ(0, static_cast<exc::runtime_exc_t&>(*converted).get_code());

  const exc::runtime_exc_t coded(std::string("A"), 9);
  const auto cloned = exc::to_exc_base_ptr(coded);
  ASSERT_EQ(typeid(exc::runtime_exc_t), typeid(*cloned));
  EXPECT_EQ(9, static_cast<exc::runtime_exc_t&>(*cloned).get_code());
}

}  // namespace
