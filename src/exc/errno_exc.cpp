/*
 * Builds exceptions for failed system calls. Each constructor puts the C library's text for the
 * error number into the base as the first entry and then adds the caller's message. The formatting
 * constructors reach this through the (message, error) constructor.
 */
#include "exc/errno_exc.h"

#include <string.h>

#include <string>

#include "text/format_text.h"
#include "text/number_text.h"

namespace posix {

errno_exc_t::errno_exc_t(int error) : exc::exc_base_t(GetErrorText(error)), m_errno(error) {}

errno_exc_t::errno_exc_t(const std::string& message, int error)
    : exc::exc_base_t(GetErrorText(error)), m_errno(error) {
  add_message(message);
}

errno_exc_t::errno_exc_t(const std::string& format, const std::string& argument1, int error)
    : errno_exc_t(util::format_text(format, argument1), error) {}

errno_exc_t::errno_exc_t(const std::string& format, const std::string& argument1,
                         const std::string& argument2, int error)
    : errno_exc_t(util::format_text(format, argument1, argument2), error) {}

errno_exc_t::errno_exc_t(const std::string& format, const std::string& argument1,
                         const std::string& argument2, const std::string& argument3, int error)
    : errno_exc_t(util::format_text(format, argument1, argument2, argument3), error) {}

errno_exc_t::~errno_exc_t() = default;

boost::shared_ptr<exc::exc_base_t> errno_exc_t::clone() const {
  // Copies through the derived type, so the clone keeps m_errno and dynamic_cast still finds an
  // errno_exc_t.
  return boost::shared_ptr<exc::exc_base_t>(new errno_exc_t(*this));
}

// Throws the derived type, so a catch for errno_exc_t still matches the copy.
void errno_exc_t::throw_copy() const { throw errno_exc_t(*this); }

int errno_exc_t::GetErrno() const { return m_errno; }

// Appends rather than replaces: an exception built with one number and then assigned another keeps
// both error texts, while GetErrno reports only the last.
void errno_exc_t::Assign(const std::string& message, int error) {
  m_errno = error;
  add_message(GetErrorText(error));
  add_message(message);
}

std::string errno_exc_t::GetErrorText(int error) {
  // glibc's strerror never fails (it makes up "Unknown error N"), so unknown numbers are told apart
  // by strerrordesc_np, which has no text for them.
  if (strerrordesc_np(error) == nullptr) return "POSIX error: " + util::to_string(error);
  return strerror(error);
}

void ThrowErrnoExc(int error) { throw errno_exc_t(error); }

}  // namespace posix
