#pragma once

#include <cstdint>

// Performance event ids are 32-bit: the id with its low 8 bits cleared is the event's group (the
// group base, 0xGG00), the low 8 bits are the event's number within the group.
namespace perf {

// The 256 events of one group, one bit each. Every operation taking an id uses only the id's low 8
// bits, so any id of the group may be passed. The test is inline: it runs before every event the
// library could write.
class CEventGroupMask {
 public:
  CEventGroupMask() : m_words{0, 0, 0, 0} {}

  void ResetAll() { m_words[0] = m_words[1] = m_words[2] = m_words[3] = 0; }
  void SetAll() { m_words[0] = m_words[1] = m_words[2] = m_words[3] = ~uint64_t(0); }
  void Set(int id) { m_words[word(id)] |= bit(id); }
  void Reset(int id) { m_words[word(id)] &= ~bit(id); }
  bool Test(int id) const { return (m_words[word(id)] & bit(id)) != 0; }
  bool Any() const { return (m_words[0] | m_words[1] | m_words[2] | m_words[3]) != 0; }

 private:
  static unsigned word(int id) { return (static_cast<uint32_t>(id) & 0xFF) >> 6; }
  static uint64_t bit(int id) { return uint64_t(1) << (static_cast<uint32_t>(id) & 0x3F); }

  uint64_t m_words[4];
};

// The pipeline's processors each have an enter and an exit event: with base 0x2086
// ("EPipelineProcessorItemEnter_0") or 0x2087 ("EPipelineProcessorItemExit_0") and index 0 to 11 this
// gives processor `index`'s event.
inline int32_t GetProcessorItemEvent(int32_t base, int32_t index) { return base + 2 * index; }

}  // namespace perf
