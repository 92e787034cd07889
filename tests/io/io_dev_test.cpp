/*
 * Tests for io_dev_t wrappers. io_dev_redirector_t forwards reads and writes to another device.
 * The read and write adapters lift a one-way device to the full interface and reject the other
 * direction with runtime_exc_t. close_device closes a device that supports closing and logs
 * failures instead of throwing. chunked_memory_dev_t caps each transfer, so short counts can be
 * seen passing through a chain, and closeable_test_dev_t fails a set number of close calls, so
 * retries can be counted.
 */
#include "io/io_dev.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cstring>
#include <stdexcept>
#include <string>

#include "exc/runtime_exc.h"
#include "io/close_device.h"
#include "io/io_dev_adapters.h"
#include "io/io_dev_redirector.h"
#include "logging/standard_sections.h"
#include "support/memory_receiver.h"
#include "support/what_of.h"

namespace {

// Appends what is written; reads hand out at most `chunk` bytes at a time from the front.
class chunked_memory_dev_t : public io::io_dev_t {
 public:
  explicit chunked_memory_dev_t(size_t chunk) : chunk_(chunk) {}
  size_t read(void* buffer, size_t size) override {
    // Takes the smallest of the request, the chunk and the unread bytes, so the result is zero at
    // the end.
    const size_t n = std::min({size, chunk_, bytes.size() - position});
    std::memcpy(buffer, bytes.data() + position, n);
    position += n;
    return n;
  }
  size_t write(const void* data, size_t size) override {
    // Keeps and counts only the first chunk bytes, like a device accepting a short write.
    const size_t n = std::min(size, chunk_);
    bytes.append(static_cast<const char*>(data), n);
    return n;
  }
  std::string bytes;
  size_t position = 0;

 private:
  size_t chunk_;
};

TEST(IoDevRedirector, ChainEndsAtTheFirstRealDeviceWithItsCounts) {
  auto memory = boost::make_shared<chunked_memory_dev_t>(4);
  auto inner = boost::make_shared<io::io_dev_redirector_t>(memory);
  boost::shared_ptr<io::io_dev_t> outer = boost::make_shared<io::io_dev_redirector_t>(inner);

  // With a chunk of 4, the eight-byte write stores "abcd" and reports 4 through both redirectors.
  // The next three bytes fit whole.
  EXPECT_EQ(4u, outer->write("abcdefgh", 8));
  EXPECT_EQ(3u, outer->write("ijk", 3));
  EXPECT_EQ("abcdijk", memory->bytes);

  char buffer[16] = {};
  // The seven stored bytes come back as 4, then 2 for the two-byte request, then the last 1, then
  // 0 at the end.
  EXPECT_EQ(4u, outer->read(buffer, sizeof(buffer)));
  EXPECT_EQ("abcd", std::string(buffer, 4));
  EXPECT_EQ(2u, outer->read(buffer, 2));
  EXPECT_EQ(1u, outer->read(buffer, sizeof(buffer)));
  EXPECT_EQ(0u, outer->read(buffer, sizeof(buffer)));
  // get_device returns the device the redirector was built with, here the inner redirector rather
  // than the memory device at the end of the chain.
  EXPECT_EQ(inner, boost::static_pointer_cast<io::io_dev_redirector_t>(outer)->get_device());
}

TEST(IoDevRedirector, TargetFailurePassesThroughUnchanged) {
  class failing_dev_t : public io::io_dev_t {
   public:
    size_t read(void*, size_t) override { throw exc::runtime_exc_t("read failed"); }
    size_t write(const void*, size_t) override { throw std::runtime_error("write failed"); }
  };
  // Exceptions of a project type and of a standard type both reach the caller with their type and
  // text intact.
  io::io_dev_redirector_t redirector(boost::make_shared<failing_dev_t>());
  char byte = 0;
  try {
    redirector.read(&byte, 1);
    FAIL() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("read failed", e.what());
  }
  try {
    redirector.write(&byte, 1);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("write failed", e.what());
  }
}

class read_only_dev_t : public io::IReadOnlyDev {
 public:
  size_t read(void* buffer, size_t size) override {
    ++reads;
    // Hands out at most three bytes per call and counts the calls, so the test can tell that reads
    // reached this object.
    const size_t n = std::min<size_t>(size, 3);
    std::memset(buffer, 'r', n);
    return n;
  }
  int reads = 0;
};

class write_only_dev_t : public io::IWriteOnlyDev {
 public:
  size_t write(const void* data, size_t size) override {
    written.append(static_cast<const char*>(data), size);
    return size;
  }
  std::string written;
};

TEST(IoDevAdapters, ReadAdapterReadsAndRefusesToWriteThroughEveryInterface) {
  read_only_dev_t wrapped;
  boost::shared_ptr<io::io_dev_t> adapter =
      boost::make_shared<io::io_dev_read_adapter_t<io::IReadOnlyDev>>(wrapped);

  char buffer[8] = {};
  EXPECT_EQ(3u, adapter->read(buffer, sizeof(buffer)));
  EXPECT_EQ("rrr", std::string(buffer, 3));

  const std::string expected = "Method [write] not implemented for io::io_dev_read_adapter_t.";
  // Writing throws with a message naming the adapter type and the method. This holds whether the
  // call goes through the io_dev_t pointer or through the IWriteOnlyDev base.
  EXPECT_EQ(expected, what_of<exc::runtime_exc_t>([&] { adapter->write("x", 1); }));
  io::IWriteOnlyDev& as_writer = *adapter;
  EXPECT_EQ(expected, what_of<exc::runtime_exc_t>([&] { as_writer.write("x", 1); }));
  // One read counted on the local object shows the adapter works on this very object, and that the
  // refused writes did not reach it.
  EXPECT_EQ(1, wrapped.reads);
}

TEST(IoDevAdapters, WriteAdapterWritesAndRefusesToReadThroughEveryInterface) {
  write_only_dev_t wrapped;
  boost::shared_ptr<io::io_dev_t> adapter =
      boost::make_shared<io::io_dev_write_adapter_t<io::IWriteOnlyDev>>(wrapped);

  EXPECT_EQ(5u, adapter->write("hello", 5));
  EXPECT_EQ("hello", wrapped.written);

  char buffer[8] = {};
  const std::string expected = "Method [read] not implemented for io::io_dev_write_adapter_t.";
  EXPECT_EQ(expected, what_of<exc::runtime_exc_t>([&] { adapter->read(buffer, sizeof(buffer)); }));
  io::IReadOnlyDev& as_reader = *adapter;
  EXPECT_EQ(expected, what_of<exc::runtime_exc_t>([&] { as_reader.read(buffer, sizeof(buffer)); }));
  // The refused reads leave the written text untouched.
  EXPECT_EQ("hello", wrapped.written);
}

class closeable_test_dev_t : public io::io_dev_t, public io::closeable_dev_t {
 public:
  explicit closeable_test_dev_t(int failures) : failures_(failures) {}
  size_t read(void*, size_t) override { return 0; }
  size_t write(const void*, size_t size) override { return size; }
  void close() override {
    ++closes;
    // The first failures_ calls throw with the attempt number in their text, and later calls
    // succeed.
    if (closes <= failures_) throw exc::runtime_exc_t("close attempt " + std::to_string(closes) + " failed");
  }
  int closes = 0;

 private:
  int failures_;
};

TEST(CloseDevice, ClosesOnceWhenCloseSucceeds) {
  auto device = boost::make_shared<closeable_test_dev_t>(0);
  io::close_device(device);
  EXPECT_EQ(1, device->closes);
}

TEST(CloseDevice, FailingCloseIsRetriedOnceAndNothingEscapes) {
  struct Case {
    int failures;
    int expected_closes;
  };
  // With one failure, the second attempt succeeds. With a hundred, close_device stops after the
  // second attempt, so there is exactly one retry either way.
  for (const Case& c : {Case{1, 2}, Case{100, 2}}) {
    auto device = boost::make_shared<closeable_test_dev_t>(c.failures);
    EXPECT_NO_THROW(io::close_device(device));
    EXPECT_EQ(c.expected_closes, device->closes) << c.failures;
  }
}

TEST(CloseDevice, NonCloseableAndNullDevicesAreLeftAlone) {
  EXPECT_NO_THROW(io::close_device(boost::make_shared<chunked_memory_dev_t>(1)));
  // A device without close and an empty pointer both pass without an exception.
  EXPECT_NO_THROW(io::close_device(boost::shared_ptr<io::io_dev_t>()));
}

TEST(CloseDevice, LogsWhatItCouldNotClose) {
  const auto receiver = boost::make_shared<logging_test::memory_receiver_t>();
  const auto log = logging::log_t::instance();
  log->set_receiver(receiver);
  logging::default_section().info("start");  // flushes what this process logged before
  receiver->records.clear();

  io::close_device(boost::make_shared<chunked_memory_dev_t>(1));
  io::close_device(boost::shared_ptr<io::io_dev_t>());
  io::close_device(boost::make_shared<closeable_test_dev_t>(100));
  // Detaches the memory receiver before checking, so later logging does not go into it.
  log->set_receiver(logging::receiver_ptr_t());

  // The null device adds no record. The non-closeable device is logged under the type name of
  // io::io_dev_t, not the test class. The always-failing device logs its second failure, then the
  // summary, then its first failure, all at error level.
  EXPECT_EQ((std::vector<std::string>{
                "         | IO device does not support close method. Type: [N2io8io_dev_tE]",
                "         | ERR |close attempt 2 failed", "         | ERR |Failed to close I/O device",
                "         | ERR |close attempt 1 failed"}),
            logging_test::record_bodies(*receiver));
}

}  // namespace
