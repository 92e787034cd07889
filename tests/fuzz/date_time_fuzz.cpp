// Date and time texts: CDateTime in each form it reads (input-facet patterns, ISO 8601, RFC 1123,
// wide text, its binary form), CUtcDateTime's text and binary forms, and FILETIME text. The first byte
// picks the reader. A valid value that is read writes a text that reads back to the same value.

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "base/byte_array.h"
#include "fuzz_support.h"
#include "io/mem_stream.h"
#include "text/date_time.h"
#include "text/filetime.h"
#include "text/multibyte_text.h"
#include "text/utc_date_time.h"

namespace {

using stream_t = io::mem_stream_tt<cnt::array_t<char>>;

// Patterns the system reads dates with; the first two print what they read.
const char* const kPatterns[] = {"%Y-%m-%d %H:%M:%S", "%Y-%m-%dT%H:%M:%S",         "%b %d %Y",
                                 "%d/%m/%Y %H:%M",    "%a, %d %b %Y %H:%M:%S GMT", "%Y%m%d"};
// Only the first two patterns print back what they read, so only they are round-tripped.
constexpr size_t kRoundTripPatterns = 2;

// Skips invalid values. Otherwise it writes the value with the pattern, reads the text back with
// the same reader, and fails if the text is refused or reads as another value.
template <class Value, class Reader>
void RoundTrip(const Value& value, const std::string& pattern, Reader read, const std::string& text) {
  if (!value.IsValid()) return;
  const std::string written = value.ToString(pattern);
  Value again = value;
  try {
    again = read(written);
  } catch (const std::exception& e) {
    fuzz::Fail("a written date is refused", text + " -> " + written + ": " + e.what());
  }
  fuzz::Check(again == value, "date round trip", text + " -> " + written + " -> " + again.ToString(pattern));
}

void PatternText(fuzz::Input& input, bool utc) {
  // Picks one of the six patterns by taking the byte modulo their count.
  const size_t index = input.TakeByte() % (sizeof kPatterns / sizeof kPatterns[0]);
  const std::string pattern = kPatterns[index];
  const std::string text = input.TakeRest();
  const CDateTime value = CDateTime::FromString(text, pattern, utc);
  if (index < kRoundTripPatterns)
    RoundTrip(
        value, pattern, [&](const std::string& t) { return CDateTime::FromString(t, pattern, utc); }, text);
}

void Iso8601Text(const std::string& text, bool utc) {
  const CDateTime value = CDateTime::FromIso8601String(text, utc);
  // Written with a trailing Z and read back through the same ISO 8601 reader.
  RoundTrip(
      value, "%Y-%m-%dT%H:%M:%SZ", [&](const std::string& t) { return CDateTime::FromIso8601String(t, utc); },
      text);
}

void Rfc1123Text(const std::string& text, bool utc) {
  // Round-trips through the same kind-1 reader, writing with the RFC 1123 pattern.
  const CDateTime value = CDateTime::FromFormattedString(text, 1, utc);
  RoundTrip(
      value, "%a, %d %b %Y %H:%M:%S GMT",
      [&](const std::string& t) { return CDateTime::FromFormattedString(t, 1, utc); }, text);
}

void UtcText(fuzz::Input& input) {
  const size_t index = input.TakeByte() % (sizeof kPatterns / sizeof kPatterns[0]);
  const std::string pattern = kPatterns[index];
  const std::string text = input.TakeRest();
  const CUtcDateTime value = CUtcDateTime::FromString(text, pattern);
  if (index < kRoundTripPatterns)
    RoundTrip(
        value, pattern, [&](const std::string& t) { return CUtcDateTime::FromString(t, pattern); }, text);
}

void UtcFormattedText(const std::string& text, int32_t kind) {
  const CUtcDateTime value = CUtcDateTime::FromFormattedString(text, kind);
  // Only kind 0 is round-tripped, written in ISO 8601 and read back through FromIso8601String.
  if (kind == 0) {
    RoundTrip(
        value, "%Y-%m-%dT%H:%M:%SZ", [](const std::string& t) { return CUtcDateTime::FromIso8601String(t); },
        text);
  }
}

void FileTimeText(const std::string& text) {
  // The start values differ from those of again. A written text that the reader does not take
  // therefore leaves again unequal and fails the check.
  FILETIME time{7, 9};
  util::filetime_from_string(time, text);
  const std::string written = util::filetime_to_string(time);
  FILETIME again{0, 0};
  util::filetime_from_string(again, written);
  fuzz::Check(again == time, "FILETIME round trip", text + " -> " + written);
}

void BinaryForms(fuzz::Input& input) {
  const uint8_t choice = input.TakeByte();
  // Example: choice 0x15 sets bit 0x10 and 21 % 3 = 0, so it reads CUtcDateTime with version 0.
  // Choice 0x05 gives CDateTime with version 2.
  const int32_t version = choice % 3;
  const std::string bytes = input.TakeRest();
  stream_t in(boost::make_shared<cnt::array_t<char>>(bytes.begin(), bytes.end()));
  if (choice & 0x10) {
    CUtcDateTime value;
    value.DeSerialize(in, version % 2);
    stream_t out;
    value.Serialize(out, version % 2);
    stream_t back(out.get_buffer());
    CUtcDateTime again;
    again.DeSerialize(back, version % 2);
    // Compares the Unix time and the nanoseconds, the parts the binary form carries.
    fuzz::Check(
        again.GetUnixTime() == value.GetUnixTime() && again.GetNanoseconds() == value.GetNanoseconds(),
        "CUtcDateTime binary round trip");
  } else {
    CDateTime value;
    value.DeSerialize(in, version);
    stream_t out;
    value.Serialize(out, version);
    stream_t back(out.get_buffer());
    CDateTime again;
    again.DeSerialize(back, version);
    fuzz::Check(again == value && again.IsUtc() == value.IsUtc(), "CDateTime binary round trip");
    // Called only to run the printer on every decoded value; its text is not checked.
    value.ToRoundTripString();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t pick = input.TakeByte();
  // The top bit picks UTC and pick % 10 picks the reader. Example: 0x83 is 131, so ISO 8601 in
  // UTC. Remainders 8 and 9 both go to the binary forms.
  const bool utc = (pick & 0x80) != 0;
  try {
    switch (pick % 10) {
      case 0:
        PatternText(input, utc);
        break;
      case 1:
        Iso8601Text(input.TakeRest(), utc);
        break;
      case 2:
        Rfc1123Text(input.TakeRest(), utc);
        break;
      case 3: {
        // The wide-text reader is only exercised, not round-tripped.
        const std::wstring text = util::multibyte_to_unicode(input.TakeRest());
        CDateTime::FromString(text, L"%Y-%m-%d %H:%M:%S", utc);
        break;
      }
      case 4:
        UtcText(input);
        break;
      case 5:
        UtcFormattedText(input.TakeRest(), 0);
        break;
      case 6:
        UtcFormattedText(input.TakeRest(), 1);
        break;
      case 7:
        FileTimeText(input.TakeRest());
        break;
      default:
        BinaryForms(input);
        break;
    }
  } catch (const std::exception&) {
    // Refusals are the readers' answer to bad text.
  }
  return 0;
}
