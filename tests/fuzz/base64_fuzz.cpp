// Base64: decoding any text is safe, and decoding the encoding of any bytes gives them back, also
// with line breaks and in the wiping form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "text/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // The input read as base64 text.
  const std::vector<unsigned char> decoded = util::base64_decode(text);
  util::base64_is_valid(text);
  fuzz::Check(util::base64_decode(util::base64_encode(decoded)) == decoded,
              "decode of encode of decoded text", text);

  // The input as bytes.
  const std::string encoded = util::base64_encode(data, size);
  fuzz::Check(util::base64_is_valid(encoded), "an encoding is not valid base64", encoded);
  fuzz::Check(util::base64_decode_string(encoded) == text, "decode of encode", encoded);

  fuzz::Input input(data, size);
  const uint64_t line_length = input.TakeByte() % 80;
  const std::string bytes = input.TakeRest();
  util::base64_wiping_bytes_t broken;
  util::base64_encode_impl(bytes.data(), bytes.size(), broken, line_length, "\r\n", line_length % 2 == 0);
  util::base64_wiping_bytes_t back;
  util::base64_decode_impl(broken.data(), broken.size(), back);
  fuzz::Check(std::string(back.begin(), back.end()) == bytes, "decode of encode with line breaks",
              std::string(broken.begin(), broken.end()));
  return 0;
}
