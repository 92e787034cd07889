/*
 * Checks the registry that turns exceptions into blobs and back. A blob is a 32-bit serializer id
 * in host order followed by that serializer's payload. When serialising, higher ids are tried
 * before the catch-all id 0. rethrow and deserialize read the id and rebuild either a
 * runtime_exc_t (ids 0, 2, 3, 4) or an exc_base_t (id 1). Blobs that are malformed or claim huge
 * sizes must fail with the reader's message before any large allocation. The helpers convert hex
 * text, read the id from a blob and record the outcome of a rethrow.
 */
#include "exc/exception_serializer.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "base/process_clock.h"
#include "exc/errno_exc.h"
#include "exc/not_impl_exc.h"
#include "exc/runtime_exc.h"
#include "exc/runtime_exc_with_stack.h"
#include "io/binary_stream.h"
#include "io/typed_exc.h"
#include "support/allocation_watch.h"
#include "support/what_of.h"

namespace {

using blob_t = boost::shared_ptr<cnt::array_t<char>>;

// Bytes written as hex pairs, blanks ignored: "02000000 41".
blob_t from_hex(const std::string& hex) {
  // Strips blanks, then turns each pair of digits into one byte; a final unpaired digit is
  // dropped.
  auto blob = boost::make_shared<cnt::array_t<char>>();
  std::string digits;
  for (const char c : hex) {
    if (c != ' ') digits += c;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    blob->push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return blob;
}

// Writes two uppercase digits per byte. Passing the expected text through from_hex and then to_hex
// normalises its case and blanks before comparing.
std::string to_hex(const blob_t& blob) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : *blob) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

uint32_t id_of(const blob_t& blob) {
  uint32_t id = 0;
  // memcpy reads the first four bytes in host order without an unaligned or aliasing access.
  std::memcpy(&id, blob->data(), sizeof id);
  return id;
}

bool little_endian() {
  const uint16_t probe = 1;
  return *reinterpret_cast<const char*>(&probe) == 1;
}

// An installer-style exception whose payload carries a field block behind the base payload.
class CBlockExc : public exc::CExc<CBlockExc> {
 public:
  CBlockExc() = default;
  explicit CBlockExc(const std::string& message) : CExc(message) {}
  // Appends one int32 after the base payload, so the test can show that the id-1 reader ignores
  // trailing fields.
  void serialize_fields(io::binary_stream_tt& stream) const override { stream << int32_t{77}; }
};

TEST(ExceptionSerializer, RuntimeExceptionBlobAndItsRethrow) {
  // The test pins the bytes of a little-endian host (x86-64); the blob is in the writer's byte order.
  ASSERT_TRUE(little_endian());
  exc::runtime_exc_t sent(std::string("A"), 5);
  sent.add_trace("B");
  sent.get_trace().set_property("k", "v");
  sent.add_event(4, "t");

  const exc::exception_serializer_registry_t registry;
  // Id 2 comes first, followed by the runtime payload laid out as in the payload tests.
  const blob_t blob = registry.serialize(sent);
  EXPECT_EQ(
      to_hex(from_hex("02000000 02000000 01000000 41 00 01000000 42 01 01000000 01000000 6B 01000000 76 "
                      "01000000 04000000 01000000 74 05000000")),
      to_hex(blob));

  // Rebuilt on another thread, the exception carries that thread's id.
  uint32_t rebuilding_thread = 0;
  uint32_t rebuilt_thread = 0;
  std::string what;
  std::string trace;
  int32_t code = -1;
  // The blob is rethrown on another thread to see which thread id the rebuilt exception records.
  std::thread([&] {
    rebuilding_thread = util::get_current_thread_id();
    try {
      registry.rethrow(blob);
    } catch (const exc::runtime_exc_t& e) {
      what = e.what();
      trace = e.get_trace().to_text();
      code = e.get_code();
      rebuilt_thread = e.get_thread_id();
    }
  }).join();
  EXPECT_EQ(sent.what(), what);
  EXPECT_EQ(sent.get_trace().to_text(), trace);
  EXPECT_EQ(5, code);
  EXPECT_EQ(rebuilding_thread, rebuilt_thread);
  // The rebuilt exception carries the rethrowing thread's id, not the sender's, so the thread id
  // is not part of the payload.
  EXPECT_NE(sent.get_thread_id(), rebuilt_thread);
}

// What a rethrow produced: the dynamic type and the texts, or the failure's text.
struct rebuilt_t {
  std::string type;
  std::string what;
  // Set only by the runtime_exc_t catch in rethrown.
  bool caught_as_runtime = false;
  // Stays -1 when the rebuilt exception is not a runtime_exc_t.
  int32_t code = -1;
};

rebuilt_t rebuilt_from(const exc::exc_base_t& e) {
  rebuilt_t result;
  // typeid of a reference to a polymorphic object names its dynamic type.
  result.type = typeid(e).name();
  result.what = e.what();
  if (const auto* runtime = dynamic_cast<const exc::runtime_exc_t*>(&e)) result.code = runtime->get_code();
  return result;
}

// The runtime_exc_t catch comes first, so a runtime exception is recorded as such rather than
// being taken by the exc_base_t catch.
rebuilt_t rethrown(const blob_t& blob) {
  try {
    exc::exception_serializer_registry_t().rethrow(blob);
  } catch (const exc::runtime_exc_t& e) {
    rebuilt_t result = rebuilt_from(e);
    result.caught_as_runtime = true;
    return result;
  } catch (const exc::exc_base_t& e) {
    return rebuilt_from(e);
  }
}

TEST(ExceptionSerializer, EachKindTravelsUnderItsIdAndComesBackAsItsBase) {
  ASSERT_TRUE(little_endian());
  const std::string base_type = typeid(exc::exc_base_t).name();
  const std::string runtime_type = typeid(exc::runtime_exc_t).name();

  exc::runtime_exc_t with_code(std::string("coded"), 9);
  CBlockExc typed("typed");
  typed.add_trace("step");

  struct Case {
    const char* name;
    const std::exception& sent;
    uint32_t id;
    std::string type;
    std::string what;
  };
  const std::logic_error logic("x");
  const exc::CNotImplExc not_impl("IServiceManager", "ListServices");
  const posix::errno_exc_t errno_exc("Failed to open.", 2);
  const exc::CRuntimeExcWithStack with_stack("stacked");
  const Case cases[] = {
      {"std::logic_error", logic, 0, runtime_type, "x"},
      {"CNotImplExc", not_impl, 1, base_type, not_impl.what()},
      {"errno_exc_t", errno_exc, 1, base_type, errno_exc.what()},
      // Derived from exc_base_t, not from runtime_exc_t: the serializer of id 2 refuses it, id 1
      // takes it before the catch-all id 0 is asked.
      {"CRuntimeExcWithStack", with_stack, 1, base_type, with_stack.what()},
      // The field block behind the base payload is ignored by the reader.
      {"CExc<T>", typed, 1, base_type, "typed\n--tr:step"},
      {"runtime_exc_t", with_code, 2, runtime_type, "coded"},
  };
  const exc::exception_serializer_registry_t registry;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const blob_t blob = registry.serialize(c.sent);
    EXPECT_EQ(c.id, id_of(blob));

    const rebuilt_t thrown = rethrown(blob);
    EXPECT_EQ(c.type, thrown.type);
    EXPECT_EQ(c.what, thrown.what);
    EXPECT_EQ(c.type == runtime_type, thrown.caught_as_runtime);

    const boost::shared_ptr<exc::exc_base_t> returned = registry.deserialize(blob);
    ASSERT_TRUE(returned);
    const rebuilt_t built = rebuilt_from(*returned);
    EXPECT_EQ(thrown.type, built.type);
    EXPECT_EQ(thrown.what, built.what);
    EXPECT_EQ(thrown.code, built.code);
  }
  // Id 0's payload is just the what() text as one length-prefixed string, with no entry count or
  // flags.
  EXPECT_EQ("000000000100000078", to_hex(registry.serialize(logic)));
  // An exception sent under id 0 comes back with code 0; id 2 carries the code (9).
  EXPECT_EQ(0, rethrown(registry.serialize(logic)).code);
  EXPECT_EQ(9, rethrown(registry.serialize(with_code)).code);
}

TEST(ExceptionSerializer, IdsThreeAndFourAreReadAsRuntimeExceptions) {
  exc::runtime_exc_t sent(std::string("from a peer"), 3);
  const blob_t blob = exc::exception_serializer_registry_t().serialize(sent);
  // The id is patched in place; ids 3 and 4 read the same payload as id 2 and keep the code.
  for (const uint32_t id : {3u, 4u}) {
    std::memcpy(blob->data(), &id, sizeof id);
    const rebuilt_t back = rethrown(blob);
    EXPECT_TRUE(back.caught_as_runtime) << id;
    EXPECT_EQ("from a peer", back.what) << id;
    EXPECT_EQ(3, back.code) << id;
  }
}

TEST(ExceptionSerializer, TrailingPayloadBytesAreIgnored) {
  const blob_t blob =
      exc::exception_serializer_registry_t().serialize(exc::runtime_exc_t(std::string("t"), 1));
  // Three extra bytes after the code are ignored.
  blob->insert(blob->end(), {'\x01', '\x02', '\x03'});
  const rebuilt_t back = rethrown(blob);
  EXPECT_EQ("t", back.what);
  EXPECT_EQ(1, back.code);
}

TEST(ExceptionSerializer, HostileBlobsFailBeforeAnythingLargeIsAllocated) {
  ASSERT_TRUE(little_endian());
  struct Case {
    const char* name;
    blob_t blob;
    std::string what;
  };
  // Under 4 bytes there is no id; 5 and 7 match no reader. In the last case the reported buffer
  // size of 10 counts only the payload, without the 4-byte id: 4 count + 4 length + 'A' + flag.
  const Case cases[] = {
      {"no bytes", from_hex(""), "Exception blob is too small"},
      {"one byte", from_hex("02"), "Exception blob is too small"},
      {"three bytes", from_hex("020000"), "Exception blob is too small"},
      {"id 5", from_hex("05000000 00000000"), "Unknown exception type"},
      {"id 7", from_hex("07000000"), "Unknown exception type"},
      {"id 2, no payload", from_hex("02000000"),
       "Out of the buffer, buffer size '0', struct size '4', buffer pointer '0'.\n"
       "--tr:Failed to extract integer value from buffer."},
      {"text length over the maximum", from_hex("00000000 0100401F"),
       "Invalid length of the string '524288001'.\n--tr:Failed to extract multi-byte string from buffer ."},
      {"entry length over the maximum", from_hex("02000000 01000000 0100401F 41"),
       "Invalid length of the string '524288001'.\n--tr:Failed to extract multi-byte string from buffer ."},
      {"text length over the bytes left", from_hex("00000000 E8030000 30313233343536373839"),
       "Out of the buffer, buffer size '14', struct size '1000', buffer pointer '4'.\n"
       "--tr:Failed to extract multi-byte string from buffer ."},
      {"entry count over the entries", from_hex("01000000 FFFFFF7F 01000000 41 00"),
       "Out of the buffer, buffer size '10', struct size '4', buffer pointer '10'.\n"
       "--tr:Failed to extract multi-byte string from buffer ."},
  };
  const exc::exception_serializer_registry_t registry;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Records the largest single allocation request. Staying under 1 MiB shows that lengths and
    // counts were checked before any memory was reserved for them.
    crypto_test::allocation_watch_t watch;
    EXPECT_EQ(c.what, what_of([&] { registry.rethrow(c.blob); }));
    EXPECT_EQ(c.what, what_of([&] { registry.deserialize(c.blob); }));
    EXPECT_LT(watch.largest_request(), 1u << 20);
  }
  // A null blob pointer is reported like a blob that is too small.
  EXPECT_EQ("Exception blob is too small", what_of([&] { registry.rethrow(blob_t()); }));
}

TEST(ExceptionSerializer, AnEntryCountOfMinusOneReadsNone) {
  // After the -1 entry count come zero properties, zero events and code 7.
  const rebuilt_t back = rethrown(from_hex("02000000 FFFFFFFF 00000000 00000000 07000000"));
  EXPECT_EQ("", back.what);
  EXPECT_EQ(7, back.code);
}

// A serializer that accepts nothing, so that a registry of it alone cannot write any exception.
class refusing_serializer_t : public exc::exception_type_serializer_t {
 public:
  // A default-constructed payload counts as declining, so the next serializer is asked.
  exc::exception_payload_t serialize(const std::exception&) const override {
    return exc::exception_payload_t();
  }
};

TEST(ExceptionSerializer, AddedPairsTakeTheNextIds) {
  exc::exception_serializer_registry_t registry;
  // The added pair takes id 5, the next id after 0 through 4.
  registry.add(boost::make_shared<refusing_serializer_t>(),
               boost::make_shared<exc::exc_base_like_serializer_t<exc::exc_base_t>>());
  // Id 5 now reads an exc_base_t payload; the refusing serializer leaves writing to the others.
  const blob_t blob = registry.serialize(exc::runtime_exc_t(std::string("five"), 2));
  // The refusing writer declined, so the runtime exception is still written under id 2.
  EXPECT_EQ(2u, id_of(blob));
  const uint32_t five = 5;
  // Patching the id to 5 reaches the added reader, which rebuilds a plain exc_base_t and drops the
  // code.
  std::memcpy(blob->data(), &five, sizeof five);
  const boost::shared_ptr<exc::exc_base_t> back = registry.deserialize(blob);
  EXPECT_EQ(typeid(exc::exc_base_t), typeid(*back));
  EXPECT_STREQ("five", back->what());
}

}  // namespace
