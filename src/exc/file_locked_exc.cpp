/*
 * Builds the locked-file exception: the constructor stores the path and adds a message naming it,
 * and clone copies the whole object so the path is kept.
 */
#include "exc/file_locked_exc.h"

#include <boost/make_shared.hpp>

#include "text/format_text.h"

namespace exc {

file_locked_exc_t::file_locked_exc_t(const std::string& path) : m_path(path) {
  add_message(util::format_text("File [%1] is locked.", path));
}

file_locked_exc_t::~file_locked_exc_t() = default;

boost::shared_ptr<exc_base_t> file_locked_exc_t::clone() const {
  return boost::make_shared<file_locked_exc_t>(*this);
}

const std::string& file_locked_exc_t::get_path() const { return m_path; }

}  // namespace exc
