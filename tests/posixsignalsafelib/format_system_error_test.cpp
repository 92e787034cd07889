/*
 * Checks that FormatSystemError joins the text, an optional detail after a space, and ", error: "
 * with the strerror text. For a code it does not know, such as 9999, it falls back to "POSIX
 * error: <number>".
 */
#include "posixsignalsafelib/format_system_error.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>

namespace {

std::string text_of(int error) { return strerror(error); }

TEST(FormatSystemError, TextDetailAndErrorText) {
  struct Case {
    const char* text;
    const char* detail;
    int error;
    std::string expected;
  };
  const Case cases[] = {
      {"sem_wait failed", "", EINTR, "sem_wait failed, error: " + text_of(EINTR)},
      {"sem_wait failed", "x", EINTR, "sem_wait failed x, error: " + text_of(EINTR)},
      {"sem_init failed", "", 9999, "sem_init failed, error: POSIX error: 9999"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, posixsignalsafelib::FormatSystemError(c.text, c.detail, c.error));
  // The two-argument overload gives the same text as an empty detail.
  EXPECT_EQ("sem_init failed, error: " + text_of(EINVAL),
            posixsignalsafelib::FormatSystemError("sem_init failed", EINVAL));
}

}  // namespace
