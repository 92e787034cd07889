// A digest or identifier value with its kind. Up to 16 bytes are held inside the value; longer
// values live in one heap block.
#pragma once

#include <cstdint>
#include <string>

enum EDigestType : std::uint8_t {
  EDigestType_Md5 = 0,
  EDigestType_Blake3_128 = 1,
  EDigestType_Uuid = 2,
  EDigestType_Sha256 = 3,
  EDigestType_Empty = 15,
};

class CDigestValue {
 public:
  // Lengths must stay below 2^24: the heap block's capacity is kept in a 24-bit field.
  static const std::uint64_t kMaxSize = (std::uint64_t(1) << 24) - 1;

  // Empty: size 0, kind "empty".
  CDigestValue();
  // size zero bytes of the given kind; a size above kMaxSize throws exc::runtime_exc_t.
  CDigestValue(std::uint64_t size, EDigestType type);
  CDigestValue(const CDigestValue& other);
  CDigestValue& operator=(const CDigestValue& other);
  ~CDigestValue();

  std::uint64_t Size() const;
  std::uint8_t* Data();
  const std::uint8_t* Data() const;
  std::uint8_t* End();
  const std::uint8_t* End() const;
  EDigestType GetType() const;

 private:
  struct heap_t {
    std::uint8_t* data;
    std::uint64_t length;
  };
  union storage_t {
    std::uint8_t bytes[16];
    heap_t heap;
  };

  // The low three bytes are the size field (the length when inline, the heap block's capacity
  // otherwise), the high byte the kind; built byte by byte so it does not depend on byte order.
  std::uint32_t SizeField() const;
  void SetSizeField(std::uint32_t size);
  bool IsInline() const;
  void Reset();
  void Resize(std::uint64_t size);
  void CopyFrom(const CDigestValue& other);

  storage_t m_storage;
  std::uint8_t m_size_and_type[4];
};

namespace util {
// Two lower-case hex digits per byte, or "NULL" for an empty digest.
std::string digest_to_hex(const CDigestValue& digest);
}  // namespace util
