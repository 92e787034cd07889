/*
 * Checks that InitLogWithFilter, called twice with the same path, installs one dictionary filter.
 * It also checks that "Initializing new log filter." is written once and that filtered words reach
 * the file masked. The check runs inside run_in_child, and a non-empty returned string names the
 * first thing that went wrong.
 */
#include "logfile/log_filter_startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "logfile/log_startup.h"
#include "logging/common_lib_section.h"
#include "logging/dict_log_filter.h"
#include "logging/process_log.h"
#include "support/memory_receiver.h"
#include "support/read_file.h"
#include "support/run_in_child.h"
#include "support/scoped_temp_dir.h"

namespace {

using logging_test::bodies;
using logging_test::split_lines;

// The process log is process-wide and keeps its filter: the check runs in a child of its own. The
// section prefix is cut to nine characters ("wdrcommon").
TEST(InitLogWithFilter, InstallsOneFilterOnceAndMasksTheFile) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("filtered.log");
  EXPECT_EQ(
      "", test_child::run_in_child([&]() -> std::string {
        logging::InitLogWithFilter(path, 1024 * 1024, 3);
        const auto log = logging::log_t::instance();
        const auto first = boost::dynamic_pointer_cast<alglib::filter::dict_log_filter_t>(log->get_filter());
        if (!first) return "no word filter installed";
        logging::InitLogWithFilter(path, 1024 * 1024, 3);
        if (log->get_filter() != first) return "the second start replaced the filter";

        // The dictionary maps "hunter2" to "[pw]", so the logged line must reach the file as
        // "password [pw]".
        first->add({{"hunter2", "[pw]"}});
        logging::common_lib_section().info("password hunter2");
        if (logging::common_lib_section().mask("pw") != "****") return "masking is off";
        log->set_receiver(logging::receiver_ptr_t());

        // The file is split into records with their stamp columns removed, leaving "section| text"
        // bodies to compare.
        const std::vector<std::string> lines = bodies(split_lines(read_file(path)));
        // The count must be exactly 1, so a second start that logged the line again would fail
        // here.
        const auto count = std::count(lines.begin(), lines.end(), "wdrcommon| Initializing new log filter.");
        if (count != 1) return "\"Initializing new log filter.\" written " + std::to_string(count) + " times";
        if (std::find(lines.begin(), lines.end(), "wdrcommon| password [pw]") == lines.end())
          return "the filtered line is missing";
        return "";
      }));
}

}  // namespace
