#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text/system_root.h"

// One row of data/conf_file_keys.tsv: a key of the agent configuration file as documented, written
// down apart from the code so that a slip in either shows.
struct SKeyRow {
  std::string section;
  std::string key;
  std::string kind;
  std::string defaultText;
  std::string bounds;
  bool documented;
  std::string description;
  char separator;
  bool prefixed;

  // The default as the code registers it: fixed system paths lie under the build's system root.
  std::string RegisteredDefault() const { return prefixed ? util::system_path(defaultText) : defaultText; }
};

inline std::vector<SKeyRow> ReadKeyTable() {
  std::ifstream in(std::string(OSKEL_TEST_DATA_DIR) + "/conf_file_keys.tsv");
  std::vector<SKeyRow> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
    // An empty last cell is not returned by getline.
    if (!line.empty() && line.back() == '\t') cells.push_back("");
    EXPECT_EQ(9u, cells.size()) << line;
    if (cells.size() != 9) continue;
    rows.push_back(SKeyRow{cells[0], cells[1], cells[2], cells[3], cells[4], cells[5] == "yes", cells[6],
                           cells[7].at(0), cells[8] == "yes"});
  }
  return rows;
}
