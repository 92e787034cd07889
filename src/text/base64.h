#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/sec_allocator.h"

// Base64 of RFC 4648, section 4: the standard alphabet with "=" padding. Bad input is never reported:
// the decoder stops silently at the first character it does not accept.
namespace util {

// Byte vector whose storage is wiped before it is freed, also when it grows into a new block.
using base64_wiping_bytes_t = std::vector<char, crypto::sec_allocator_t<char>>;

// One unbroken line; empty input gives empty text.
std::string base64_encode(const void* data, std::size_t size);
std::string base64_encode(const std::vector<unsigned char>& bytes);

// Clears `out`, then writes the base64 text of the bytes. With a non-zero `line_length` the separator
// follows every `line_length` characters ("=" included); `final_separator` adds one more separator at
// the very end. Empty input leaves `out` empty whatever the settings.
// Instances: std::string, std::vector<unsigned char>, std::vector<char>, base64_wiping_bytes_t.
template <class Output>
void base64_encode_impl(const void* data, std::size_t size, Output& out, std::uint64_t line_length,
                        const std::string& separator, bool final_separator);

// Clears `out`, then writes the decoded bytes. Carriage returns and line feeds are passed over
// wherever they stand; the first "=" or any other byte outside the alphabet ends the decoding, and a
// last group of two or three characters still yields its one or two bytes.
// Instances: std::vector<unsigned char>, std::vector<char>, std::string, base64_wiping_bytes_t.
template <class Output>
void base64_decode_impl(const char* text, std::size_t size, Output& out);

std::vector<unsigned char> base64_decode(const std::string& text);

// True when every byte, after the trailing "=" are cut, belongs to the alphabet. The length is not
// checked, and line breaks make the text invalid although the decoder passes over them.
bool base64_is_valid(const std::string& text);

// Text forms: the base64 of a string's bytes, and the decoded bytes as a string.
std::string base64_encode_string(const std::string& bytes);
std::string base64_decode_string(const std::string& text);

}  // namespace util
