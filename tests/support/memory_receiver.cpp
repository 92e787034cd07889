/*
 * Helpers that split the receiver's records into lines and strip each line's prefix up to the
 * first "> ".
 */
#include "support/memory_receiver.h"

#include <sstream>

namespace logging_test {

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each newline, and a final newline yields no empty last line.
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

std::string body(const std::string& line) {
  const std::string::size_type end_of_thread = line.find("> ");
  // A line without "> " comes back whole; otherwise only what follows the first "> " is kept, so
  // "a> b> c" gives "b> c".
  return end_of_thread == std::string::npos ? line : line.substr(end_of_thread + 2);
}

std::vector<std::string> bodies(const std::vector<std::string>& lines) {
  std::vector<std::string> result;
  for (const std::string& line : lines) {
    result.push_back(body(line));
  }
  return result;
}

std::vector<std::string> record_bodies(const memory_receiver_t& receiver) {
  std::vector<std::string> result;
  // Reads through snapshot, which copies the records under the receiver's lock.
  for (const std::string& record : receiver.snapshot()) {
    for (const std::string& line : split_lines(record)) {
      result.push_back(body(line));
    }
  }
  return result;
}

}  // namespace logging_test
