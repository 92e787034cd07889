/*
 * Holds a 32-bit attribute word and offers it as flag tests, bit edits and a raw value. Each query
 * masks a single constant. Only FromRaw and GetValidBits drop undefined bits; the constructors,
 * assignment and Add store bits as given. Serialize and DeSerialize move the word as its raw
 * bytes, and their failures are rethrown with the method's own message added.
 */
#include "fs/file_attributes.h"

#include <exception>

#include "exc/rethrow.h"

CFileAttributes::CFileAttributes() : m_value(0) {}

CFileAttributes::CFileAttributes(uint32_t value) : m_value(value) {}

CFileAttributes& CFileAttributes::operator=(uint32_t value) {
  m_value = value;
  return *this;
}

uint32_t CFileAttributes::GetValue() const { return m_value; }
void CFileAttributes::Add(uint32_t bits) { m_value |= bits; }
// Remove(kHidden) on 0x23 leaves 0x21; bits that were not set stay clear.
void CFileAttributes::Remove(uint32_t bits) { m_value &= ~bits; }
void CFileAttributes::Clear() { m_value = 0; }

bool CFileAttributes::IsReadOnly() const { return (m_value & kReadOnly) != 0; }
bool CFileAttributes::IsHidden() const { return (m_value & kHidden) != 0; }
bool CFileAttributes::IsSystem() const { return (m_value & kSystem) != 0; }
bool CFileAttributes::IsArchive() const { return (m_value & kArchive) != 0; }
bool CFileAttributes::IsNormal() const { return (m_value & kNormal) != 0; }
bool CFileAttributes::IsTemporary() const { return (m_value & kTemporary) != 0; }
bool CFileAttributes::IsOffline() const { return (m_value & kOffline) != 0; }
bool CFileAttributes::IsNotContentIndexed() const { return (m_value & kNotContentIndexed) != 0; }
bool CFileAttributes::IsDirectory() const { return (m_value & kDirectory) != 0; }
bool CFileAttributes::IsReparsePoint() const { return (m_value & kReparsePoint) != 0; }
bool CFileAttributes::IsEncrypted() const { return (m_value & kEncrypted) != 0; }

// 0x10021 gives 0x21, because bit 16 is not one of the flags.
uint32_t CFileAttributes::GetValidBits() const { return m_value & kValidBits; }

CFileAttributes CFileAttributes::FromRaw(uint32_t raw) { return CFileAttributes(raw & kValidBits); }

void CFileAttributes::Serialize(io::binary_stream_base_t& stream) const {
  try {
    // sizeof m_value is four bytes, written as they lie in memory, so the layout follows the
    // host's byte order.
    stream.write_exact(&m_value, sizeof m_value);
  } catch (const std::exception& e) {
    exc::rethrow_with_message("CFileAttributes::Serialize: Can't serialize data.", e);
  }
}

void CFileAttributes::DeSerialize(io::binary_stream_base_t& stream) {
  try {
    // The whole word is replaced; no earlier bits are merged in.
    stream.read_exact(&m_value, sizeof m_value);
  } catch (const std::exception& e) {
    exc::rethrow_with_message("CFileAttributes::DeSerialize: Can't deserialize data.", e);
  }
}

CFileAttributes CFileAttributes::DeSerializeNew(io::binary_stream_base_t& stream) {
  // Starts from zero so the object is defined before the read.
  CFileAttributes attributes;
  attributes.DeSerialize(stream);
  return attributes;
}
