#pragma once

#include <cstdint>

// Which file-I/O performance events are switched on for one open POSIX file; a new record has every
// event off.
class CFileIoPerfFlags {
 public:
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
