#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/program/installer_process.h"
#include "support/scoped_temp_dir.h"
#include "support/svr4_package.h"

namespace installer_test {

// Package names of one test file: installed by the test, removed before and after each test with the
// stand-in pkgrm, whatever the program did with them.
class package_test_base_t : public ::testing::Test {
 protected:
  explicit package_test_base_t(std::vector<std::string> names) : m_names(std::move(names)) {}

  void SetUp() override;
  void TearDown() override;

  // A package of one tool (in a folder of its own under the shared base folder) with the postinstall
  // script given, if any.
  static svr4_package::PackageSpec Package(const std::string& name, const std::string& version,
                                           const std::string& postinstall = "");
  // A datastream file holding the packages in this order, made in the test's folder.
  std::string Datastream(const std::vector<svr4_package::PackageSpec>& specs);

  // Runs the program with a log folder of this run's own.
  SProcessResult Run(std::vector<std::string> args);
  // The arguments that give a run's log folder; the next call of LastLog reads that log.
  std::vector<std::string> NextLogArguments();
  std::string LastLog() const;
  std::string LastLogFolder() const { return m_log; }

  // The VERSION of an installed package from the stand-ins' package database; "" when the package is
  // not installed.
  static std::string InstalledVersion(const std::string& name);
  // The admin files in the system root's /tmp.
  static std::vector<std::string> AdminFilesLeft();

  scoped_temp_dir_t m_dir;

 private:
  void RemoveQuietly();

  std::vector<std::string> m_names;
  std::string m_log;
  int m_runs = 0;
  int m_streams = 0;
};

}  // namespace installer_test
