/*
 * Counts UTF-8 characters leniently, with a length table that reads every non-lead byte as a
 * one-byte character.
 */
#include "text/utf8_string.h"

namespace {

size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

size_t CUtf8String::GetCharCount() const {
  size_t count = 0;
  size_t position = 0;
  while (position < size()) {
    const size_t length = sequence_length(static_cast<unsigned char>((*this)[position]));
    // Never steps past the end: with 3 bytes left and a 4-byte lead it moves 3 and counts once.
    position += length < size() - position ? length : size() - position;
    ++count;
  }
  return count;
}
