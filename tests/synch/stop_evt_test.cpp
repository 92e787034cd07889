/*
 * Tests CStopEvt, a stop flag with a reason text that fails registered completion ports with that
 * reason. It uses a port that records every failure message and whether trace event 4 is present.
 * Ports registered before a stop are failed by each later Stop, and a port registered after a stop
 * is failed at once. Unregister drops a port by its address, and Reset clears only the stopped
 * flag. The static ApplicationShutdown and JobTermination events and the null-tolerant static
 * Register and Unregister forms are checked as well.
 */
#include "synch/stop_evt.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "exc/exc_base.h"

namespace {

using synch::CStopEvt;

// A port that records every failure it is handed.
class recording_port_t : public synch::completion_port_t {
 public:
  // Records the message, then notes whether the failure is an exc_base_t whose trace has event 4,
  // then forwards to the base so that is_failed reflects the failure.
  void set_failed(const std::exception& e) override {
    const auto* base = dynamic_cast<const exc::exc_base_t*>(&e);
    failures.push_back(e.what());
    with_event_4.push_back(base != nullptr && base->get_trace().has_event(4));
    completion_port_t::set_failed(e);
  }
  using completion_port_t::set_failed;
  std::vector<std::string> failures;
  std::vector<bool> with_event_4;
};

TEST(StopEvt, NotifiesPortsRegisteredBeforeAndAfterTheStop) {
  CStopEvt evt("Stopping now.");
  const auto before = boost::make_shared<recording_port_t>();
  evt.Register(before);
  EXPECT_TRUE(before->failures.empty());

  evt.Stop();
  const auto after = boost::make_shared<recording_port_t>();
  // A port registered after the stop is failed inside Register itself, with the stored reason.
  evt.Register(after);

  EXPECT_EQ((std::vector<std::string>{"Stopping now."}), before->failures);
  // Only the failure delivered by Stop carries event 4; the one delivered at registration does
  // not.
  EXPECT_EQ((std::vector<bool>{true}), before->with_event_4);
  EXPECT_EQ((std::vector<std::string>{"Stopping now."}), after->failures);
  EXPECT_EQ((std::vector<bool>{false}), after->with_event_4);
  EXPECT_TRUE(before->is_failed());
}

TEST(StopEvt, EveryStopNotifiesAgainAndKeepsTheLastReason) {
  CStopEvt evt;
  const auto port = boost::make_shared<recording_port_t>();
  const auto gone = boost::make_shared<recording_port_t>();
  evt.Register(port);
  evt.Register(gone);
  // Unregister takes the port's raw address, not the shared pointer.
  evt.Unregister(gone.get());
  evt.Unregister(reinterpret_cast<void*>(0x1234));  // never registered: nothing happens

  evt.Stop("first");
  // Stop on an already stopped event notifies the ports again, and each call replaces the reason.
  evt.Stop("second");

  EXPECT_EQ((std::vector<std::string>{"first", "second"}), port->failures);
  EXPECT_TRUE(gone->failures.empty());
  EXPECT_EQ("second", evt.GetReason());
}

TEST(StopEvt, ResetClearsOnlyTheFlag) {
  CStopEvt evt;
  EXPECT_EQ("Operation is terminated.", evt.GetReason());
  EXPECT_FALSE(evt.IsStopped());
  // The waitable event starts unsignalled.
  EXPECT_FALSE(evt.GetWaitableEvent()->IsSignalled());

  evt.Stop("why");
  EXPECT_TRUE(evt.IsStopped());
  evt.Reset();

  EXPECT_FALSE(evt.IsStopped());
  EXPECT_EQ("why", evt.GetReason());
  // Reset leaves the reason and the waitable event as the stop left them; only IsStopped changes.
  EXPECT_TRUE(evt.GetWaitableEvent()->IsSignalled());
}

TEST(StopEvt, ProcessWideEventsAndNullSafeForms) {
  EXPECT_EQ("Application is shutting down.", CStopEvt::ApplicationShutdown().GetReason());
  EXPECT_EQ("Job is being terminated.", CStopEvt::JobTermination().GetReason());
  // Both calls give the same address, so the static event is a single object.
  EXPECT_EQ(&CStopEvt::ApplicationShutdown(), &CStopEvt::ApplicationShutdown());

  const auto port = boost::make_shared<recording_port_t>();
  // The static forms accept a null event pointer without throwing.
  EXPECT_NO_THROW(CStopEvt::Register(nullptr, port));
  EXPECT_NO_THROW(CStopEvt::Unregister(nullptr, port.get()));
  CStopEvt evt;
  evt.Stop();
  // With a real event, the static form acts like the member one: the stopped event fails the port
  // at once.
  CStopEvt::Register(&evt, port);
  EXPECT_EQ((std::vector<std::string>{"Operation is terminated."}), port->failures);
}

}  // namespace
