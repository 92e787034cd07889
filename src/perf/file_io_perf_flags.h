#pragma once

#include <cstdint>

// Which file-I/O performance events are switched on for one open POSIX file; a new record has every
// event off.
class CFileIoPerfFlags {
 public:
  // The default of the agent option MaxRwFlushCntr.
  static constexpr int32_t kDefaultMaxRwFlushCntr = 1000;
  // Where Load takes MaxRwFlushCntr from. The agent options sit above this layer; their object fills
  // the hook when it is made, and until then Load uses the default.
  static void SetMaxRwFlushCntrSource(int32_t (*source)());

  CFileIoPerfFlags();

  // Fills the record from the performance log's enable set; the flush interval is the agent option
  // MaxRwFlushCntr when read or write events are on, else 0.
  void Load();

  bool write;
  bool seek;
  bool read;
  bool set_size;
  bool flush;
  bool close;
  int32_t MaxRwFlushCntr;
  bool range;
};
