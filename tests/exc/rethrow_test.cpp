/*
 * Tests for the exc rethrow helpers. Each case throws inside amend_failure, lets a helper add a
 * plain message line or a "--tr:" trace entry, and checks what leaves the handler. The exc types
 * thrown here keep their type, and the with-stack type is rethrown as the very same object. A
 * plain std exception comes out as exc::runtime_exc_t, with its what() text as the first entry.
 * The cases also check that errno survives, that a system_error's code is carried over, and how a
 * given exc_trace_t merges with the trace already on the exception.
 */
#include "exc/rethrow.h"

#include <gtest/gtest.h>

#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>

#include "exc/not_impl_exc.h"
#include "exc/runtime_exc.h"
#include "exc/runtime_exc_with_stack.h"

namespace {

// Runs `fail`, hands what it throws to `amend` inside the handler and returns nothing: the caller
// catches what `amend` throws.
void amend_failure(const std::function<void()>& fail,
                   const std::function<void(const std::exception&)>& amend) {
  // amend runs inside the handler, so the object it receives is the live exception; the address
  // check in the first test relies on this.
  try {
    fail();
  } catch (const std::exception& e) {
    amend(e);
  }
}

TEST(Rethrow, AmendsTheSameObjectInPlaceAndKeepsItsType) {
  // Holds the address of the caught object so the outer handler can show that the rethrown object
  // is the same one, not a copy.
  const void* thrown_address = nullptr;
  try {
    amend_failure([] { throw exc::CRuntimeExcWithStack("A"); },
                  [&](const std::exception& e) {
                    thrown_address = &e;
                    exc::rethrow_with_trace("M", e);
                  });
    FAIL() << "nothing thrown";
  } catch (const exc::CRuntimeExcWithStack& e) {
    EXPECT_EQ(thrown_address, static_cast<const void*>(&e));
    // Trace entries follow the original text as "\n--tr:" lines. "--tr:Stack:" must come from the
    // thrown type itself, since only "M" is added here.
    EXPECT_STREQ("A\n--tr:Stack:\n--tr:M", e.what());
  }
}

TEST(Rethrow, FormattedFormsAddMessageOrTraceEntries) {
  try {
    amend_failure([] { throw exc::CNotImplExc("Run"); },
                  [](const std::exception& e) {
                    // The message form fills %1 and %2 in order and appends a plain line. The
                    // first line is the CNotImplExc text built from "Run".
                    exc::rethrow_with_message_fmt2("Step %1 of %2 failed.", "1", "2", e);
                  });
  } catch (const exc::CNotImplExc& e) {
    EXPECT_STREQ("Method Run is not implemented.\nStep 1 of 2 failed.", e.what());
  }
  try {
    amend_failure([] { throw std::runtime_error("A"); },
                  [](const std::exception& e) {
                    // The seven-argument form fills %1 to %7 in order, giving "abcdefg", and the
                    // std::runtime_error becomes a runtime_exc_t.
                    exc::rethrow_with_trace_fmt7("%1%2%3%4%5%6%7", "a", "b", "c", "d", "e", "f", "g", e);
                  });
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("A\n--tr:abcdefg", e.what());
  }
}

TEST(Rethrow, ConvertsOtherExceptionsIntoRuntimeExceptions) {
  try {
    amend_failure([] { throw std::runtime_error("A"); },
                  [](const std::exception& e) { exc::rethrow_with_trace("M", e); });
    FAIL() << "nothing thrown";
  } catch (const exc::runtime_exc_t& e) {
    // The converted exception holds two entries: the original what() as a message entry and "M" as
    // a trace entry. A plain std exception gets code 0.
    ASSERT_EQ(2u, e.get_entries().size());
    EXPECT_EQ("A", e.get_entries()[0].text);
    EXPECT_FALSE(e.get_entries()[0].trace);
    EXPECT_EQ("M", e.get_entries()[1].text);
    EXPECT_TRUE(e.get_entries()[1].trace);
    EXPECT_EQ(0, e.get_code());
  }
}

TEST(Rethrow, SystemErrorGivesItsCodeAndKeepsErrno) {
  // A non-ASCII text cannot be read in the "C" locale: the conversion fails (setting errno on the
  // way) and the text passes unchanged.
  errno = EINTR;
  try {
    amend_failure(
        [] {
          throw boost::system::system_error(
              boost::system::error_code(ENOENT, boost::system::system_category()), "caf\xC3\xA9");
        },
        [](const std::exception& e) { exc::rethrow_with_message("Failed to open the file.", e); });
    FAIL() << "nothing thrown";
  } catch (const exc::runtime_exc_t& e) {
    // The EINTR set before the throw still holds after the rethrow. The code is taken from the
    // system_error instead.
    EXPECT_EQ(EINTR, errno);
    EXPECT_EQ(ENOENT, e.get_code());
    // The system_error's what() becomes the first line, and the plain message line follows it.
    EXPECT_STREQ("caf\xC3\xA9: No such file or directory\nFailed to open the file.", e.what());
  }
}

TEST(Rethrow, FormattedFormKeepsErrnoForAnAmendedException) {
  errno = ENOENT;
  try {
    amend_failure(
        [] { throw exc::runtime_exc_t("A"); },
        [](const std::exception& e) { exc::rethrow_with_trace_fmt1("While reading [%1].", "/tmp/x", e); });
  } catch (const exc::runtime_exc_t& e) {
    // Amending an existing runtime_exc_t through the formatted trace form leaves errno as it was
    // too.
    EXPECT_EQ(ENOENT, errno);
    EXPECT_STREQ("A\n--tr:While reading [/tmp/x].", e.what());
  }
}

TEST(Rethrow, MergesTheGivenTraceRecord) {
  // The record to merge sets property k to "new" and adds event 4.
  exc::exc_trace_t trace;
  trace.set_property("k", "new");
  trace.add_event(4);
  try {
    amend_failure(
        [] {
          exc::runtime_exc_t e(std::string("A"), 7);
          e.get_trace().set_property("k", "old");
          throw e;
        },
        [&](const std::exception& e) { exc::rethrow_with_message("M", e, trace); });
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_EQ(7, e.get_code());
    // The property "old" already on the exception wins over "new", and only the event is merged
    // in. The code 7 given to the constructor is kept.
    EXPECT_EQ("--tr:property:k:old--tr:event:4:\n", e.get_trace().to_text());
  }
  try {
    amend_failure([] { throw std::logic_error("A"); },
                  [&](const std::exception& e) { exc::rethrow_with_trace_fmt1("M %1", "x", e, trace); });
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("A\n--tr:M x", e.what());
    // A converted std::logic_error has no property k of its own, so the merged record's "new"
    // value is kept.
    EXPECT_EQ("--tr:property:k:new--tr:event:4:\n", e.get_trace().to_text());
  }
}

TEST(Rethrow, NestedCoreAddsTheExtraTraceAfterTheMessage) {
  try {
    amend_failure(
        [] { throw std::runtime_error("A"); },
        [](const std::exception& e) { exc::rethrow_nested(false, "M", e, exc::exc_trace_t(), "X"); });
  } catch (const exc::runtime_exc_t& e) {
    // With false as the first argument, "M" is added as a plain line and the extra "X" as a trace
    // entry after it.
    EXPECT_STREQ("A\nM\n--tr:X", e.what());
  }
}

}  // namespace
