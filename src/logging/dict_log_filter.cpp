#include "logging/dict_log_filter.h"

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>

#include <exception>

#include "exc/rethrow.h"

namespace alglib {
namespace filter {

namespace {
const char kBuildFailed[] = "Failed to build new filter.";
}  // namespace

dict_log_filter_t::dict_log_filter_t() = default;

dict_log_filter_t::~dict_log_filter_t() = default;

std::string dict_log_filter_t::apply(const std::string& text) {
  boost::lock_guard<boost::mutex> guard(m_matcher_lock);
  return m_matcher ? m_matcher->apply(text) : text;
}

void dict_log_filter_t::add(const dictionary_t& words) {
  boost::shared_ptr<string_filter_tt<char>> matcher;
  uint64_t generation = 0;
  try {
    boost::lock_guard<boost::mutex> guard(m_dictionary_lock);
    for (const auto& word : words) m_dictionary.insert(word);
    matcher = boost::make_shared<string_filter_tt<char>>(m_dictionary);
    generation = ++m_generation;
  } catch (const std::exception& e) {
    exc::rethrow_with_message(kBuildFailed, e);
  }
  install(matcher, generation);
}

void dict_log_filter_t::remove(const std::vector<std::string>& words) {
  boost::shared_ptr<string_filter_tt<char>> matcher;
  uint64_t generation = 0;
  try {
    boost::lock_guard<boost::mutex> guard(m_dictionary_lock);
    for (const auto& word : words) m_dictionary.erase(word);
    matcher = boost::make_shared<string_filter_tt<char>>(m_dictionary);
    generation = ++m_generation;
  } catch (const std::exception& e) {
    exc::rethrow_with_message(kBuildFailed, e);
  }
  install(matcher, generation);
}

void dict_log_filter_t::install(const boost::shared_ptr<string_filter_tt<char>>& matcher,
                                uint64_t generation) {
  boost::shared_ptr<string_filter_tt<char>> old;
  {
    boost::lock_guard<boost::mutex> guard(m_matcher_lock);
    // Two changes on two threads compile in dictionary order but may arrive here in either order:
    // the later dictionary must stay installed.
    if (generation < m_installed_generation) return;
    m_installed_generation = generation;
    old = m_matcher;
    m_matcher = matcher;
  }
  // The old matcher is freed outside the lock, so lines waiting to be filtered are not held up.
}

}  // namespace filter
}  // namespace alglib
