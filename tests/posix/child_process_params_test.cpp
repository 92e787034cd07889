/*
 * Unit tests for the record of settings a child process is started from. They check the defaults
 * each of its two constructors sets, and that every setter returns the record itself so calls
 * chain, with the last value winning. They also check that the environment map iterates in
 * ascending name order and that a copy owns its own arguments, environment and user.
 */
#include "posix/child_process_params.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The record only keeps a reference to its section; nothing here writes through it.
logging::log_section_t& unused_section() {
  // One static buffer, aligned for any type, so every call hands back the same address; the check
  // that the record keeps a reference compares against that address.
  alignas(std::max_align_t) static unsigned char storage[512];
  return *reinterpret_cast<logging::log_section_t*>(storage);
}

TEST(SChildProcessParams, FromArgumentVectorTakesTheDefaults) {
  const std::vector<std::string> args = {"-r", "two words"};
  // The constructor taking owned strings leaves redirectStdio and resetSignals on, and every other
  // option off or empty.
  const posix::SChildProcessParams params(args, unused_section());
  EXPECT_EQ(args, params.args);
  EXPECT_EQ(&unused_section(), &params.logSection);
  EXPECT_TRUE(params.redirectStdio);
  EXPECT_TRUE(params.resetSignals);
  EXPECT_FALSE(params.closeOtherDescriptors);
  EXPECT_FALSE(params.suppressCommandLog);
  EXPECT_FALSE(params.logAsShellLine);
  EXPECT_FALSE(params.umask.has_value());
  EXPECT_FALSE(params.runAsUser.has_value());
  EXPECT_TRUE(params.env.empty());
  EXPECT_TRUE(params.pipeFdsArgName.empty());
  EXPECT_FALSE(params.outputBound.has_value());
}

TEST(SChildProcessParams, FromStringViewsDoesNotRedirectStandardStreams) {
  const std::string owner = "abc";
  // The first view covers only "ab" of "abc", so the constructor has to copy each view by its
  // length and not read on to the owner's end.
  const std::vector<std::string_view> views = {std::string_view(owner).substr(0, 2), "x"};
  const posix::SChildProcessParams params(views, unused_section());
  // Unlike the owned-string constructor, the view constructor leaves redirectStdio off.
  EXPECT_EQ((std::vector<std::string>{"ab", "x"}), params.args);
  EXPECT_FALSE(params.redirectStdio);
  EXPECT_TRUE(params.resetSignals);
}

TEST(SChildProcessParams, SettersChainAndTheLastValueHolds) {
  posix::SChildProcessParams params(std::vector<std::string>{}, unused_section());
  // Each setter returns the same record, so a chain ends on the original object; a repeated setter
  // keeps only its last value, and SetUmask(std::nullopt) clears an earlier umask.
  posix::SChildProcessParams& same = params.SetLogCommand(false)
                                         .SetLogCommand(true)
                                         .SetUmask(022)
                                         .SetUmask(std::nullopt)
                                         .SetRunAsUser("first")
                                         .SetRunAsUser("second")
                                         .SetPipeFdsArgName("--pipe-fds")
                                         .SetCloseOtherDescriptors(true)
                                         .SetLogAsShellLine(true)
                                         .SetResetSignals(false)
                                         .SetOutputBound(8)
                                         .SetOutputBound(65536);
  EXPECT_EQ(&params, &same);
  EXPECT_FALSE(params.suppressCommandLog);
  EXPECT_FALSE(params.umask.has_value());
  EXPECT_EQ("second", params.runAsUser.value_or(""));
  EXPECT_EQ("--pipe-fds", params.pipeFdsArgName);
  EXPECT_TRUE(params.closeOtherDescriptors);
  EXPECT_TRUE(params.logAsShellLine);
  EXPECT_FALSE(params.resetSignals);
  EXPECT_EQ(65536u, params.outputBound.value_or(0));

  // SetLogCommand works inverted: passing false sets suppressCommandLog to true.
  params.SetLogCommand(false).SetUmask(027);
  EXPECT_TRUE(params.suppressCommandLog);
  EXPECT_EQ(027, params.umask.value_or(-1));
}

TEST(SChildProcessParams, EnvironmentIsKeptInAscendingNameOrderAndCopiesAreIndependent) {
  posix::SChildProcessParams params(std::vector<std::string>{"a"}, unused_section());
  // B is inserted before A, yet iteration yields A first, because env keeps its entries sorted by
  // name.
  params.env["B"] = "2";
  params.env["A"] = "1";
  std::vector<std::string> order;
  for (const auto& entry : params.env) order.push_back(entry.first + "=" + entry.second);
  EXPECT_EQ((std::vector<std::string>{"A=1", "B=2"}), order);

  // Changes to the copy's env, args and runAsUser must leave the original as it was: 2 entries, 1
  // argument, no user.
  posix::SChildProcessParams copy = params;
  copy.env["C"] = "3";
  copy.args.push_back("b");
  copy.SetRunAsUser("u");
  EXPECT_EQ(2u, params.env.size());
  EXPECT_EQ(1u, params.args.size());
  EXPECT_FALSE(params.runAsUser.has_value());
}

}  // namespace
