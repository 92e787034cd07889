// Outside text on its way into the log: the XML escaping of log values and the word filter that
// masks dictionary words in every line. Escaped text unescapes to itself; unescaping never grows a
// text; the filter leaves a line without dictionary words as it is and grows a line only by its
// substitutions.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "logging/dict_log_filter.h"
#include "text/packed_log_name.h"

namespace {

void Escaping(fuzz::Input& input) {
  const std::string text = input.TakeRest();
  fuzz::Check(util::xml_unescape(util::xml_escape(text, false)) == text,
              "escaped text does not unescape to itself", text);
  fuzz::Check(util::xml_unescape(text).size() <= text.size(), "unescaping grew the text", text);
  util::xml_escape(text, true);
}

void WordFilter(fuzz::Input& input) {
  alglib::filter::dict_log_filter_t filter;
  alglib::filter::dict_log_filter_t::dictionary_t words;
  size_t longestSubstitution = 0;
  for (uint8_t count = input.TakeByte() % 8; count > 0; --count) {
    const std::string word = input.TakeString(16);
    const std::string substitution = input.TakeString(16);
    if (substitution.size() > longestSubstitution) longestSubstitution = substitution.size();
    words.emplace(word, substitution);
  }
  const std::string line = input.TakeRest();
  fuzz::Check(filter.apply(line) == line, "a filter without words changed a line", line);
  filter.add(words);
  const std::string masked = filter.apply(line);
  bool holdsWord = false;
  for (const auto& word : words)
    holdsWord = holdsWord || (!word.first.empty() && line.find(word.first) != std::string::npos);
  if (!holdsWord) fuzz::Check(masked == line, "a line without dictionary words changed", line);
  fuzz::Check(masked.size() <= line.size() * (1 + longestSubstitution),
              "the filtered line grew beyond its matches", line);
  if (!words.empty()) filter.remove({words.begin()->first});
  filter.apply(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  if (input.TakeBool()) {
    Escaping(input);
  } else {
    WordFilter(input);
  }
  return 0;
}
