/*
 * Checks log sections, named writers over a shared log. Each fixture test gets a fresh log with an
 * in-memory receiver and compares record bodies. Covered are exception reports and the thread that
 * built the exception, exceptions without text, indentation under traces, errno kept across
 * formatting, masking, copies and the process's standard sections.
 */
#include "logging/log_section.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/process_clock.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "logging/trace.h"
#include "support/memory_receiver.h"

namespace {

using logging_test::memory_receiver_t;
using logging_test::record_bodies;
using lines_t = std::vector<std::string>;

class LogSection : public ::testing::Test {
 protected:
  // Members are built in declaration order, so receiver exists before log is built around it.
  // Declaring log first would hand it a receiver not yet constructed.
  LogSection() : log(boost::make_shared<logging::log_t>(receiver)), section("T", log) {}

  boost::shared_ptr<memory_receiver_t> receiver = boost::make_shared<memory_receiver_t>();
  boost::shared_ptr<logging::log_t> log;
  logging::log_section_t section;
};

// An exception whose what() gives no text at all.
struct no_text_exception_t : std::exception {
  // Sections report such an exception with a fixed message in its place.
  const char* what() const noexcept override { return nullptr; }
};

TEST_F(LogSection, ErrorWithExceptionNamesTheThreadThatBuiltTheException) {
  boost::shared_ptr<exc::runtime_exc_t> built;
  uint32_t builder_id = 0;
  std::thread([&] {
    built = boost::make_shared<exc::runtime_exc_t>("went wrong");
    builder_id = util::get_current_thread_id();
  }).join();
  // The ids must differ, or the thread line could not show it names the builder; a
  // std::runtime_error carries no thread, hence "[n/a]".
  ASSERT_NE(util::get_current_thread_id(), builder_id);

  section.error_with_exception("T", *built);
  section.error_with_exception("T", std::runtime_error("plain"));

  EXPECT_EQ((lines_t{"T        | ERR |T", "T        | >>  |went wrong",
                     "T        | >>  |An exception was thrown from thread [" +
                         util::thread_id_to_string(builder_id) + "].",
                     "T        | ERR |T", "T        | >>  |plain",
                     "T        | >>  |An exception was thrown from thread [n/a]."}),
            record_bodies(*receiver));
}

TEST_F(LogSection, ExceptionTextsWithEmptyOrMissingMessages) {
  section.error_exception(no_text_exception_t());
  section.warning_exception(no_text_exception_t());
  section.warning_exception(std::runtime_error(""));
  section.warning_with_exception("W", std::runtime_error("why"));
  section.warning_with_exception("W", no_text_exception_t());
  section.error_with_exception("E", no_text_exception_t());
  section.error_exception(std::runtime_error("e"));

  // Only error reports add the thread line. A warning for an exception without text still comes
  // out tagged "ERR |" with the fixed message and no thread line. An empty message gives an empty
  // "WARN|" line, and a titled warning for a textless exception gives just its title.
  EXPECT_EQ((lines_t{"T        | ERR |Exception message is not available.",
                     "T        | >>  |An exception was thrown from thread [n/a].",
                     "T        | ERR |Exception message is not available.", "T        | WARN|",
                     "T        | WARN|W", "T        | >>  |why", "T        | WARN|W", "T        | ERR |E",
                     "T        | >>  |An exception was thrown from thread [n/a].", "T        | ERR |e",
                     "T        | >>  |An exception was thrown from thread [n/a]."}),
            record_bodies(*receiver));
}

TEST_F(LogSection, MessagesFollowTheTraceDepthWarningsAndErrorsNever) {
  logging::trace_t outer(true, section, "outer");
  logging::trace_t inner(true, section, "inner");
  // Two traces make depth 2: info and message indent four blanks, info_at(1) two, info_top none,
  // and warnings and errors ignore depth.
  section.info("i");
  section.message("m");
  section.info_at(1, "at one");
  section.info_top("top");
  section.warning("w");
  section.error("e");
  EXPECT_EQ(2, section.depth(nullptr));
  inner.finish();
  outer.finish();

  EXPECT_EQ((lines_t{"T        |     i", "T        |     m", "T        |   at one", "T        | top",
                     "T        | WARN|w", "T        | ERR |e"}),
            record_bodies(*receiver));
}

TEST_F(LogSection, FormattingOperationsKeepErrno) {
  // errno must come back as 42 after formatting. Placeholders are positional: "%3%2%1" with "1",
  // "2", "3" gives "321".
  errno = 42;
  section.info_fmt2("a %1 b %2", "x", "y");
  section.error_with_exception_fmt1("failed [%1]", "p", std::runtime_error("why"));
  section.warning_with_exception_fmt3("%3%2%1", "1", "2", "3", std::runtime_error("w"));
  EXPECT_EQ(42, errno);
  EXPECT_EQ((lines_t{"T        | a x b y", "T        | ERR |failed [p]", "T        | >>  |why",
                     "T        | >>  |An exception was thrown from thread [n/a].", "T        | WARN|321",
                     "T        | >>  |w"}),
            record_bodies(*receiver));
}

TEST_F(LogSection, MaskHidesValuesOnlyWhileTheLogMasks) {
  EXPECT_FALSE(section.is_masking());
  EXPECT_EQ("pw", section.mask("pw"));
  log->set_masking(true);
  // While the log masks, every value becomes "****" whatever its length.
  EXPECT_EQ("****", section.mask("pw"));
  EXPECT_EQ("****", section.mask("a much longer secret"));
}

TEST_F(LogSection, CopySharesTheLog) {
  logging::log_section_t copy(section);
  EXPECT_FALSE(copy.is_disabled());
  EXPECT_EQ(log, copy.get_log());
  copy.info("from the copy");
  EXPECT_EQ((lines_t{"T        | from the copy"}), record_bodies(*receiver));
}

TEST(StandardSections, DbgNeverReachesTheProcessLogAndDtKeepsItsBlank) {
  const auto receiver = boost::make_shared<memory_receiver_t>();
  const auto process_log = logging::log_t::instance();
  process_log->set_receiver(receiver);
  // Flushes whatever earlier code of this process left pending.
  logging::default_section().info("start");
  receiver->records.clear();

  logging::dbg_section().info("hidden");
  logging::dbg_section().error("hidden too");
  logging::dt_section().info("x");
  logging::default_section().info("y");
  logging::log_section_t("wdrcommonlib").info("z");
  // dbg records go to a log of their own, which is why neither appears below.
  EXPECT_NE(process_log, logging::dbg_section().get_log());

  // Detaches the receiver from the process-wide log so no later record in the process lands in it.
  process_log->set_receiver(logging::receiver_ptr_t());
  EXPECT_EQ((lines_t{"dt       | x", "         | y", "wdrcommon| z"}), record_bodies(*receiver));
}

}  // namespace
