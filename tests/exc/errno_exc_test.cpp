/*
 * Checks the exception that carries a POSIX error number. Its text puts the C library's error text
 * first and the caller's message second. The formatting constructors fill positional %n
 * placeholders, and unknown numbers get a fixed fallback text. Copies made by clone, throw_copy or
 * the rethrow helpers keep the class, the number, the entries and the id of the constructing
 * thread. Serialisation writes the same bytes as a plain base exception with the same entries, so
 * the number itself is not carried.
 */
#include "exc/errno_exc.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <thread>

#include "base/buf_writer.h"
#include "base/process_clock.h"
#include "exc/rethrow.h"

namespace {

// Expected texts come from strerror, so the assertions do not depend on the platform's wording.
std::string text_of(int error) { return strerror(error); }

TEST(ErrnoExc, ErrorTextComesFirstThenTheMessage) {
  const posix::errno_exc_t e("Failed to fork child process.", EAGAIN);
  EXPECT_EQ(text_of(EAGAIN) + "\nFailed to fork child process.", e.what());
  EXPECT_EQ(EAGAIN, e.GetErrno());
  // Two entries: the error text and the message, and neither is flagged as a trace.
  ASSERT_EQ(2u, e.get_entries().size());
  EXPECT_FALSE(e.get_entries()[0].trace);
  EXPECT_FALSE(e.get_entries()[1].trace);
  EXPECT_EQ(util::get_current_thread_id(), e.get_thread_id());
}

TEST(ErrnoExc, NumberAloneGivesOneEntry) {
  const posix::errno_exc_t e(EMFILE);
  EXPECT_EQ(text_of(EMFILE), e.what());
  EXPECT_EQ(EMFILE, e.GetErrno());
  EXPECT_EQ(1u, e.get_entries().size());
}

TEST(ErrnoExc, FormatFormsFillThePlaceholders) {
  EXPECT_EQ(text_of(ENOENT) + "\nOpen [a] failed.",
            posix::errno_exc_t("Open [%1] failed.", "a", ENOENT).what());
  // Placeholders are positional: %2 takes the second argument wherever it sits in the format.
  EXPECT_EQ(text_of(ENOENT) + "\nb then a", posix::errno_exc_t("%2 then %1", "a", "b", ENOENT).what());
  EXPECT_EQ(text_of(EIO) + "\nFile: x, Flags: y, Mode: z.",
            posix::errno_exc_t("File: %1, Flags: %2, Mode: %3.", "x", "y", "z", EIO).what());
  // Arguments without a matching placeholder are dropped silently.
  EXPECT_EQ(text_of(EIO) + "\nNo placeholders here.",
            posix::errno_exc_t("No placeholders here.", "x", "y", "z", EIO).what());
}

TEST(ErrnoExc, UnknownNumberHasItsOwnText) {
  // Numbers outside the known set, negatives included, get "POSIX error: " followed by the number
  // instead of strerror's text.
  EXPECT_EQ("POSIX error: 9999", posix::errno_exc_t::GetErrorText(9999));
  EXPECT_EQ("POSIX error: -1", posix::errno_exc_t::GetErrorText(-1));
  EXPECT_EQ(text_of(EINTR), posix::errno_exc_t::GetErrorText(EINTR));
  EXPECT_STREQ("POSIX error: 9999", posix::errno_exc_t(9999).what());
}

TEST(ErrnoExc, CloneAndThrownCopyKeepClassNumberEntriesAndThread) {
  posix::errno_exc_t original("Failed to create pipe.", EMFILE);
  original.add_trace("context");
  uint32_t other_thread = 0;
  boost::shared_ptr<exc::exc_base_t> clone;
  // The clone is made on another thread, so the test can tell whether a copy keeps the original's
  // thread id or takes the copying thread's id.
  std::thread([&] {
    other_thread = util::get_current_thread_id();
    clone = original.clone();
  }).join();

  auto* cloned = dynamic_cast<posix::errno_exc_t*>(clone.get());
  ASSERT_NE(nullptr, cloned);
  EXPECT_EQ(EMFILE, cloned->GetErrno());
  EXPECT_STREQ(original.what(), cloned->what());
  EXPECT_EQ(original.get_thread_id(), cloned->get_thread_id());
  EXPECT_NE(other_thread, cloned->get_thread_id());

  const exc::exc_base_t& as_base = original;
  try {
    // Called through a base reference, so the thrown type comes from the object's dynamic type.
    as_base.throw_copy();
  } catch (const posix::errno_exc_t& copy) {
    EXPECT_EQ(EMFILE, copy.GetErrno());
    // The trace added after construction shows as a third entry carrying the --tr: prefix.
    EXPECT_EQ(text_of(EMFILE) + "\nFailed to create pipe.\n--tr:context", copy.what());
    EXPECT_EQ(original.get_thread_id(), copy.get_thread_id());
    return;
  } catch (...) {
  }
  FAIL() << "throw_copy did not throw an errno_exc_t";
}

TEST(ErrnoExc, SerialisedFormIsTheBaseFormWithoutTheNumber) {
  posix::errno_exc_t e("Failed to create pipe.", EMFILE);
  e.add_trace("context");
  e.add_event(4);
  exc::exc_base_t base(text_of(EMFILE));
  base.add_message("Failed to create pipe.");
  base.add_trace("context");
  base.add_event(4);

  cnt::CBufWriter from_errno_exc, from_base;
  e.serialize(from_errno_exc);
  base.serialize(from_base);
  // Equal buffers show that errno_exc_t adds nothing to the base payload.
  EXPECT_EQ(*from_base.GetBuffer(), *from_errno_exc.GetBuffer());
}

TEST(ErrnoExc, RethrowHelpersAmendInPlaceKeepingTheNumber) {
  try {
    try {
      posix::ThrowErrnoExc(EBADF);
    } catch (const std::exception& e) {
      // The catch below is for errno_exc_t, so the helper appends the message to the caught object
      // and rethrows it with its own type and number.
      exc::rethrow_with_message("Failed to close.", e);
    }
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(EBADF, e.GetErrno());
    EXPECT_EQ(text_of(EBADF) + "\nFailed to close.", e.what());
    return;
  }
  FAIL() << "type lost";
}

TEST(ErrnoExc, AssignAppendsTheTwoEntries) {
  posix::errno_exc_t e(EINTR);
  e.Assign("Second.", EAGAIN);
  EXPECT_EQ(EAGAIN, e.GetErrno());
  // Assign appends the new error text and message after the existing entries instead of replacing
  // them, and the number becomes the new one.
  EXPECT_EQ(text_of(EINTR) + "\n" + text_of(EAGAIN) + "\nSecond.", e.what());
}

}  // namespace
