/*
 * Tests the process-wide CThreadStatesCollection and its CThreadState records. Records are
 * registered under the id of the thread that built them, dumped to a file named by a base plus
 * ".trace" or logged in id order, and each holds a stack of pushed function names with their push
 * times. Tests that need distinct ids build records on parked threads; tests that check ages swap
 * in a fake tick source. Because the collection is a singleton, every test that adds a record
 * removes it again so later tests start from an empty registry.
 */
#include "monitoring/thread_states_collection.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/process_clock.h"
#include "fs/fs_operations.h"
#include "monitoring/thread_state.h"
#include "support/log_capture.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"

namespace {

using monitoring::CThreadState;
using monitoring::CThreadStatesCollection;
using state_ptr_t = boost::shared_ptr<CThreadState>;
using lines_t = std::vector<std::string>;

// A record built on a thread of its own (records take the constructing thread's id). The thread stays
// alive until `release` is set, so records made meanwhile get distinct ids.
struct parked_thread_t {
  explicit parked_thread_t(const std::string& role) {
    thread = std::thread([this, role] {
      // The record is built on the parked thread so it takes that thread's id; ready is set only
      // after state is assigned, so the constructor returns with state filled in.
      state = boost::make_shared<CThreadState>(std::string(role));
      ready = true;
      while (!release) {
        util::sleep_ms(1);
      }
    });
    // Waits in 1 ms steps until the worker has built the record.
    while (!ready) {
      util::sleep_ms(1);
    }
  }
  ~parked_thread_t() {
    // Releases the worker before joining; without it join would wait forever on the sleep loop.
    release = true;
    thread.join();
  }
  std::thread thread;
  state_ptr_t state;
  std::atomic<bool> ready{false};
  std::atomic<bool> release{false};
};

uint32_t g_fake_ticks = 0;
// Tick source handed to CThreadState; tests move time by assigning g_fake_ticks.
uint32_t fake_ticks() { return g_fake_ticks; }

class FakeClock : public ::testing::Test {
 protected:
  // Installs the fake source before each FakeClock test; TearDown clears it with nullptr.
  void SetUp() override { CThreadState::SetTickSource(&fake_ticks); }
  void TearDown() override { CThreadState::SetTickSource(nullptr); }
};

TEST(ThreadStatesCollection, DumpReplacesAnExistingTraceFileWithAllRecordsInIdOrder) {
  scoped_temp_dir_t dir;
  const auto registry = CThreadStatesCollection::Instance();
  parked_thread_t a("reader");
  parked_thread_t b("writer");
  a.state->PushFunction("Outer");
  a.state->PushFunction("Inner");
  registry->AddThreadState(a.state);
  registry->AddThreadState(b.state);
  // The old file is longer than the dump, so any bytes left after the new content would break the
  // exact comparison.
  std::ofstream(dir.file("states.trace")) << "previous content that is longer than the dump will be, by far, "
                                             "so any leftover would show";

  // The base gets ".trace" appended, as the file read back shows.
  registry->SetTraceFile(dir.file("states"));
  registry->DumpThreadStates();

  const auto block = [](const state_ptr_t& s, const std::string& functions) {
    return "Thread: " + std::to_string(s->GetThreadId()) + ". Role: " + s->GetRole() + "\r\n" + functions;
  };
  const std::string a_block = block(a.state,
                                    "    Function: Outer. Time: 0 seconds ago.\r\n"
                                    "    Function: Inner. Time: 0 seconds ago.\r\n");
  const std::string b_block = block(b.state, "");
  // Ids come from the threads, so the expected order is worked out at run time.
  const bool a_first = a.state->GetThreadId() < b.state->GetThreadId();
  EXPECT_EQ(a_first ? a_block + b_block : b_block + a_block, read_file(dir.file("states.trace")));

  // Removed so these records don't show up in later tests' dumps or logs.
  registry->RemoveThreadState(a.state);
  registry->RemoveThreadState(b.state);
}

TEST(ThreadStatesCollection, DumpNeverCreatesTheTraceFile) {
  scoped_temp_dir_t dir;
  const auto registry = CThreadStatesCollection::Instance();
  const auto state = boost::make_shared<CThreadState>("main");
  registry->AddThreadState(state);

  registry->SetTraceFile(dir.file("absent"));
  registry->DumpThreadStates();
  // The dump only writes into a trace file that already exists; with none, nothing is created.
  EXPECT_FALSE(util::fs_path_exists(dir.file("absent.trace")));

  // An empty base switches the dump off, also where a trace file was set up before.
  std::ofstream(dir.file("kept.trace")) << "keep";
  registry->SetTraceFile(dir.file("kept"));
  registry->SetTraceFile("");
  registry->DumpThreadStates();
  EXPECT_EQ("keep", read_file(dir.file("kept.trace")));
  registry->RemoveThreadState(state);
}

TEST(ThreadStatesCollection, OnlyRegisteredThreadsFindARecordAndASameIdRecordReplacesTheEarlier) {
  const auto registry = CThreadStatesCollection::Instance();
  bool found_on_plain_thread = true;
  // A thread that never registered finds no record.
  std::thread([&] { found_on_plain_thread = static_cast<bool>(registry->GetCurrentThreadState()); }).join();
  EXPECT_FALSE(found_on_plain_thread);

  // Both records are built on this thread and share its id, so adding second replaces first.
  const auto first = boost::make_shared<CThreadState>("first");
  const auto second = boost::make_shared<CThreadState>("second");
  registry->AddThreadState(first);
  registry->AddThreadState(second);
  EXPECT_EQ(second, registry->GetCurrentThreadState());
  // Removing by any record of that id empties the slot.
  registry->RemoveThreadState(first);
  EXPECT_FALSE(registry->GetCurrentThreadState());
}

TEST(ThreadStatesCollection, LogsEveryRecordInIdOrder) {
  logging_test::log_capture_t log;
  const auto registry = CThreadStatesCollection::Instance();
  parked_thread_t a("ra");
  parked_thread_t b("rb");
  a.state->PushFunction("Job");
  registry->AddThreadState(a.state);
  registry->AddThreadState(b.state);

  registry->LogThreadStates();

  const lines_t a_lines{"         | Thread: " + std::to_string(a.state->GetThreadId()) + ". Role: ra.",
                        "         |     Function: Job. Time: 0 seconds ago."};
  const lines_t b_lines{"         | Thread: " + std::to_string(b.state->GetThreadId()) + ". Role: rb."};
  // Same run-time ordering by thread id as the dump test, here applied to log lines.
  lines_t expected = a.state->GetThreadId() < b.state->GetThreadId() ? a_lines : b_lines;
  const lines_t& rest = a.state->GetThreadId() < b.state->GetThreadId() ? b_lines : a_lines;
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(expected, log.lines_from("| Thread: "));
  registry->RemoveThreadState(a.state);
  registry->RemoveThreadState(b.state);
}

TEST_F(FakeClock, AnEntryPushedJustBeforeTheTickWrapKeepsItsTrueAge) {
  logging_test::log_capture_t log;
  CThreadState state("wrap");
  // A thousand ticks make a second in these expectations: pushed at 2^32 - 1000 and read at 2000,
  // the unsigned difference wraps to 3000 ticks, 3 s.
  g_fake_ticks = 0xFFFFFFFFu - 999u;  // 1 s before the wrap
  state.PushFunction("Long call");
  g_fake_ticks = 2000u;  // 2 s after it

  // 3000 ticks exceed 2 s but not 3 s, because the age check is strict.
  EXPECT_TRUE(state.HasFunctionsOlderThan(2));
  EXPECT_FALSE(state.HasFunctionsOlderThan(3));
  state.LogState();
  EXPECT_EQ((lines_t{"         | Thread: " + std::to_string(state.GetThreadId()) + ". Role: wrap.",
                     "         |     Function: Long call. Time: 3 seconds ago."}),
            log.lines_from("Role: wrap."));
}

TEST_F(FakeClock, AgeComparisonIsStrict) {
  CThreadState state("ages");
  EXPECT_FALSE(state.HasFunctionsOlderThan(0));  // empty stack
  g_fake_ticks = 5000;
  state.PushFunction("F");
  // Zero ticks elapsed is not older than 0 s.
  EXPECT_FALSE(state.HasFunctionsOlderThan(0));
  g_fake_ticks = 5001;
  // One tick is.
  EXPECT_TRUE(state.HasFunctionsOlderThan(0));
  g_fake_ticks = 6000;
  // 1000 ticks equal 1 s exactly, so the entry is not older than 1 s.
  EXPECT_FALSE(state.HasFunctionsOlderThan(1));
  state.PopFunction();
  // Popping the only entry empties the stack again.
  EXPECT_FALSE(state.HasFunctionsOlderThan(0));
}

TEST(ThreadState, DumpWithoutAFileWritesNothing) {
  CThreadState state("none");
  // An empty posix file pointer is passed; DumpToFile must neither write nor throw.
  EXPECT_NO_THROW(state.DumpToFile(posix::posix_file_ptr_t()));
}

}  // namespace
