/*
 * Tests of completion_port_t: its empty state, how a failure is stored and rethrown with its class
 * kept and a trace line appended, how standard exceptions and plain messages become runtime
 * exceptions, and how subscribed listeners are told of state changes. Each test builds its own
 * port; recording_listener_t collects every state a listener hears, in order.
 */
#include "synch/completion_port.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"

namespace {

using synch::completion_port_t;

// Records each on_flag_changed argument so a test can compare the whole sequence of notifications.
struct recording_listener_t : synch::i_flag_listener {
  void on_flag_changed(bool state) override { calls.push_back(state); }
  std::vector<bool> calls;
};

TEST(CompletionPort, NewPortHoldsNothing) {
  completion_port_t port;
  EXPECT_FALSE(port.is_completed());
  EXPECT_FALSE(port.is_failed());
  EXPECT_EQ("", port.get_error_text());
  EXPECT_EQ("", port.get_first_message());
  EXPECT_FALSE(port.get_exception());
  EXPECT_NO_THROW(port.rethrow_if_failed());

  port.set_completed();
  EXPECT_TRUE(port.is_completed());
  EXPECT_FALSE(port.is_failed());
  EXPECT_NO_THROW(port.rethrow_if_failed());
}

TEST(CompletionPort, FailureWithMessageKeepsTheClassAndAddsTheMessageAsTrace) {
  // ENOENT gives the first message "No such file or directory"; the call name follows on its own
  // line and set_failed's "m" becomes a "--tr:" line.
  const posix::errno_exc_t original("open", ENOENT);
  const std::string original_text = original.what();
  completion_port_t port;
  port.set_failed("m", original);

  EXPECT_TRUE(port.is_completed());
  EXPECT_TRUE(port.is_failed());
  EXPECT_EQ("No such file or directory", port.get_first_message());
  EXPECT_EQ("No such file or directory\nopen\n--tr:m", port.get_error_text());
  // Adding the trace leaves the caller's exception text untouched.
  EXPECT_EQ(original_text, original.what());
  try {
    port.rethrow_if_failed();
    FAIL() << "nothing thrown";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(ENOENT, e.GetErrno());
    EXPECT_EQ(port.get_error_text(), e.what());
  }
  // Every rethrow throws a fresh copy: the stored failure is still there.
  EXPECT_THROW(port.rethrow_if_failed(), posix::errno_exc_t);
}

TEST(CompletionPort, StandardExceptionsAreStoredAsRuntimeExceptions) {
  completion_port_t port;
  port.set_failed(std::runtime_error("boom"));
  ASSERT_TRUE(port.get_exception());
  // typeid of the dereferenced pointer gives the dynamic type, so this checks the stored object is
  // exactly runtime_exc_t.
  EXPECT_EQ(typeid(exc::runtime_exc_t), typeid(*port.get_exception()));
  EXPECT_EQ("boom", port.get_error_text());

  completion_port_t by_message;
  by_message.set_failed(std::string("no result"));
  ASSERT_TRUE(by_message.get_exception());
  EXPECT_EQ(typeid(exc::runtime_exc_t), typeid(*by_message.get_exception()));
  EXPECT_EQ("no result", by_message.get_first_message());
}

TEST(CompletionPort, SubscribersHearTheCurrentStateAndEachChangeOnce) {
  completion_port_t port;
  auto early = boost::make_shared<recording_listener_t>();
  port.subscribe_completed(early);
  port.set_completed();
  port.set_completed();
  auto late = boost::make_shared<recording_listener_t>();
  port.subscribe_completed(late);

  // early hears false at subscription and true once despite two set_completed calls; late,
  // subscribed afterwards, hears only the current true.
  EXPECT_EQ((std::vector<bool>{false, true}), early->calls);
  EXPECT_EQ((std::vector<bool>{true}), late->calls);
}

TEST(CompletionPort, ASecondFailureReplacesTheFirstSilently) {
  completion_port_t port;
  auto failed = boost::make_shared<recording_listener_t>();
  auto completed = boost::make_shared<recording_listener_t>();
  port.subscribe_failed(failed);
  port.subscribe_completed(completed);
  port.set_failed(exc::runtime_exc_t("first"));
  port.set_failed(std::runtime_error("second"));
  port.set_completed();

  EXPECT_EQ("second", port.get_error_text());
  // Two failures and a set_completed still raise each flag once; the second failure only swaps the
  // stored exception.
  EXPECT_EQ((std::vector<bool>{false, true}), failed->calls);
  EXPECT_EQ((std::vector<bool>{false, true}), completed->calls);
}

}  // namespace
