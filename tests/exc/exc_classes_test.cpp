/*
 * Checks the concrete exception classes. It covers their fixed texts, the dynamic type that clone
 * and throw_copy each produce, which fields survive those copies, and the clock form of timeout
 * durations. Formatting constructors must leave errno as it was, and the internal error must log
 * itself exactly once, at construction. ErrnoClobber supplies an argument whose text conversion
 * changes errno, and thrown_type reports what throw_copy actually throws.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <typeinfo>

#include "base/process_clock.h"
#include "exc/file_locked_exc.h"
#include "exc/not_impl_exc.h"
#include "exc/oskel_internal_error.h"
#include "exc/runtime_exc.h"
#include "exc/runtime_exc_with_stack.h"
#include "exc/time_is_out_exc.h"
#include "support/log_capture.h"

namespace test_args {
// An argument whose conversion to text disturbs errno, as C library conversions may.
struct ErrnoClobber {};
std::string format_argument(const ErrnoClobber&) {
  errno = EILSEQ;
  return "clobbered";
}
}  // namespace test_args

namespace {

// Catching as std::exception and applying typeid to the reference gives the dynamic type.
// typeid(void) comes back only if throw_copy returns without throwing.
const std::type_info& thrown_type(const exc::exc_base_t& e) {
  try {
    e.throw_copy();
  } catch (const std::exception& copy) {
    return typeid(copy);
  }
  return typeid(void);
}

TEST(ExcClasses, MessagesOfTheFixedTexts) {
  EXPECT_STREQ("Method IServiceManager::ListServices is not implemented.",
               exc::CNotImplExc("IServiceManager", "ListServices").what());
  // With a single argument the text goes in verbatim, and "%1" is not treated as a placeholder.
  EXPECT_STREQ("Method Get%1 is not implemented.", exc::CNotImplExc("Get%1").what());
  EXPECT_STREQ("Method is not implemented.", exc::CNotImplExc().what());
  EXPECT_STREQ("File [/var/log/a.log] is locked.", exc::file_locked_exc_t("/var/log/a.log").what());
  // Constructing a CRuntimeExcWithStack appends the stack entry after the formatted message.
  EXPECT_STREQ("A\n--tr:Stack:", exc::CRuntimeExcWithStack("A").what());
  EXPECT_STREQ(
      "Unable to cast value from [a] to [b]. Value: [7]\n--tr:Stack:",
      exc::CRuntimeExcWithStack("Unable to cast value from [%1] to [%2]. Value: [%3]", "a", "b", 7).what());
  // The internal error adds its tag as a trace entry, then the stack entry.
  EXPECT_STREQ("M\n--tr:[OskelInternalError]\n--tr:Stack:", exc::COskelInternalError("M").what());
}

TEST(ExcClasses, CopiesHaveTheTypeEachClassDecides) {
  struct Case {
    std::function<boost::shared_ptr<exc::exc_base_t>()> make;
    const std::type_info& cloned;
    const std::type_info& thrown;
  };
  using ptr = boost::shared_ptr<exc::exc_base_t>;
  // CNotImplExc clones and throws as plain exc_base_t, so its own type is lost. file_locked_exc_t
  // keeps its type on clone but throws as exc_base_t.
  const Case cases[] = {
      {[] { return ptr(new exc::exc_base_t("x")); }, typeid(exc::exc_base_t), typeid(exc::exc_base_t)},
      {[] { return ptr(new exc::runtime_exc_t("x")); }, typeid(exc::runtime_exc_t),
       typeid(exc::runtime_exc_t)},
      {[] { return ptr(new exc::CNotImplExc("x")); }, typeid(exc::exc_base_t), typeid(exc::exc_base_t)},
      {[] { return ptr(new exc::CRuntimeExcWithStack("x")); }, typeid(exc::CRuntimeExcWithStack),
       typeid(exc::CRuntimeExcWithStack)},
      {[] { return ptr(new exc::file_locked_exc_t("x")); }, typeid(exc::file_locked_exc_t),
       typeid(exc::exc_base_t)},
      {[] { return ptr(new exc::CTimeIsOutExc("x")); }, typeid(exc::CTimeIsOutExc),
       typeid(exc::CTimeIsOutExc)},
      {[] { return ptr(new exc::COskelInternalError("x")); }, typeid(exc::COskelInternalError),
       typeid(exc::COskelInternalError)},
  };
  for (const auto& c : cases) {
    const auto original = c.make();
    const auto copy = original->clone();
    EXPECT_EQ(c.cloned, typeid(*copy)) << typeid(*original).name();
    EXPECT_EQ(c.thrown, thrown_type(*original)) << typeid(*original).name();
    // No constructor side effect (stack capture) is repeated by a copy.
    EXPECT_STREQ(original->what(), copy->what());
  }
}

TEST(ExcClasses, FieldsSurviveTheCopiesThatKeepTheType) {
  const exc::file_locked_exc_t locked("/var/log/oskel/oskelinstaller.log");
  const auto cloned = locked.clone();
  EXPECT_EQ("/var/log/oskel/oskelinstaller.log", dynamic_cast<exc::file_locked_exc_t&>(*cloned).get_path());

  // A std::string message with an int selects the message-and-code constructor.
  const exc::runtime_exc_t coded(std::string("failed"), -3);
  EXPECT_EQ(-3, dynamic_cast<exc::runtime_exc_t&>(*coded.clone()).get_code());
  try {
    coded.throw_copy();
  } catch (const exc::runtime_exc_t& copy) {
    EXPECT_EQ(-3, copy.get_code());
    EXPECT_STREQ("failed", copy.what());
  }
}

TEST(ExcClasses, TimeoutWritesTheDurationInClockForm) {
  EXPECT_STREQ("Timeout is exceeded. Duration: 00:00:01.500",
               exc::CTimeIsOutExc(std::chrono::milliseconds(1500)).what());
  // The form is hours:minutes:seconds.milliseconds, with whole days written first as "Nd". For
  // example, 90061001000000 ns is 90061.001 s: one day (86400 s) plus 3661.001 s, which is
  // 01:01:01.001.
  EXPECT_STREQ("Timeout is exceeded. Duration: 1d 01:01:01.001",
               exc::CTimeIsOutExc(std::chrono::nanoseconds(90061001000000)).what());
  // A negative duration gets a leading minus sign on the same form.
  EXPECT_STREQ("Timeout is exceeded. Duration: -00:00:01.500",
               exc::CTimeIsOutExc(std::chrono::milliseconds(-1500)).what());
}

TEST(ExcClasses, FormattingConstructorsLeaveErrnoAlone) {
  // Each check sets errno beforehand, so a changed value after construction means the constructor
  // leaked the argument's errno.
  errno = ENOENT;
  const exc::runtime_exc_t e("Read %1", test_args::ErrnoClobber{});
  EXPECT_EQ(ENOENT, errno);
  EXPECT_STREQ("Read clobbered", e.what());

  errno = ENOENT;
  const exc::CRuntimeExcWithStack with_stack("Read %1", test_args::ErrnoClobber{});
  EXPECT_EQ(ENOENT, errno);

  errno = ENOENT;
  // The timeout class formats its duration internally, and this path must also leave errno
  // unchanged.
  const exc::CTimeIsOutExc timeout(std::chrono::milliseconds(5));
  EXPECT_EQ(ENOENT, errno);
}

TEST(ExcClasses, RuntimeExceptionConstructors) {
  EXPECT_EQ(0, exc::runtime_exc_t("A").get_code());
  // A C string format with an int argument is a formatting constructor, not message and code.
  const exc::runtime_exc_t formatted("Code %1", 5);
  EXPECT_STREQ("Code 5", formatted.what());
  // The int filled the placeholder, so the code stays at its default of 0.
  EXPECT_EQ(0, formatted.get_code());
  const exc::runtime_exc_t coded(std::string("A"), 5);
  EXPECT_EQ(5, coded.get_code());
  EXPECT_STREQ("A", coded.what());
  // Placeholders accept a mix of std::string and C string arguments.
  EXPECT_STREQ("Failed [a] [b] [c]",
               exc::runtime_exc_t("Failed [%1] [%2] [%3]", std::string("a"), "b", std::string("c")).what());
}

TEST(ExcClasses, InternalErrorLogsItselfOnceWithTheBuildingThread) {
  // The capture starts before construction so that the record written by the constructor is seen.
  logging_test::log_capture_t log;
  errno = ENOENT;
  const exc::COskelInternalError e("Broken invariant.");
  EXPECT_EQ(ENOENT, errno);
  const auto records = log.records_with("Broken invariant.");
  ASSERT_EQ(1u, records.size());
  const std::string& record = records[0];
  // The record holds the level and message, the tag and the stack entries, each on its own line,
  // plus a note naming the constructing thread.
  EXPECT_NE(std::string::npos, record.find("ERR |Broken invariant.\n")) << record;
  EXPECT_NE(std::string::npos, record.find("--tr:[OskelInternalError]\n")) << record;
  EXPECT_NE(std::string::npos, record.find("--tr:Stack:\n")) << record;
  EXPECT_NE(std::string::npos, record.find("An exception was thrown from thread [" +
                                           util::thread_id_to_string(util::get_current_thread_id()) + "]."))
      << record;

  const auto copy = e.clone();
  try {
    e.throw_copy();
  } catch (const exc::COskelInternalError&) {
  }
  // Neither clone nor throw_copy logs again; the count stays at one.
  EXPECT_EQ(1u, log.records_with("Broken invariant.").size());
}

}  // namespace
