#pragma once

#include <cstdint>

// Heap allocations through operator new since the program started. Linking allocation_counter.cpp
// replaces the global operator new and delete with counting ones.
uint64_t allocation_count();
