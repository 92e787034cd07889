/*
 * Tests the process-wide network policy: one shared instance with switches that disable IPv4 or
 * IPv6 and enable LEDBAT. Because the switches cannot be turned off again, the tests that flip
 * them run in a child process. Each child lambda returns an empty string when all its checks pass,
 * or else a short text naming the first failed check, and the parent expects the empty string.
 */
#include "net/network_policy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net_test_support.h"

namespace {

using io::net::CNetworkPolicy;
using net_test::run_in_child;

// Each check runs in a child process: the switches cannot be turned off again.

TEST(NetworkPolicy, StartsWithEverythingAllowedAndDisablingIPv6TouchesOnlyIt) {
  EXPECT_EQ("", run_in_child([] {
              const std::shared_ptr<CNetworkPolicy> policy = CNetworkPolicy::Instance();
              if (policy->IsIPv4Disabled() || policy->IsIPv6Disabled() || policy->IsLedbatEnabled()) {
                return std::string("a fresh policy has a switch on");
              }
              // Instance() is fetched again so that the change made through the new pointer is
              // checked through the earlier one, showing both reach one object.
              CNetworkPolicy::Instance()->DisableIPv6();
              if (!policy->IsIPv6Disabled()) return std::string("IPv6 not disabled");
              if (policy->IsIPv4Disabled() || policy->IsLedbatEnabled())
                return std::string("other switch on");
              return std::string();
            }));
}

TEST(NetworkPolicy, EveryCallReturnsTheSameObject) {
  std::shared_ptr<CNetworkPolicy> from_thread;
  // The instance is fetched on another thread and compared by raw pointer, which shows every
  // caller gets the same object whatever the thread.
  std::thread([&] { from_thread = CNetworkPolicy::Instance(); }).join();
  EXPECT_EQ(CNetworkPolicy::Instance().get(), from_thread.get());
}

TEST(NetworkPolicy, EverySetterLogsEachCall) {
  EXPECT_EQ("", run_in_child([] {
              logging_test::log_capture_t capture;
              const std::shared_ptr<CNetworkPolicy> policy = CNetworkPolicy::Instance();
              policy->EnableLedbat();
              // Enabling LEDBAT a second time must still log, so each setter logs every call even
              // when the switch is already on.
              policy->EnableLedbat();
              policy->DisableIPv4();
              const std::vector<std::string> expected_ledbat(
                  2, "         | Global network policy: LEDBAT enabled");
              if (net_test::lines_with(capture, "LEDBAT") != expected_ledbat)
                return std::string("LEDBAT lines");
              if (net_test::lines_with(capture, "IPv4 disabled") !=
                  std::vector<std::string>{"         | Global network policy: IPv4 disabled"}) {
                return std::string("IPv4 line");
              }
              if (!policy->IsLedbatEnabled() || !policy->IsIPv4Disabled() || policy->IsIPv6Disabled()) {
                return std::string("switches");
              }
              return std::string();
            }));
}

}  // namespace
