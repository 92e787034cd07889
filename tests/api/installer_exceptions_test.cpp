/*
 * Checks the two installer exception classes. clone and throw_copy keep the dynamic class. The
 * binary payload written by serialize ends in a four-byte zero block count and reads back to the
 * same what() text. A forged count makes the buffer reader's failure surface as a trace line.
 */
#include "api/installer_exceptions.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <cstring>
#include <string>

#include "base/buf_reader.h"
#include "base/buf_writer.h"
#include "support/what_of.h"

namespace {

using oskelinstaller::COskelnosnapInstalledExc;
using oskelinstaller::CPackageManagerLockExc;

TEST(InstallerExceptions, CopiesKeepTheirClass) {
  CPackageManagerLockExc lock("locked");
  lock.add_trace("trace");
  const boost::shared_ptr<exc::exc_base_t> clone = lock.clone();
  EXPECT_NE(dynamic_cast<CPackageManagerLockExc*>(clone.get()), nullptr);
  // what() joins the message with each trace entry, each on a new line prefixed "--tr:".
  EXPECT_STREQ(clone->what(), "locked\n--tr:trace");
  EXPECT_THROW(clone->throw_copy(), CPackageManagerLockExc);
  EXPECT_THROW(COskelnosnapInstalledExc("c").throw_copy(), COskelnosnapInstalledExc);
}

TEST(InstallerExceptions, PayloadEndsWithAnEmptyFieldBlock) {
  COskelnosnapInstalledExc conflict("conflict");
  conflict.add_trace("while installing");
  cnt::CBufWriter writer;
  conflict.serialize(writer);
  const boost::shared_ptr<cnt::array_t<char>> bytes = writer.GetBuffer();
  // The last four bytes are the block count. It is zero here because the class adds no extra field
  // blocks.
  ASSERT_GE(bytes->size(), 4u);
  EXPECT_EQ(std::string(bytes->end() - 4, bytes->end()), std::string(4, '\0'));

  // The target starts with a different message, so equal what() texts show deserialize replaced it
  // rather than kept it.
  COskelnosnapInstalledExc read("other");
  cnt::CBufReader reader(bytes);
  read.deserialize(reader);
  EXPECT_STREQ(read.what(), conflict.what());

  // A block count that promises more bytes than are left fails in the buffer reader.
  const std::uint32_t five = 5;
  std::memcpy(bytes->data() + bytes->size() - 4, &five, sizeof five);
  cnt::CBufReader forged(bytes);
  const std::string failure = what_of([&] { COskelnosnapInstalledExc("x").deserialize(forged); });
  // The buffer reader's error appears as a "--tr:" trace line, so deserialize wraps the low-level
  // failure instead of passing it through bare.
  EXPECT_NE(failure.find("--tr:Failed to extract binary content from buffer."), std::string::npos) << failure;
}

}  // namespace
