/*
 * Copies the file's stream buffer into a string; binary mode keeps CR bytes as they are.
 */
#include "support/read_file.h"

#include <fstream>
#include <sstream>

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
