#pragma once

#include <string>

// The whole content of a file, byte for byte; "" when it cannot be read.
std::string read_file(const std::string& path);
