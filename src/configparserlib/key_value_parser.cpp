#include "configparserlib/key_value_parser.h"

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <vector>

#include "configparserlib/configparser_section.h"
#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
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

void ParseLinesInto(const std::string& text, bool verbose,
                    std::unordered_map<std::string, std::string>& values) {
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
      section.info(exc::format_keeping_errno("Parameter [%1] with value [%2] has been read.", key,
                                             LoggableValue(key, value)));
    }
    auto found = values.find(key);
    if (found != values.end()) {
      section.warning(exc::format_keeping_errno(
          "Parameter [%1] is encountered multiple times.Value [%2] is replaced with value [%3].", key,
          LoggableValue(key, found->second), LoggableValue(key, value)));
      found->second = value;
    } else {
      values.emplace(key, value);
    }
  }
}

std::unordered_map<std::string, std::string> ParseLines(const std::string& text, bool verbose) {
  try {
    std::unordered_map<std::string, std::string> values;
    ParseLinesInto(text, verbose, values);
    return values;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to parse configuration file.", e);
  }
}

std::string ReadWholeFile(const std::string& path) {
  namespace bfs = boost::filesystem;
  if (!bfs::exists(bfs::status(path))) {
    throw exc::runtime_exc_t("Configuration file \"%1\" does not exist.", path);
  }
  bfs::ifstream in;
  in.exceptions(std::ios_base::failbit | std::ios_base::badbit);
  in.open(path, std::ios_base::in | std::ios_base::binary);
  const std::uintmax_t size = bfs::file_size(path);
  if (size > static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max())) {
    throw std::length_error("File size exceeds max read size");
  }
  std::string content(static_cast<std::string::size_type>(size), '\0');
  if (size > 0) in.read(&content[0], static_cast<std::streamsize>(size));
  return content;
}

}  // namespace

std::unordered_map<std::string, std::string> ParseKeyValueText(const std::string& text, bool verbose) {
  try {
    logging::trace_t trace(configparser_section(), "Configuration content is parsed.");
    std::unordered_map<std::string, std::string> values = ParseLines(text, verbose);
    trace.succeeded();
    return values;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to read configuration from buffer.", e);
  }
}

std::unordered_map<std::string, std::string> ParseKeyValueFile(const std::string& path, bool verbose) {
  try {
    logging::trace_t trace(configparser_section(),
                           exc::format_keeping_errno("Configuration file [%1] is parsed.", path));
    std::unordered_map<std::string, std::string> values = ParseLines(ReadWholeFile(path), verbose);
    trace.finish();
    return values;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to read configuration from file: %1.", path, e);
  }
}

std::unordered_map<std::string, std::string> ParseKeyValueTextNoThrow(const std::string& text, bool verbose) {
  try {
    return ParseKeyValueText(text, verbose);
  } catch (const std::exception& e) {
    configparser_section().warning_with_exception("Failed to read configuration from buffer.", e);
  }
  return {};
}

std::unordered_map<std::string, std::string> ParseKeyValueFileNoThrow(const std::string& path, bool verbose) {
  try {
    return ParseKeyValueFile(path, verbose);
  } catch (const std::exception&) {
    configparser_section().warning(
        exc::format_keeping_errno("Failed to read configuration from file \"%1\".", path));
  }
  return {};
}

std::string LoggableValue(const std::string& key, const std::string& value) {
  if (util::ifind(key, "passw") != std::string::npos) return "***";
  // The user information of a URL ("scheme://user:password@host") ends at its last "@", and users type
  // "/", "?", "#" and blanks into passwords unencoded, so no character before that "@" can be taken
  // for the end of the authority: everything from the first "://" to the last "@" is hidden, more
  // than the user information when the value holds more than one URL or an "@" in a path.
  const std::string::size_type scheme_end = value.find("://");
  if (scheme_end == std::string::npos) return value;
  const std::string::size_type start = scheme_end + 3;
  const std::string::size_type at = value.rfind('@');
  if (at == std::string::npos || at <= start) return value;
  std::string shown = value;
  shown.replace(start, at - start, "***");
  return shown;
}

}  // namespace configparserlib
