/*
 * Checks a word-substitution filter for log lines. A table of cases runs each dictionary on a
 * fresh filter and pins down how matches are chosen: the longest word at each start wins, and a
 * word lying wholly inside a replaced span is dropped. Letters of a word that runs past a replaced
 * span become '*'. Later tests add and remove words, filter through a private log, and change the
 * dictionary on other threads while lines are being filtered.
 */
#include "logging/dict_log_filter.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "logging/line_format.h"
#include "logging/log_section.h"
#include "logging/process_log.h"
#include "support/memory_receiver.h"

namespace {

using alglib::filter::dict_log_filter_t;
using dictionary_t = dict_log_filter_t::dictionary_t;

TEST(DictLogFilter, ReplacesTheLongestWordAtEachStartAndMasksOverlaps) {
  struct Case {
    const char* name;
    dictionary_t words;
    std::string line;
    std::string filtered;
  };
  // Worked rows: in "abcde", "abc" at 0 becomes "X"; "bcd" starts inside it and runs one letter
  // past, so "d" turns into "*", giving "X*e". In "ushers", "she" becomes "S", "he" lies inside
  // it, and "hers" adds "rs" as "**".
  const Case cases[] = {
      {"overlap extends with fill", {{"abc", "X"}, {"bcd", "Y"}}, "abcde", "X*e"},
      {"inner word passed over", {{"abcd", "X"}, {"bc", "Y"}}, "abcd", "X"},
      {"longest at one start", {{"ab", "1"}, {"abcd", "2"}}, "abcdab", "21"},
      {"empty substitution removes", {{"secret", ""}}, "a secret b", "a  b"},
      {"case-sensitive", {{"Secret", "***"}}, "secret", "secret"},
      {"inside longer words", {{"pass", "#"}}, "password bypass", "#word by#"},
      {"suffix found through the fail links", {{"abcx", "1"}, {"bcd", "2"}}, "abcd", "a2"},
      {"output chain", {{"she", "S"}, {"he", "H"}, {"hers", "R"}}, "ushers", "uS**"},
      {"longer substitution", {{"a", "<long>"}}, "banana", "b<long>n<long>n<long>"},
      {"empty word matches nothing", {{"", "!"}, {"b", "B"}}, "abc", "aBc"},
      {"no match", {{"zzz", "Z"}}, "abc", "abc"},
      {"empty line", {{"a", "b"}}, "", ""},
  };
  for (const Case& c : cases) {
    // A new filter per row, so no row sees words added by an earlier one.
    dict_log_filter_t filter;
    filter.add(c.words);
    EXPECT_EQ(c.filtered, filter.apply(c.line)) << c.name;
  }
}

TEST(DictLogFilter, DictionaryChanges) {
  dict_log_filter_t filter;
  EXPECT_EQ("secret", filter.apply("secret")) << "never changed";

  filter.add({{"secret", "[1]"}});
  // Adding "secret" again keeps its first substitution "[1]"; only "key" is new and taken.
  filter.add({{"secret", "[2]"}, {"key", "[k]"}});
  EXPECT_EQ("[1] [k]", filter.apply("secret key")) << "a present word keeps its substitution";

  filter.remove({"absent"});
  EXPECT_EQ("[1] [k]", filter.apply("secret key"));
  filter.remove({"secret"});
  EXPECT_EQ("secret [k]", filter.apply("secret key"));
  filter.remove({"key"});
  EXPECT_EQ("secret key", filter.apply("secret key")) << "emptied dictionary";

  filter.add({{"secret", "[3]"}});
  EXPECT_EQ("[3]", filter.apply("secret")) << "a removed word can come back with a new substitution";
}

TEST(DictLogFilter, APrivateLogFiltersOnlyTheTextOfEachLine) {
  const auto log = boost::make_shared<logging::log_t>();
  const auto receiver = boost::make_shared<logging_test::memory_receiver_t>();
  log->set_receiver(receiver);
  const auto filter = boost::make_shared<dict_log_filter_t>();
  filter->add({{"sect", "S"}, {"word", "W"}});
  log->set_filter(filter);

  // The section name "sect" is a dictionary word, yet the prefix column stays unfiltered. Each
  // line of the two-line message is filtered on its own, and the "ERR |" tag is left alone.
  logging::log_section_t section("sect", log);
  section.info("sect word\nword sect");
  section.error("a word");
  EXPECT_EQ((std::vector<std::string>{"sect     | S W", "sect     | W S", "sect     | ERR |a W"}),
            logging_test::record_bodies(*receiver));
}

// Whatever the thread that changes the dictionary does, every line is filtered by one whole matcher:
// the old filtering or the new one, never a mix of the two.
TEST(DictLogFilter, LinesAreFilteredByTheOldOrTheNewMatcherNeverAMix) {
  dict_log_filter_t filter;
  filter.add({{"alpha", "A"}});
  std::atomic<bool> done(false);
  std::thread changer([&] {
    for (int i = 0; i < 2000; ++i) {
      filter.add({{"omega", "O"}});
      filter.remove({"omega"});
    }
    done = true;
  });
  const std::string line = "alpha omega alpha omega";
  int lines = 0;
  // Reads until the changer is done and at least 100 lines have been filtered, so the check still
  // runs if the changer finishes first.
  while (!done || lines < 100) {
    const std::string filtered = filter.apply(line);
    ASSERT_TRUE(filtered == "A omega A omega" || filtered == "A O A O") << filtered;
    ++lines;
  }
  changer.join();
  EXPECT_EQ("A omega A omega", filter.apply(line));
}

// Two changes compile in dictionary order but may take the matcher lock in either order: the matcher
// of the later dictionary is the one that stays. A long line being filtered holds the matcher lock
// while both changes queue up behind it.
TEST(DictLogFilter, ConcurrentChangesLeaveTheLatestDictionaryInstalled) {
  // A 20 MiB line keeps the reader's apply busy long enough for both adds to queue behind it. The
  // sleeps start reader, first and second in that order.
  const std::string long_line(20 * 1024 * 1024, 'x');
  for (int round = 0; round < 8; ++round) {
    dict_log_filter_t filter;
    filter.add({{"y", "-"}});
    std::thread reader([&] { filter.apply(long_line); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::thread first([&] { filter.add({{"a", "-"}}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::thread second([&] { filter.add({{"b", "-"}}); });
    reader.join();
    first.join();
    second.join();
    // "---" needs "a", "b" and "y" all replaced. The second add's dictionary holds all three,
    // while the first's matcher would leave "b" as it is.
    ASSERT_EQ("---", filter.apply("aby")) << round;
  }
}

}  // namespace
