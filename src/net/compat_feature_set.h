#pragma once

#include <cstdint>

// The features two ends of the agent's protocol agreed on in the compatibility handshake. The
// handshake only negotiates the mask; the users of a connection ask it for the bits they need.
class CCompatFeatureSet {
 public:
  CCompatFeatureSet() : m_mask(0) {}
  explicit CCompatFeatureSet(uint32_t mask) : m_mask(mask) {}

  void Clear() { m_mask = 0; }
  // True when any of the given bits is set.
  bool Has(uint32_t bits) const { return (m_mask & bits) != 0; }
  void Add(uint32_t bits) { m_mask |= bits; }
  uint32_t GetMask() const { return m_mask; }

 private:
  uint32_t m_mask;
};
