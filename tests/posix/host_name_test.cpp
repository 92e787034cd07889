/*
 * Checks that the three host name getters agree with uname's node name and that a 64-byte name
 * survives each of them. It also checks that get_local_host_address resolves the host name to its
 * first IPv4 address or throws. Tests that set a name do so in a forked child with its own UTS
 * namespace. The child returns a message that is empty on success or "skip" without the privilege.
 */
#include "posix/host_name.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/run_in_child.h"

namespace {

TEST(HostName, AllFormsGiveTheSystemsNodeName) {
  struct utsname names {};
  ASSERT_EQ(0, uname(&names));
  EXPECT_EQ(names.nodename, posix::get_host_name());
  EXPECT_EQ(names.nodename, posix::get_host_name_safe());
  EXPECT_EQ(names.nodename, posix::get_host_name_or_localhost());
}

// Runs `check` in a child with a host name of its own (needs the privilege to make a UTS namespace).
std::string with_host_name(const std::string& name, const std::function<std::string()>& check) {
  // Unsharing in a child keeps the changed host name away from the test process.
  return test_child::run_in_child([&] {
    if (unshare(CLONE_NEWUTS) != 0) return std::string("skip");
    if (sethostname(name.data(), name.size()) != 0) return std::string("sethostname failed");
    return check();
  });
}

std::string compare(const std::string& expected, const std::string& got) {
  // A match gives an empty string, so concatenated checks stay empty only when every one of them
  // matches.
  return got == expected ? std::string() : "got '" + got + "', expected '" + expected + "'";
}

// Linux host names hold at most 64 bytes; one that fills them comes back whole from every form.
TEST(HostName, ALongestNameComesBackWhole) {
  const std::string name(64, 'h');
  const std::string result = with_host_name(name, [&] {
    return compare(name, posix::get_host_name()) + compare(name, posix::get_host_name_safe()) +
           compare(name, posix::get_host_name_or_localhost());
  });
  if (result == "skip") GTEST_SKIP() << "no UTS namespace";
  EXPECT_EQ("", result);
}

TEST(HostName, TheLocalAddressIsTheFirstIpv4AddressOfTheHostsName) {
  std::string result =
      with_host_name("localhost", [] { return compare("127.0.0.1", posix::get_local_host_address()); });
  if (result == "skip") GTEST_SKIP() << "no UTS namespace";
  EXPECT_EQ("", result);

  // The .invalid domain is reserved never to resolve, so the lookup must fail with the fixed
  // message. No skip check is needed, since the first call already showed that namespaces work.
  result = with_host_name("oskel-no-such-host.invalid", [] {
    try {
      return "resolved to " + posix::get_local_host_address();
    } catch (const std::exception& e) {
      return compare("Failed to resolve local host address.", e.what());
    }
  });
  EXPECT_EQ("", result);
}

}  // namespace
