#include "configparserlib/key_value_parser.h"

#include <exception>
#include <vector>

#include "configparserlib/configparser_section.h"
#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"
#include "logging/trace.h"
#include "text/string_helpers.h"

namespace configparserlib {

namespace {

const char kKeyBlanks[] = " \t";
const char kValueWhiteSpace[] = " \t\r\n";
const char kQuotes[] = "'\"";

std::vector<std::string> SplitAtLineFeeds(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start <= text.size()) {
    const std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A "#" inside a single-quoted part of the value does not start a comment; double quotes give no
// such protection.
std::string::size_type CommentStart(const std::string& rest) {
  const std::string::size_type open = rest.find('\'');
  if (open != std::string::npos) {
    const std::string::size_type close = rest.find('\'', open + 1);
    if (close != std::string::npos) return rest.find('#', close + 1);
  }
  return rest.find('#');
}

void ParseLines(const std::string& text, bool verbose, std::unordered_map<std::string, std::string>& values) {
  logging::log_section_t& section = configparser_section();
  for (const std::string& line : SplitAtLineFeeds(text)) {
    const std::string::size_type equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string::size_type hash = line.find('#');
    if (hash != std::string::npos && hash < equals) continue;

    const std::string key = util::trim(line.substr(0, equals), kKeyBlanks);
    std::string rest = line.substr(equals + 1);
    const std::string::size_type comment = CommentStart(rest);
    if (comment != std::string::npos) rest.erase(comment);
    const std::string value = util::trim(util::trim(rest, kValueWhiteSpace), kQuotes);

    if (verbose) {
      section.info(exc::format_keeping_errno("Parameter [%1] with value [%2] has been read.", key, value));
    }
    auto found = values.find(key);
    if (found != values.end()) {
      section.warning(exc::format_keeping_errno(
          "Parameter [%1] is encountered multiple times.Value [%2] is replaced with value [%3].", key,
          found->second, value));
      found->second = value;
    } else {
      values.emplace(key, value);
    }
  }
}

}  // namespace

std::unordered_map<std::string, std::string> ParseKeyValueText(const std::string& text, bool verbose) {
  try {
    logging::trace_t trace(configparser_section(), "Configuration content is parsed.");
    std::unordered_map<std::string, std::string> values;
    try {
      ParseLines(text, verbose, values);
    } catch (const std::exception& e) {
      exc::rethrow_with_trace("Failed to parse configuration file.", e);
    }
    trace.succeeded();
    return values;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to read configuration from buffer.", e);
  }
}

}  // namespace configparserlib
