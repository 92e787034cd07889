#include "text/base64.h"

namespace util {

namespace {

// Constant-initialised, so encoding and decoding also work from other files' static initialisers.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kNotBase64 = 0xFF;

struct DecodeTable {
  unsigned char value[256];
  constexpr DecodeTable() : value() {
    for (int i = 0; i < 256; ++i) value[i] = kNotBase64;
    for (int i = 0; i < 64; ++i)
      value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
  }
};
constexpr DecodeTable kDecode;

// The alphabet's own characters: in the "C" locale exactly the C library's alphanumeric bytes plus
// "+" and "/", and independent of a process locale that classifies more bytes as letters.
unsigned char value_of(char c) { return kDecode.value[static_cast<unsigned char>(c)]; }
bool is_base64(char c) { return value_of(c) != kNotBase64; }

template <class Output>
class LineWriter {
 public:
  LineWriter(Output& out, std::uint64_t line_length, const std::string& separator)
      : m_out(out), m_line_length(line_length), m_separator(separator) {}

  void put(char c) {
    m_out.push_back(static_cast<typename Output::value_type>(c));
    if (m_line_length != 0 && ++m_count >= m_line_length) {
      separator();
      m_count = 0;
    }
  }

  void separator() { m_out.insert(m_out.end(), m_separator.begin(), m_separator.end()); }

 private:
  Output& m_out;
  const std::uint64_t m_line_length;
  const std::string& m_separator;
  std::uint64_t m_count = 0;
};

}  // namespace

template <class Output>
void base64_encode_impl(const void* data, std::size_t size, Output& out, std::uint64_t line_length,
                        const std::string& separator, bool final_separator) {
  out.clear();
  if (size == 0) return;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);

  std::size_t reserved = (size + 2) / 3 * 4;
  if (line_length != 0) reserved += (reserved / line_length + 1) * separator.size();
  out.reserve(reserved);

  LineWriter<Output> writer(out, line_length, separator);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const unsigned a = bytes[i], b = bytes[i + 1], c = bytes[i + 2];
    writer.put(kAlphabet[a >> 2]);
    writer.put(kAlphabet[((a & 0x03) << 4) | (b >> 4)]);
    writer.put(kAlphabet[((b & 0x0F) << 2) | (c >> 6)]);
    writer.put(kAlphabet[c & 0x3F]);
  }
  const std::size_t rest = size - i;
  if (rest != 0) {
    const unsigned a = bytes[i], b = rest > 1 ? bytes[i + 1] : 0;
    const unsigned values[3] = {a >> 2, ((a & 0x03) << 4) | (b >> 4), (b & 0x0F) << 2};
    for (std::size_t v = 0; v < rest + 1; ++v) writer.put(kAlphabet[values[v]]);
    for (std::size_t pad = rest + 1; pad < 4; ++pad) writer.put('=');
  }
  if (final_separator) writer.separator();
}

template <class Output>
void base64_decode_impl(const char* text, std::size_t size, Output& out) {
  using byte_t = typename Output::value_type;
  out.clear();
  out.reserve(size / 4 * 3 + 2);

  unsigned group[4];
  std::size_t filled = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') continue;
    if (!is_base64(c)) break;  // "=" included: nothing after the padding counts
    group[filled++] = value_of(c);
    if (filled == 4) {
      out.push_back(static_cast<byte_t>((group[0] << 2) | ((group[1] >> 4) & 0x03)));
      out.push_back(static_cast<byte_t>((group[1] << 4) | ((group[2] >> 2) & 0x0F)));
      out.push_back(static_cast<byte_t>((group[2] << 6) | group[3]));
      filled = 0;
    }
  }
  if (filled >= 2) out.push_back(static_cast<byte_t>((group[0] << 2) | ((group[1] >> 4) & 0x03)));
  if (filled == 3) out.push_back(static_cast<byte_t>((group[1] << 4) | ((group[2] >> 2) & 0x0F)));
}

template void base64_encode_impl(const void*, std::size_t, std::string&, std::uint64_t, const std::string&,
                                 bool);
template void base64_encode_impl(const void*, std::size_t, std::vector<unsigned char>&, std::uint64_t,
                                 const std::string&, bool);
template void base64_encode_impl(const void*, std::size_t, std::vector<char>&, std::uint64_t,
                                 const std::string&, bool);
template void base64_encode_impl(const void*, std::size_t, base64_wiping_bytes_t&, std::uint64_t,
                                 const std::string&, bool);
template void base64_decode_impl(const char*, std::size_t, std::vector<unsigned char>&);
template void base64_decode_impl(const char*, std::size_t, std::vector<char>&);
template void base64_decode_impl(const char*, std::size_t, std::string&);
template void base64_decode_impl(const char*, std::size_t, base64_wiping_bytes_t&);

std::string base64_encode(const void* data, std::size_t size) {
  std::string text;
  base64_encode_impl(data, size, text, 0, "\n", false);
  return text;
}

std::string base64_encode(const std::vector<unsigned char>& bytes) {
  return base64_encode(bytes.data(), bytes.size());
}

std::vector<unsigned char> base64_decode(const std::string& text) {
  std::vector<unsigned char> bytes;
  base64_decode_impl(text.data(), text.size(), bytes);
  return bytes;
}

bool base64_is_valid(const std::string& text) {
  std::size_t end = text.find_last_not_of('=');
  // A text of "=" only is not cut, and so is invalid.
  end = end == std::string::npos ? text.size() : end + 1;
  for (std::size_t i = 0; i < end; ++i) {
    if (!is_base64(text[i])) return false;
  }
  return true;
}

std::string base64_encode_string(const std::string& bytes) {
  return base64_encode(bytes.data(), bytes.size());
}

std::string base64_decode_string(const std::string& text) {
  std::string bytes;
  base64_decode_impl(text.data(), text.size(), bytes);
  return bytes;
}

}  // namespace util
