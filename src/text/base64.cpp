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

// Four characters of three bytes.
template <class Char>
void encode_group(unsigned a, unsigned b, unsigned c, Char* out) {
  out[0] = static_cast<Char>(kAlphabet[a >> 2]);
  out[1] = static_cast<Char>(kAlphabet[((a & 0x03) << 4) | (b >> 4)]);
  out[2] = static_cast<Char>(kAlphabet[((b & 0x0F) << 2) | (c >> 6)]);
  out[3] = static_cast<Char>(kAlphabet[c & 0x3F]);
}

}  // namespace

template <class Output>
void base64_encode_impl(const void* data, std::size_t size, Output& out, std::uint64_t line_length,
                        const std::string& separator, bool final_separator) {
  using char_t = typename Output::value_type;
  out.clear();
  if (size == 0) return;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  const std::size_t whole = size / 3 * 3;
  const std::size_t rest = size - whole;

  if (line_length == 0) {
    // One unbroken line (every caller in the program): the text is written in place, with no line
    // count to keep.
    out.resize((size + 2) / 3 * 4);
    char_t* next = out.data();
    for (std::size_t i = 0; i < whole; i += 3, next += 4)
      encode_group(bytes[i], bytes[i + 1], bytes[i + 2], next);
    if (rest != 0) {
      encode_group(bytes[whole], rest > 1 ? bytes[whole + 1] : 0u, 0u, next);
      next[3] = static_cast<char_t>('=');
      if (rest == 1) next[2] = static_cast<char_t>('=');
    }
    if (final_separator) out.insert(out.end(), separator.begin(), separator.end());
    return;
  }

  std::size_t reserved = (size + 2) / 3 * 4;
  reserved += (reserved / line_length + 1) * separator.size();
  out.reserve(reserved);

  LineWriter<Output> writer(out, line_length, separator);
  char_t group[4];
  for (std::size_t i = 0; i < whole; i += 3) {
    encode_group(bytes[i], bytes[i + 1], bytes[i + 2], group);
    for (char_t c : group) writer.put(static_cast<char>(c));
  }
  if (rest != 0) {
    encode_group(bytes[whole], rest > 1 ? bytes[whole + 1] : 0u, 0u, group);
    for (std::size_t v = 0; v < rest + 1; ++v) writer.put(static_cast<char>(group[v]));
    for (std::size_t pad = rest + 1; pad < 4; ++pad) writer.put('=');
  }
  if (final_separator) writer.separator();
}

template <class Output>
void base64_decode_impl(const char* text, std::size_t size, Output& out) {
  using byte_t = typename Output::value_type;
  out.clear();
  // Room for every group of four and the one or two bytes of a last partial group; cut at the end.
  out.resize(size / 4 * 3 + 2);
  byte_t* next = out.data();
  const unsigned char* position = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = position + size;

  unsigned group[4];
  std::size_t filled = 0;
  while (position != end) {
    if (filled == 0) {
      // Whole groups of four alphabet characters, the common case, four at a time. A line break, a
      // "=" or any other byte outside the alphabet falls through to the careful path below.
      while (end - position >= 4) {
        const unsigned w = kDecode.value[position[0]], x = kDecode.value[position[1]],
                       y = kDecode.value[position[2]], z = kDecode.value[position[3]];
        if (((w | x | y | z) & 0x80U) != 0) break;
        next[0] = static_cast<byte_t>((w << 2) | (x >> 4));
        next[1] = static_cast<byte_t>((x << 4) | (y >> 2));
        next[2] = static_cast<byte_t>((y << 6) | z);
        next += 3;
        position += 4;
      }
      if (position == end) break;
    }
    const char c = static_cast<char>(*position++);
    if (c == '\r' || c == '\n') continue;
    if (!is_base64(c)) break;  // "=" included: nothing after the padding counts
    group[filled++] = value_of(c);
    if (filled == 4) {
      next[0] = static_cast<byte_t>((group[0] << 2) | ((group[1] >> 4) & 0x03));
      next[1] = static_cast<byte_t>((group[1] << 4) | ((group[2] >> 2) & 0x0F));
      next[2] = static_cast<byte_t>((group[2] << 6) | group[3]);
      next += 3;
      filled = 0;
    }
  }
  if (filled >= 2) *next++ = static_cast<byte_t>((group[0] << 2) | ((group[1] >> 4) & 0x03));
  if (filled == 3) *next++ = static_cast<byte_t>((group[1] << 4) | ((group[2] >> 2) & 0x0F));
  out.resize(static_cast<std::size_t>(next - out.data()));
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
