/*
 * Tests the compatibility handshake that a client and a server run over a stream device. Each side
 * writes an eight-byte word and reads the peer's word. The server then sends a four-byte
 * acceptance, which the client reads. Each call returns the shared feature mask, or 0 for a legacy
 * peer or a rejection. Peers are either played by scripted_dev_t, which replays fixed bytes and
 * records writes, or are the two ends of a socket pair on two threads. Short transfers must fail
 * with their byte counts and a trace line, and results are also checked through the lines each
 * side logs.
 */
#include "net/protocol_compatibility.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/compat_feature_set.h"
#include "support/log_lines.h"
#include "support/what_of.h"

namespace {

typedef std::vector<unsigned char> bytes_t;

// The word both ends send here; the tests check it byte for byte against what each side writes.
const bytes_t kOwnWord = {0xAF, 0x5A, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
// Accept and reject differ only in their first byte.
const bytes_t kAccept = {0x01, 0x00, 0x00, 0x00};
const bytes_t kReject = {0x00, 0x00, 0x00, 0x00};

// Joins byte runs in order to build a peer's whole script.
bytes_t concat(std::initializer_list<bytes_t> parts) {
  bytes_t all;
  for (const bytes_t& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A peer played from a script: reads deliver the script's bytes, writes are kept apart and may be
// cut off after `writable` bytes in all.
class scripted_dev_t : public io::io_dev_t {
 public:
  explicit scripted_dev_t(bytes_t script) : input(std::move(script)) {}

  // Hands out at most the unread rest of the script, so a short script gives fewer bytes than
  // asked and then zero.
  size_t read(void* buffer, size_t size) override {
    const size_t count = std::min(size, input.size() - position);
    // An empty vector's data() may be null, and memcpy takes no null pointer even for no bytes.
    if (count > 0) std::memcpy(buffer, input.data() + position, count);
    position += count;
    return count;
  }
  size_t write(const void* data, size_t size) override {
    // writable caps the total written over all calls, not each call. For example, with writable 3
    // an eight-byte word stores 3, and every later write stores and returns 0.
    const size_t count = std::min(size, writable - output.size());
    const unsigned char* first = static_cast<const unsigned char*>(data);
    output.insert(output.end(), first, first + count);
    return count;
  }

  bytes_t input;
  size_t position = 0;
  bytes_t output;
  // The default is the largest size_t, so writes are never cut off.
  size_t writable = static_cast<size_t>(-1);
};

// One end of a connected socket pair.
class socket_dev_t : public io::io_dev_t {
 public:
  explicit socket_dev_t(int descriptor) : fd(descriptor) {}
  // The device owns its descriptor and closes it when the last shared pointer to it is released.
  ~socket_dev_t() override { close(fd); }

  size_t read(void* buffer, size_t size) override {
    const ssize_t count = ::read(fd, buffer, size);
    // A failed system call is reported as 0 bytes instead of a negative count.
    return count < 0 ? 0 : static_cast<size_t>(count);
  }
  size_t write(const void* data, size_t size) override {
    const ssize_t count = ::write(fd, data, size);
    return count < 0 ? 0 : static_cast<size_t>(count);
  }

  int fd;
};

std::vector<std::string> lines_with(const log_lines_t& lines, const std::string& text) {
  return lines.With(text);
}

// These markers pick out the line each side logs after a completed feature exchange.
const char kServerLine[] = "Client is supported in current mode.";
const char kClientLine[] = "| Server features: [";

TEST(ProtocolCompatibility, BothEndsAgreeOnAllFeaturesOverASocketPair) {
  log_lines_t capture;
  int fds[2];
  // A Unix stream socket pair gives two connected descriptors, one for each side.
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
  const boost::shared_ptr<io::io_dev_t> server_end = boost::make_shared<socket_dev_t>(fds[0]);
  const boost::shared_ptr<io::io_dev_t> client_end = boost::make_shared<socket_dev_t>(fds[1]);

  uint32_t server_result = 0;
  // The server runs on its own thread because each side waits to read what the other writes;
  // calling both on one thread would block.
  std::thread server([&] { server_result = CProtocolCompatibility::AcceptClient(server_end); });
  const uint32_t client_result = CProtocolCompatibility::ConnectToServer(client_end);
  server.join();

  EXPECT_EQ(0x1Fu, client_result);
  EXPECT_EQ(0x1Fu, server_result);
  // The server logs masks as eight hex digits and the client logs them in decimal; 0x1f and 31 are
  // the same mask.
  EXPECT_EQ(std::vector<std::string>{"         | Client is supported in current mode. Server features: "
                                     "[0x0000001f], client features: [0x0000001f], shared features: "
                                     "[0x0000001f]"},
            lines_with(capture, kServerLine));
  EXPECT_EQ(std::vector<std::string>{"         | Server features: [31], client features: [31], shared "
                                     "features: [31]"},
            lines_with(capture, kClientLine));
}

TEST(ProtocolCompatibility, EachSideSendsItsWordAndTheServerItsAcceptance) {
  // The client's peer script is a word followed by an acceptance. The client must write only its
  // own word and consume the whole script.
  auto server_peer = boost::make_shared<scripted_dev_t>(concat({kOwnWord, kAccept}));
  EXPECT_EQ(0x1Fu, CProtocolCompatibility::ConnectToServer(server_peer));
  EXPECT_EQ(kOwnWord, server_peer->output);
  EXPECT_EQ(server_peer->input.size(), server_peer->position);

  auto client_peer = boost::make_shared<scripted_dev_t>(kOwnWord);
  // After reading the client's word, the server replies with its own word followed by the
  // acceptance.
  EXPECT_EQ(0x1Fu, CProtocolCompatibility::AcceptClient(client_peer));
  EXPECT_EQ(concat({kOwnWord, kAccept}), client_peer->output);
}

TEST(ProtocolCompatibility, ServerSharesOnlyTheClientsFeatures) {
  log_lines_t capture;
  // The client announces 0x05 and gets 0x05 back, since only the bits both sides have are shared:
  // 0x1f & 0x05 = 0x05.
  auto client_peer =
      boost::make_shared<scripted_dev_t>(bytes_t{0xAF, 0x5A, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00});
  EXPECT_EQ(0x05u, CProtocolCompatibility::AcceptClient(client_peer));
  EXPECT_EQ(std::vector<std::string>{"         | Client is supported in current mode. Server features: "
                                     "[0x0000001f], client features: [0x00000005], shared features: "
                                     "[0x00000005]"},
            lines_with(capture, kServerLine));
}

TEST(ProtocolCompatibility, LegacyPeersAreServedWithoutFeatures) {
  const bytes_t legacy_word = {0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD2, 0x04};  // 4.0.0.1234
  log_lines_t capture;

  // With a legacy word the server still writes its word and acceptance, returns 0 and logs an
  // error naming the version.
  auto client_peer = boost::make_shared<scripted_dev_t>(legacy_word);
  EXPECT_EQ(0u, CProtocolCompatibility::AcceptClient(client_peer));
  EXPECT_EQ(concat({kOwnWord, kAccept}), client_peer->output);
  EXPECT_EQ(std::vector<std::string>{"         | ERR |Client [4.0.0.1234] is supported in legacy mode"},
            lines_with(capture, "legacy mode"));

  // The client likewise returns 0 and logs the legacy server version, and it writes no features
  // line.
  auto server_peer = boost::make_shared<scripted_dev_t>(concat({legacy_word, kAccept}));
  EXPECT_EQ(0u, CProtocolCompatibility::ConnectToServer(server_peer));
  EXPECT_EQ(kOwnWord, server_peer->output);
  EXPECT_EQ(std::vector<std::string>{"         | ERR |Legacy server version: [4.0.0.1234]"},
            lines_with(capture, "Legacy server version"));
  EXPECT_TRUE(lines_with(capture, kClientLine).empty());
}

TEST(ProtocolCompatibility, RejectedClientAnswersOneAndContinuesWithoutFeatures) {
  log_lines_t capture;
  // On a rejection the client still writes an acceptance back, logs a warning and carries on with
  // 0 features.
  auto server_peer = boost::make_shared<scripted_dev_t>(concat({kOwnWord, kReject}));
  EXPECT_EQ(0u, CProtocolCompatibility::ConnectToServer(server_peer));
  EXPECT_EQ(concat({kOwnWord, kAccept}), server_peer->output);
  EXPECT_EQ(std::vector<std::string>{"         | WARN|Server unexpectedly rejected support of current "
                                     "protocol version. Continuing anyway..."},
            lines_with(capture, "unexpectedly rejected"));
}

TEST(ProtocolCompatibility, ShortTransfersFailWholeWithTheirCounts) {
  const std::string trace = "\n--tr:Compatibility check failed.";
  const std::string received = "Failed to retrieve value from the binary stream: received less bytes ";
  const std::string written = "Failed to write value to the binary stream: written less bytes ";
  struct Case {
    const char* name;
    bool server;
    bytes_t script;
    size_t writable;
    std::string expected;
  };
  // Each row cuts one transfer short: reads through a short script, writes through writable. The
  // counts quote what got through. With writable 10, the server's eight-byte word leaves room for
  // 2 of the 4 acceptance bytes. With writable 8, a client answering a rejection has room only for
  // its word, so the answer writes 0 of 4.
  const Case cases[] = {
      {"client: two accept bytes", false, concat({kOwnWord, {0x01, 0x00}}), size_t(-1),
       received + "(2) than expected (4)." + trace},
      {"client: five word bytes",
       false,
       {0xAF, 0x5A, 0x00, 0x00, 0x1F},
       size_t(-1),
       received + "(5) than expected (8)." + trace},
      {"client: word not taken", false, concat({kOwnWord, kAccept}), 3,
       written + "(3) than expected (8)." + trace},
      {"client: answer to a rejection not taken", false, concat({kOwnWord, kReject}), 8,
       written + "(0) than expected (4)." + trace},
      {"server: five word bytes",
       true,
       {0xAF, 0x5A, 0x00, 0x00, 0x1F},
       size_t(-1),
       received + "(5) than expected (8)." + trace},
      {"server: no bytes", true, {}, size_t(-1), received + "(0) than expected (8)." + trace},
      {"server: acceptance not taken", true, kOwnWord, 10, written + "(2) than expected (4)." + trace},
  };
  for (const Case& c : cases) {
    // A fresh capture for each row keeps log lines from earlier rows out of the checks below.
    log_lines_t capture;
    auto peer = boost::make_shared<scripted_dev_t>(c.script);
    peer->writable = c.writable;
    const std::string what = what_of([&] {
      if (c.server) {
        CProtocolCompatibility::AcceptClient(peer);
      } else {
        CProtocolCompatibility::ConnectToServer(peer);
      }
    });
    EXPECT_EQ(c.expected, what) << c.name;
    // A cut word is never judged: no features line and no legacy line.
    if (c.script.size() < 8) {
      EXPECT_TRUE(lines_with(capture, "features").empty()) << c.name;
      EXPECT_TRUE(lines_with(capture, "legacy").empty()) << c.name;
    }
  }
}

// Has is true when any of the given bits is set: 0x05 shares 0x04 with the set, while 0x03 shares
// none. Add merges bits in (0x04 | 0x10 = 0x14), and Clear empties the set.
TEST(CompatFeatureSet, HasAnyOfTheGivenBits) {
  CCompatFeatureSet features;
  EXPECT_FALSE(features.Has(0x1F));
  features.Add(0x04);
  features.Add(0x10);
  EXPECT_TRUE(features.Has(0x04));
  EXPECT_TRUE(features.Has(0x05));
  EXPECT_FALSE(features.Has(0x03));
  EXPECT_EQ(0x14u, features.GetMask());
  features.Clear();
  EXPECT_FALSE(features.Has(0x14));
}

}  // namespace
