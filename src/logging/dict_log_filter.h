#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "logging/log_filter.h"
#include "logging/string_filter.h"

namespace alglib {
namespace filter {

// The process log's word filter: a dictionary of words and the texts that replace them in every log
// line. Each change compiles a new matcher and swaps it in whole, so a line is filtered entirely by
// the matcher in place when its filtering began. The two locks are never held together; the log
// calls apply under its own lock, which therefore comes first.
class dict_log_filter_t : public logging::log_filter_t {
 public:
  using dictionary_t = std::map<std::string, std::string>;

  dict_log_filter_t();
  ~dict_log_filter_t() override;
  dict_log_filter_t(const dict_log_filter_t&) = delete;
  dict_log_filter_t& operator=(const dict_log_filter_t&) = delete;

  // The text unchanged until the dictionary was first changed.
  std::string apply(const std::string& text) override;
  // A word already in the dictionary keeps its substitution. An empty word is accepted but matches
  // nothing. A failure is rethrown with "Failed to build new filter."; the dictionary keeps what was
  // changed before it, the matcher in use stays.
  virtual void add(const dictionary_t& words);
  // Absent words are passed over; a new matcher is compiled all the same.
  virtual void remove(const std::vector<std::string>& words);

 private:
  // Installs the matcher unless one compiled from a later dictionary is already in place.
  void install(const boost::shared_ptr<string_filter_tt<char>>& matcher, uint64_t generation);

  boost::mutex m_matcher_lock;
  boost::shared_ptr<string_filter_tt<char>> m_matcher;
  uint64_t m_installed_generation = 0;
  boost::mutex m_dictionary_lock;
  dictionary_t m_dictionary;
  // Counts the compiled dictionaries, so that matchers are installed in the order they were compiled.
  uint64_t m_generation = 0;
};

}  // namespace filter
}  // namespace alglib
