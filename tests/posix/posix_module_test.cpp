#include "posix/posix_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A library every Debian system has.
const char kLibrary[] = "libm.so.6";

TEST(PosixModule, LoadsALibraryAndFindsItsSymbols) {
  posix::posix_module_t module{std::string(kLibrary)};
  auto* cosine = reinterpret_cast<double (*)(double)>(module.GetSymbol("cos"));
  ASSERT_NE(nullptr, cosine);
  EXPECT_DOUBLE_EQ(1.0, cosine(0.0));

  posix::posix_module_t wide{std::wstring(L"libm.so.6")};
  EXPECT_EQ(module.GetSymbol("cos"), wide.GetSymbol("cos"));
}

TEST(PosixModule, MissingSymbolNamesItAndTheLoadersReason) {
  posix::posix_module_t module{std::string(kLibrary)};
  try {
    module.GetSymbol("no_such_symbol_here");
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    // The loader names the library by the path it found it at.
    const std::string text = e.what();
    const std::string head = "Failed to load no_such_symbol_here. Error = /";
    const std::string tail = "/libm.so.6: undefined symbol: no_such_symbol_here\n";
    EXPECT_EQ(head, text.substr(0, head.size())) << text;
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(tail, text.substr(text.size() - tail.size())) << text;
  }
}

TEST(PosixModule, MissingLibraryThrowsWithThePath) {
  try {
    posix::posix_module_t module{std::string("/nonexistent/lib.so")};
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_EQ(
        "Dynamic library cannot be loaded. Path to library: [/nonexistent/lib.so]. Error: "
        "[/nonexistent/lib.so: "
        "cannot open shared object file: No such file or directory]",
        std::string(e.what()));
  }
}

}  // namespace
