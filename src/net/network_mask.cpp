/*
 * Converts network masks between the prefix-length form and the IPv4 and IPv6 mask forms, and
 * writes the prefix length to binary streams. FromIpV4Mask and FromIpV6MaskText accept only masks
 * whose one bits form a single leading run, and they count those bits with BitLength. ToIpV4Mask
 * builds the mask back from the length. ReadIpV6Groups expands a colon text, "::" included, into
 * eight groups before they are checked.
 */
#include "net/network_mask.h"

#include <arpa/inet.h>

#include <exception>
#include <sstream>
#include <vector>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "text/split_join.h"

namespace io {
namespace net {

namespace {

const std::size_t kIpV6Groups = 8;

// Gives the position of the highest set bit: 0 gives 0, 0xFF gives 8 and 0x80000000 gives 32.
int BitLength(uint32_t value) {
  int length = 0;
  for (; value != 0; value >>= 1) {
    ++length;
  }
  return length;
}

[[noreturn]] void ThrowNotValidMask() { throw exc::runtime_exc_t("Not a valid network mask."); }

[[noreturn]] void ThrowInvalidMask() { throw exc::runtime_exc_t("Invalid network mask."); }

// Fills the groups from the parts: the groups before the first empty part from the left, the groups
// after the last empty part from the right.
void ReadIpV6Groups(const std::vector<std::string>& parts, uint16_t (&groups)[kIpV6Groups]) {
  const std::size_t count = parts.size();
  std::size_t empty_at = count;
  for (std::size_t i = 0; i < count; ++i) {
    if (parts[i].empty()) {
      empty_at = i;
      break;
    }
    // Checked before the write, so a ninth group ahead of any empty part is refused before it can
    // land outside the eight-element array.
    if (i >= kIpV6Groups) {
      ThrowInvalidMask();
    }
    groups[i] = ParseIPv6Group(parts[i]);
  }
  if (empty_at == count) {
    return;
  }
  std::size_t group = kIpV6Groups;
  for (std::size_t j = count - 1; j > empty_at; --j) {
    if (parts[j].empty()) {
      break;
    }
    if (group == 0) {
      ThrowInvalidMask();
    }
    // With more than eight groups on both sides together the right side overwrites the left.
    groups[--group] = ParseIPv6Group(parts[j]);
  }
}

}  // namespace

CNetworkMask::CNetworkMask() : m_prefixLength(0) {}

CNetworkMask::CNetworkMask(int32_t prefixLength) : m_prefixLength(prefixLength) {}

int32_t CNetworkMask::GetPrefixLength() const { return m_prefixLength; }

std::string CNetworkMask::ToString() const { return std::to_string(m_prefixLength); }

CNetworkMask CNetworkMask::FromIpV4Mask(const CIpV4Address& mask) {
  try {
    const uint32_t value = ntohl(mask.GetNetworkOrderAddress());
    const uint32_t complement = ~value;
    if ((complement & (complement + 1)) != 0) {
      ThrowNotValidMask();
    }
    return CNetworkMask(32 - BitLength(complement));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to parse ip v4 network mask [%1].", mask.ToString(), e);
  }
}

CIpV4Address CNetworkMask::ToIpV4Mask() const {
  // 32 is handled before the shift because shifting a 32-bit value by 32 is undefined; a length of
  // 20 shifts to 0xFFFFF000, which is 255.255.240.0.
  if (m_prefixLength >= 32) {
    return CIpV4Address(0xFFFFFFFFu);
  }
  if (m_prefixLength <= 0) {
    return CIpV4Address(0);
  }
  return CIpV4Address(htonl(0xFFFFFFFFu << (32 - m_prefixLength)));
}

CNetworkMask CNetworkMask::FromIpV6MaskText(const std::string& text) {
  try {
    std::vector<std::string> parts;
    util::split(text, ':', parts, true);
    if (parts.empty()) {
      ThrowInvalidMask();
    }
    uint16_t groups[kIpV6Groups] = {0, 0, 0, 0, 0, 0, 0, 0};
    ReadIpV6Groups(parts, groups);

    int32_t prefix_length = 0;
    for (std::size_t g = 0; g < kIpV6Groups; ++g) {
      // The complement is cut to 16 bits, and so is its sum with 1, so an all-zero group, with
      // complement 0xFFFF, passes the run check.
      const uint32_t complement = static_cast<uint16_t>(~groups[g]);
      if ((complement & (complement + 1) & 0xFFFFu) != 0) {
        ThrowNotValidMask();
      }
      if (groups[g] == 0xFFFF) {
        prefix_length += 16;
        continue;
      }
      // The first partial group adds its leading ones, and only zero groups may follow it:
      // "ffff:ff00::" gives 16 + 8 = 24, while "ff00:ffff::" fails.
      prefix_length += 16 - BitLength(complement);
      for (std::size_t later = g + 1; later < kIpV6Groups; ++later) {
        if (groups[later] != 0) {
          ThrowNotValidMask();
        }
      }
      break;
    }
    return CNetworkMask(prefix_length);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to parse ip v6 network mask [%1].", text, e);
  }
}

bool CNetworkMask::operator==(const CNetworkMask& other) const {
  return m_prefixLength == other.m_prefixLength;
}

bool CNetworkMask::operator!=(const CNetworkMask& other) const { return !(*this == other); }

void CNetworkMask::Serialize(io::binary_stream_base_t& stream) const {
  // Writes the raw bytes of the int32 in host order with no conversion; Deserialize reads them
  // back the same way.
  stream.write_exact(&m_prefixLength, sizeof m_prefixLength);
}

void CNetworkMask::Deserialize(io::binary_stream_base_t& stream) {
  stream.read_exact(&m_prefixLength, sizeof m_prefixLength);
}

uint16_t ParseIPv6Group(const std::string& text) {
  unsigned short value = 0;
  std::istringstream in(text);
  in >> std::hex >> value;
  return value;
}

}  // namespace net
}  // namespace io
