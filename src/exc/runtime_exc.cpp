/*
 * Defines runtime_exc_t. Its code stays 0 unless given to the constructor, read by the reader
 * constructor, or set later. clone and throw_copy copy the whole object, so the code is kept.
 */
#include "exc/runtime_exc.h"

#include <boost/make_shared.hpp>

namespace exc {

runtime_exc_t::runtime_exc_t() = default;

runtime_exc_t::runtime_exc_t(const std::string& message) : exc_base_t(message) {}

runtime_exc_t::runtime_exc_t(const std::string& message, int code) : exc_base_t(message), m_code(code) {}

// A null pointer becomes an empty message instead of reaching std::string.
runtime_exc_t::runtime_exc_t(const char* message) : runtime_exc_t(std::string(message ? message : "")) {}

// The qualified call makes plain that this class's deserialize runs: base fields first, then the
// code.
runtime_exc_t::runtime_exc_t(cnt::CBufReader& reader) { runtime_exc_t::deserialize(reader); }

runtime_exc_t::~runtime_exc_t() = default;

boost::shared_ptr<exc_base_t> runtime_exc_t::clone() const {
  return boost::make_shared<runtime_exc_t>(*this);
}

void runtime_exc_t::throw_copy() const { throw runtime_exc_t(*this); }

int32_t runtime_exc_t::get_code() const { return m_code; }

void runtime_exc_t::set_code(int code) { m_code = code; }

}  // namespace exc
