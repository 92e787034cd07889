/*
 * Sends text to every registered stdout redirector. Each redirector is kept in a record with its
 * own mutex, keyed by the redirector's address. Broadcast copies the record pointers under the
 * recursive lock, then writes to each target under that record's lock, so a slow redirector does
 * not block registration. RemoveRedirector empties a record's target under the same record lock
 * before erasing it, so a broadcast that already copied the record skips it.
 */
#include "io/cout_multiplexor.h"

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>

#include <exception>
#include <vector>

#include "logging/standard_sections.h"
#include "text/format_message.h"

namespace io {

namespace {

uint64_t address_of(const CCoutMultiplexor::redirector_ptr_t& redirector) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(redirector.get()));
}

}  // namespace

CCoutMultiplexor::CCoutMultiplexor() = default;

void CCoutMultiplexor::AddRedirector(const redirector_ptr_t& redirector) {
  boost::recursive_mutex::scoped_lock guard(m_lock);
  const uint64_t address = address_of(redirector);
  logging::cli_section().info(util::format_message("Registering stdin/stdout redirector: '%1'.", address));
  rec_ptr_t record = boost::make_shared<SInOutRec>();
  record->target = redirector;
  // Registering the same redirector again replaces its record at the same address.
  m_records[address] = record;
}

void CCoutMultiplexor::RemoveRedirector(const redirector_ptr_t& redirector) {
  const uint64_t address = address_of(redirector);
  logging::cli_section().info(util::format_message("Removing stdin/stdout redirector: '%1'.", address));
  rec_ptr_t record;
  {
    boost::recursive_mutex::scoped_lock guard(m_lock);
    const auto found = m_records.find(address);
    if (found == m_records.end()) {
      return;
    }
    record = found->second;
  }
  {
    // Waits for a write in progress; later broadcasts find the target empty.
    boost::mutex::scoped_lock guard(record->lock);
    record->target.reset();
  }
  boost::recursive_mutex::scoped_lock guard(m_lock);
  const auto found = m_records.find(address);
  // Erased only if the record is still the one emptied above, since AddRedirector may have put a
  // new record at this address in the meantime.
  if (found != m_records.end() && found->second == record) {
    m_records.erase(found);
  }
}

std::string CCoutMultiplexor::FormatMessage(const std::string& text, int kind) {
  // Only kind 2 gets the "--asyncNtf:" prefix; any other kind passes through unchanged.
  return kind == 2 ? "--asyncNtf:" + text : text;
}

void CCoutMultiplexor::Write(const std::string& text, int kind) {
  Broadcast(FormatMessage(text, kind), false);
}

void CCoutMultiplexor::WriteNamed(const std::string& name, const std::string& text) {
  Broadcast("--asyncNtf:--named_wn:" + name + ":" + text, false);
}

void CCoutMultiplexor::WriteError(const std::string& text) {
  Broadcast("--err:\n" + text + "\n:err--", true);
}

void CCoutMultiplexor::Clear() {
  boost::recursive_mutex::scoped_lock guard(m_lock);
  if (!m_records.empty()) {
    logging::cli_section().info("Clearing collection of cout multiplexors.");
    m_records.clear();
  }
}

void CCoutMultiplexor::Broadcast(const std::string& message, bool logFallback) {
  std::vector<rec_ptr_t> records;
  {
    boost::recursive_mutex::scoped_lock guard(m_lock);
    records.reserve(m_records.size());
    for (const auto& entry : m_records) {
      records.push_back(entry.second);
    }
  }
  bool delivered = false;
  for (const rec_ptr_t& record : records) {
    try {
      boost::mutex::scoped_lock guard(record->lock);
      if (record->target) {
        delivered = true;
        record->target->Write(message);
      }
    } catch (const std::exception& e) {
      // A failing write still counts as delivered, so the fallback log is written only when no
      // record had a target.
      delivered = true;
      logging::cli_section().warning(util::format_message(
          "Cannot write message:\n%1\n... over redirector. Error: [%2]", message, e.what()));
    }
  }
  boost::recursive_mutex::scoped_lock guard(m_lock);
  // Only WriteError passes logFallback, so only error text goes to the log when no redirector
  // received it.
  if (logFallback && !delivered) {
    logging::cli_section().error(util::format_message(
        "Redirectors are empty. Writing message to log:\n%1\n ...end of message", message));
  }
}

}  // namespace io
