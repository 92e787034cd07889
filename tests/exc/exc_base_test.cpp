/*
 * Checks the base exception class and its trace record. Entries are joined with line feeds, and
 * trace entries get a "--tr:" prefix in what() but not in the plain text. A filter rewrites every
 * entry's text. The trace record renders properties and numbered events in one text form, and a
 * merge keeps the first value of each property. The thread id recorded at construction survives
 * rethrow, copy and clone.
 */
#include "exc/exc_base.h"

#include <gtest/gtest.h>

#include <cctype>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/process_clock.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/log_filter.h"

namespace {

TEST(ExcBase, RendersEntriesWithAndWithoutTracePrefix) {
  exc::exc_base_t e("A");
  e.add_trace("B");
  e.add_message("C");
  // Only what() adds the prefix, and get_first_message returns just the first entry.
  EXPECT_STREQ("A\n--tr:B\nC", e.what());
  EXPECT_EQ("A\nB\nC", e.get_plain_text());
  EXPECT_EQ("A", e.get_first_message());
}

TEST(ExcBase, EmptyFirstMessageStillTakesPartInTheJoin) {
  // An empty first entry still takes part in the join, so what() starts with the separator. A
  // default-constructed exception has no entries and gives empty strings.
  exc::exc_base_t e("");
  e.add_message("X");
  EXPECT_STREQ("\nX", e.what());

  const exc::exc_base_t none;
  EXPECT_STREQ("", none.what());
  EXPECT_EQ("", none.get_first_message());
}

TEST(ExcBase, TraceWithLineFeedPrefixesOnlyItsFirstLine) {
  exc::exc_base_t e("A");
  e.add_trace("x\ny");
  // Only the entry's first line gets the prefix; "y" after the embedded line feed is shown bare.
  EXPECT_STREQ("A\n--tr:x\ny", e.what());
}

TEST(ExcBase, FirstMessageIsTheFirstEntryEvenWhenItIsATrace) {
  exc::exc_base_t e;
  e.add_trace(std::string("T"));
  e.add_message("M");
  // The first message follows entry order, not entry kind.
  EXPECT_EQ("T", e.get_first_message());
}

TEST(ExcBase, StackTraceAddsOnlyTheStackEntryWithoutFrames) {
  exc::exc_base_t e("A");
  e.add_stack_trace();
  // add_stack_trace adds one trace entry whose text is just "Stack:".
  EXPECT_STREQ("A\n--tr:Stack:", e.what());
}

// Counts its calls, so the test can check that the filter runs once per entry.
class UpperCaseFilter : public logging::log_filter_t {
 public:
  std::string apply(const std::string& text) override {
    ++calls;
    std::string out = text;
    // The cast to unsigned char keeps negative char values out of toupper, where they would be
    // undefined behaviour.
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  }
  int calls = 0;
};

TEST(ExcBase, FilterEntriesRewritesEveryEntryAndKeepsFlags) {
  exc::exc_base_t e("secret");
  e.add_trace("trace");
  UpperCaseFilter filter;
  e.filter_entries(filter);
  // The trace entry keeps its prefix after filtering, so the filter changes only the text and not
  // the flag.
  EXPECT_STREQ("SECRET\n--tr:TRACE", e.what());
  EXPECT_EQ("SECRET\nTRACE", e.get_plain_text());
  EXPECT_EQ(2, filter.calls);
}

TEST(ExcTrace, TextRunsPropertiesTogetherAndEndsEveryEvent) {
  exc::exc_trace_t trace;
  trace.set_property("k", "v");
  trace.add_event(4, "t");
  // Properties run together with no separator, while each event ends with a line feed.
  EXPECT_EQ("--tr:property:k:v--tr:event:4:t\n", trace.to_text());

  trace.set_property("a", "1");
  trace.add_event(2);
  // Properties come out sorted by key ("a" before "k"), while events keep insertion order. An
  // event without text keeps its trailing colon.
  EXPECT_EQ("--tr:property:a:1--tr:property:k:v--tr:event:4:t\n--tr:event:2:\n", trace.to_text());
  EXPECT_EQ("", exc::exc_trace_t().to_text());
}

TEST(ExcTrace, FirstPropertyValueWinsAlsoThroughMerge) {
  exc::exc_trace_t target;
  target.set_property("k", "first");
  target.set_property("k", "second");
  target.add_event(1, "mine");

  exc::exc_trace_t other;
  other.set_property("k", "other");
  other.set_property("n", "new");
  other.add_event(1, "mine");
  other.add_event(4, "theirs");
  // The existing "k" keeps "first", the new key "n" is added, and every event of `other` is
  // appended, even one identical to an event already present.
  target.merge(other);

  EXPECT_EQ(
      "--tr:property:k:first--tr:property:n:new--tr:event:1:mine\n--tr:event:1:mine\n--tr:event:4:theirs\n",
      target.to_text());
}

TEST(ExcTrace, EventsAreFoundThroughTheException) {
  exc::runtime_exc_t e("A");
  EXPECT_FALSE(exc::has_trace_event(4, e));
  e.add_event(4).add_event(2, "x");
  EXPECT_TRUE(exc::has_trace_event(4, e));
  EXPECT_TRUE(exc::has_trace_event(2, e));
  EXPECT_FALSE(exc::has_trace_event(3, e));

  // A standard exception whose text merely looks like an event line never matches any id, and its
  // thread id reads 0.
  const std::runtime_error other("--tr:event:4:");
  for (int id = 0; id <= 8; ++id) EXPECT_FALSE(exc::has_trace_event(id, other)) << id;
  EXPECT_EQ(0u, exc::get_exception_thread_id(other));
}

TEST(ExcBase, ThreadIdIsTheConstructingThreadsThroughCopiesAndRethrows) {
  uint32_t builder_id = 0;
  std::exception_ptr thrown;
  // The exception is built and captured on a builder thread that has finished before the rethrow
  // here, so its id can be compared with this thread's.
  std::thread builder([&] {
    builder_id = util::get_current_thread_id();
    try {
      throw exc::runtime_exc_t("built elsewhere");
    } catch (...) {
      thrown = std::current_exception();
    }
  });
  builder.join();
  ASSERT_NE(builder_id, util::get_current_thread_id());

  try {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
      exc::rethrow_with_trace("Passed on.", e);
    }
  } catch (const exc::runtime_exc_t& e) {
    // rethrow_with_trace kept the runtime_exc_t type and the builder thread's id.
    EXPECT_EQ(builder_id, e.get_thread_id());
    EXPECT_EQ(builder_id, exc::get_exception_thread_id(e));
    const exc::runtime_exc_t copy(e);
    EXPECT_EQ(builder_id, copy.get_thread_id());
    EXPECT_EQ(builder_id, e.clone()->get_thread_id());
  }

  // A fresh exception records the thread that constructs it.
  const exc::exc_base_t here("here");
  EXPECT_EQ(util::get_current_thread_id(), here.get_thread_id());
}

}  // namespace
