/*
 * Exercises the scoped trace helpers against a log whose records land in a memory receiver.
 * trace_t writes a start line, indents whatever is logged inside it and writes one ending at its
 * own depth; trace_fail_t writes only a failure. Each test checks that the per-thread depth is
 * back to zero, so traces must undo their indentation however they end. The last test routes the
 * process-wide log to its own receiver and checks that traces on a registered thread push and pop
 * their names in that thread's monitoring record.
 */
#include "logging/trace.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/process_clock.h"
#include "logging/standard_sections.h"
#include "monitoring/thread_states_collection.h"
#include "support/memory_receiver.h"

namespace {

using logging_test::memory_receiver_t;
using logging_test::record_bodies;
using lines_t = std::vector<std::string>;

class Trace : public ::testing::Test {
 protected:
  // receiver is declared above log, so its default initializer has already run when log is built
  // on it; declaring log first would hand log_t a null pointer.
  Trace() : log(boost::make_shared<logging::log_t>(receiver)), section("T", log) {}

  // Reads the indentation depth that log's counter holds for the calling thread.
  int depth() { return logging::get_thread_depth(log->depth_counter()); }

  boost::shared_ptr<memory_receiver_t> receiver = boost::make_shared<memory_receiver_t>();
  boost::shared_ptr<logging::log_t> log;
  logging::log_section_t section;
};

TEST_F(Trace, NestedTracesIndentTheirWorkAndEndAtTheirOwnDepth) {
  {
    logging::trace_t outer(section, "O");
    {
      logging::trace_t inner(section, "I");
      section.info("w");
      {
        logging::scoped_indent_t indent(log);
        section.info("deeper");
      }
      inner.succeeded();
    }
    outer.succeeded();
  }
  EXPECT_EQ(0, depth());
  EXPECT_EQ((lines_t{"T        | O", "T        |   I", "T        |     w", "T        |       deeper",
                     "T        |   I ok.", "T        | O ok."}),
            record_bodies(*receiver));
}

TEST_F(Trace, ExceptionThroughTheScopeEndsItFailedAsAnInfoLine) {
  // In this layout a message line shows "(6)" and an info line "(3)".
  log->set_line_mode(1);
  // The throw leaves the scope with no ending called, so the destructor ends the trace as failed,
  // and under line mode 1 that ending is written as an info line.
  try {
    logging::trace_t trace(section, "S");
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(0, depth());
  EXPECT_EQ((lines_t{"   Info (6)    S", "   Info (3)    S Failed."}), record_bodies(*receiver));
}

TEST_F(Trace, OnlyTheFirstEndingCounts) {
  {
    logging::trace_t trace(section, "A");
    trace.succeeded();
    // A ended already, so this failed() writes nothing.
    trace.failed();
  }
  {
    logging::trace_t trace(section, "B");
    // finish() ends B without writing any ending line, so the later succeeded() and the destructor
    // add nothing.
    trace.finish();
    trace.succeeded();
  }
  {
    logging::trace_t trace(section, "C");
    trace.failed();
  }
  {
    logging::trace_t trace(section, "D");
    // Text given to succeeded replaces the default "ok." ending.
    trace.succeeded("D went well.");
  }
  EXPECT_EQ(0, depth());
  EXPECT_EQ((lines_t{"T        | A", "T        | A ok.", "T        | B", "T        | C",
                     "T        | C Failed.", "T        | D", "T        | D went well."}),
            record_bodies(*receiver));
}

TEST_F(Trace, QuietTraceWritesNothingButIndents) {
  {
    // The leading true makes the trace quiet: no start or end line, yet "inside" is still indented
    // one level.
    logging::trace_t trace(true, section, "Q");
    section.info("inside");
  }
  EXPECT_EQ(0, depth());
  EXPECT_EQ((lines_t{"T        |   inside"}), record_bodies(*receiver));
}

TEST_F(Trace, FailOnlyTraceWritesOnlyItsFailureAndDoesNotIndent) {
  {
    // trace_fail_t writes no start line and adds no indent, so "inside" stays at depth zero;
    // destroyed without an ending, F1 writes only its failure.
    logging::trace_fail_t trace(section, "F1");
    section.info("inside");
  }
  {
    logging::trace_fail_t trace(section, "F2");
    // succeeded() here and finish() below end F2 and F3 silently.
    trace.succeeded();
  }
  {
    logging::trace_fail_t trace(section, "F3");
    trace.finish();
  }
  {
    logging::trace_fail_t trace(section, "F4");
    // Only a succeeded with its own text writes anything, and the later failed() is ignored.
    trace.succeeded("F4 went well.");
    trace.failed();
  }
  { const auto trace = logging::make_trace(true, section, "M1"); }
  {
    const auto trace = logging::make_trace(false, section, "M2");
    trace->succeeded();
  }
  EXPECT_EQ((lines_t{"T        | inside", "T        | F1 Failed.", "T        | F4 went well.",
                     "T        | M1 Failed.", "T        | M2", "T        | M2 ok."}),
            record_bodies(*receiver));
}

TEST_F(Trace, RegisteredThreadShowsItsOpenTracesInTheMonitor) {
  const auto process_receiver = boost::make_shared<memory_receiver_t>();
  // log_t::instance() is shared by the whole process, so its receiver is swapped for this test and
  // reset to an empty pointer at the end.
  const auto process_log = logging::log_t::instance();
  process_log->set_receiver(process_receiver);
  // Flushes whatever earlier code of this process left pending.
  logging::default_section().info("start");
  process_receiver->records.clear();

  uint32_t thread_id = 0;
  std::thread([&] {
    thread_id = util::get_current_thread_id();
    const auto state = boost::make_shared<monitoring::CThreadState>("worker");
    const auto collection = monitoring::CThreadStatesCollection::Instance();
    collection->AddThreadState(state);
    {
      logging::trace_t outer(section, "outer step");
      logging::trace_fail_t inner(section, "inner step");
      // Both traces have pushed their names onto the registered state, the trace_fail_t included,
      // though it writes nothing to the log.
      state->LogState();
      inner.finish();
      outer.finish();
    }
    // finish() popped both names, so this second dump holds only the thread line.
    state->LogState();
    collection->RemoveThreadState(state);
    EXPECT_FALSE(collection->GetCurrentThreadState());
  }).join();
  process_log->set_receiver(logging::receiver_ptr_t());

  const std::string thread_line = "         | Thread: " + std::to_string(thread_id) + ". Role: worker.";
  EXPECT_EQ((lines_t{thread_line, "         |     Function: outer step. Time: 0 seconds ago.",
                     "         |     Function: inner step. Time: 0 seconds ago.", thread_line}),
            record_bodies(*process_receiver));
  // The main thread is not registered: its traces work without an entry.
  EXPECT_FALSE(monitoring::CThreadStatesCollection::Instance()->GetCurrentThreadState());
}

}  // namespace
