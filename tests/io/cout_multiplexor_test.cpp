/*
 * Tests for CCoutMultiplexor, which hands each message to every registered ICoutRedirector, framed
 * by its kind, and writes to the log when no redirector is registered. recording_redirector_t
 * stores each delivered string, or throws on demand, so the tests can compare exact frames.
 * gated_redirector_t holds a broadcast inside Write, so a concurrent removal can be seen waiting
 * for it. log_capture_t::lines_from picks out the captured log lines from the first one holding
 * the given text onward.
 */
#include "io/cout_multiplexor.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/process_clock.h"
#include "support/log_capture.h"

namespace {

using io::CCoutMultiplexor;
using lines_t = std::vector<std::string>;

class recording_redirector_t : public io::ICoutRedirector {
 public:
  void Write(const std::string& message) override {
    // With fail set, Write throws before recording anything, which drives the multiplexor's error
    // path.
    if (fail) {
      throw std::runtime_error("pipe closed");
    }
    messages.push_back(message);
  }
  std::vector<std::string> messages;
  bool fail = false;
};

TEST(CoutMultiplexor, FramesEachKindOfMessage) {
  CCoutMultiplexor registry;
  const auto target = boost::make_shared<recording_redirector_t>();
  registry.AddRedirector(target);

  registry.Write("t", 0);
  registry.Write("t", 1);
  registry.Write("t", 2);
  registry.WriteNamed("n", "t");
  registry.WriteError("t");

  // Levels 0 and 1 pass through unchanged and level 2 gains the asyncNtf prefix. A named write
  // nests its name frame inside that same prefix, and an error is wrapped in err markers on lines
  // of their own.
  EXPECT_EQ((lines_t{"t", "t", "--asyncNtf:t", "--asyncNtf:--named_wn:n:t", "--err:\nt\n:err--"}),
            target->messages);
  EXPECT_EQ("--asyncNtf:x", CCoutMultiplexor::FormatMessage("x", 2));
  EXPECT_EQ("x", CCoutMultiplexor::FormatMessage("x", 3));
}

TEST(CoutMultiplexor, AnErrorWithNobodyListeningGoesToTheLogButANotificationIsDropped) {
  logging_test::log_capture_t log;
  CCoutMultiplexor registry;
  registry.Write("note", 2);
  registry.WriteNamed("n", "note");
  registry.WriteError("t");

  // With no redirector, the error frame is logged line by line between a header and an end marker.
  EXPECT_EQ(
      (lines_t{"cli      | ERR |Redirectors are empty. Writing message to log:", "cli      | >>  |--err:",
               "cli      | >>  |t", "cli      | >>  |:err--", "cli      | >>  | ...end of message"}),
      log.lines_from("Redirectors are empty."));
  // The level 2 write and the named write leave nothing in the log when nobody listens.
  EXPECT_TRUE(log.lines_from("note").empty());
}

TEST(CoutMultiplexor, AFailingRedirectorIsReportedAndTheNextStillReceives) {
  logging_test::log_capture_t log;
  CCoutMultiplexor registry;
  const auto first = boost::make_shared<recording_redirector_t>();
  const auto second = boost::make_shared<recording_redirector_t>();
  first->fail = true;
  // Broadcasts run in ascending address order; make sure the failing one comes first.
  if (first.get() > second.get()) {
    first->fail = false;
    second->fail = true;
  }
  registry.AddRedirector(first);
  registry.AddRedirector(second);

  registry.WriteError("t");

  // Picks whichever redirector was left working after the swap above.
  const auto& good = first->fail ? second : first;
  EXPECT_EQ((lines_t{"--err:\nt\n:err--"}), good->messages);
  // The throwing redirector's text is logged as a warning with the framed message, and this is not
  // treated as having no listeners.
  EXPECT_EQ((lines_t{"cli      | WARN|Cannot write message:", "cli      | >>  |--err:", "cli      | >>  |t",
                     "cli      | >>  |:err--", "cli      | >>  |... over redirector. Error: [pipe closed]"}),
            log.lines_from("Cannot write message:"));
  EXPECT_TRUE(log.lines_from("Redirectors are empty.").empty());
}

TEST(CoutMultiplexor, RegistersOncePerRedirectorAndLogsAddRemoveAndClear) {
  logging_test::log_capture_t log;
  CCoutMultiplexor registry;
  const auto target = boost::make_shared<recording_redirector_t>();
  // Redirectors appear in the log as their pointer value printed in decimal, so the expected lines
  // are built from it.
  const std::string address = std::to_string(reinterpret_cast<uintptr_t>(target.get()));

  registry.Clear();
  registry.AddRedirector(target);
  registry.AddRedirector(target);
  registry.Write("once", 0);
  registry.RemoveRedirector(target);
  registry.Write("gone", 0);
  registry.RemoveRedirector(boost::make_shared<recording_redirector_t>());
  registry.AddRedirector(target);
  registry.Clear();
  registry.Clear();
  registry.Write("cleared", 0);

  // The duplicate AddRedirector does not double delivery. Neither the write after removal nor the
  // one after Clear arrives.
  EXPECT_EQ((lines_t{"once"}), target->messages);
  const lines_t lines = log.lines_from("Registering stdin/stdout redirector");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ("cli      | Registering stdin/stdout redirector: '" + address + "'.", lines[0]);
  EXPECT_EQ("cli      | Registering stdin/stdout redirector: '" + address + "'.", lines[1]);
  EXPECT_EQ("cli      | Removing stdin/stdout redirector: '" + address + "'.", lines[2]);
  // The two Clear calls after the last registration produce a single clearing line between them.
  EXPECT_EQ(1,
            std::count(lines.begin(), lines.end(), "cli      | Clearing collection of cout multiplexors."));
}

// A redirector whose write blocks until released, to hold a broadcast inside it.
class gated_redirector_t : public io::ICoutRedirector {
 public:
  // Counts entry first so the test can tell a broadcast is inside, then spins until released. The
  // counters are atomic because the test thread polls them.
  void Write(const std::string& message) override {
    ++entered;
    while (!release) {
      util::sleep_ms(1);
    }
    messages.push_back(message);
    ++finished;
  }
  std::atomic<int> entered{0};
  std::atomic<int> finished{0};
  std::atomic<bool> release{false};
  std::vector<std::string> messages;
};

TEST(CoutMultiplexor, NothingReachesARedirectorAfterItsRemovalReturned) {
  CCoutMultiplexor registry;
  const auto target = boost::make_shared<gated_redirector_t>();
  registry.AddRedirector(target);

  std::thread broadcaster([&] { registry.Write("in flight", 0); });
  // Waits until the broadcast is inside Write, so the removal starts while a delivery is in
  // progress.
  while (target->entered == 0) {
    util::sleep_ms(1);
  }
  std::atomic<bool> removed{false};
  std::thread remover([&] {
    registry.RemoveRedirector(target);
    removed = true;
  });
  // Gives an unblocked remover ample time to finish, so removed still being false shows that it
  // waits.
  util::sleep_ms(50);
  // The removal waits for the write in progress.
  EXPECT_FALSE(removed);
  target->release = true;
  remover.join();
  broadcaster.join();
  EXPECT_EQ(1, target->finished);

  // Neither a normal nor an error broadcast reaches the removed redirector, so only the in-flight
  // message is recorded.
  registry.Write("after", 0);
  registry.WriteError("after");
  EXPECT_EQ((std::vector<std::string>{"in flight"}), target->messages);
}

}  // namespace
