#include "posix/posix_module.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <string>

#include "support/run_in_child.h"
#include "support/what_of.h"

namespace {

// A library every Debian system has.
const char kLibrary[] = "libm.so.6";
const char kTestModule[] = OSKEL_TEST_MODULE_PATH;

bool loaded(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

TEST(PosixModule, LoadsALibraryAndFindsItsSymbols) {
  posix::posix_module_t module{std::string(kLibrary)};
  auto* cosine = reinterpret_cast<double (*)(double)>(module.GetSymbol("cos"));
  ASSERT_NE(nullptr, cosine);
  EXPECT_DOUBLE_EQ(1.0, cosine(0.0));

  posix::posix_module_t wide{std::wstring(L"libm.so.6")};
  EXPECT_EQ(module.GetSymbol("cos"), wide.GetSymbol("cos"));
}

// The loader keeps its last error per thread until it is read: a lookup must not take an earlier
// failure for its own.
TEST(PosixModule, AnEarlierLoaderErrorDoesNotFailAGoodLookup) {
  ASSERT_EQ(nullptr, dlopen("/nonexistent.so", RTLD_NOW));
  posix::posix_module_t module{std::string(kLibrary)};
  ASSERT_EQ(nullptr, dlopen("/nonexistent.so", RTLD_NOW));
  EXPECT_NE(nullptr, module.GetSymbol("cos"));
}

TEST(PosixModule, MissingSymbolNamesItAndTheLoadersReason) {
  posix::posix_module_t module{std::string(kLibrary)};
  const std::string text = what_of([&] { module.GetSymbol("no_such_sym"); });
  // The loader names the library by the path it found it at.
  const std::string head = "Failed to load no_such_sym. Error = /";
  const std::string tail = "/libm.so.6: undefined symbol: no_such_sym\n";
  EXPECT_EQ(head, text.substr(0, head.size())) << text;
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(tail, text.substr(text.size() - tail.size())) << text;
}

TEST(PosixModule, ASymbolWhoseValueIsNullCountsAsMissing) {
  posix::posix_module_t module{std::string(kTestModule)};
  EXPECT_EQ("Failed to load oskel_test_module_null. Error = \n",
            what_of([&] { module.GetSymbol("oskel_test_module_null"); }));
}

TEST(PosixModule, MissingLibraryThrowsWithThePathAndTheLoadersText) {
  EXPECT_EQ(
      "Dynamic library cannot be loaded. Path to library: [/nonexistent.so]. Error: [/nonexistent.so: cannot "
      "open shared object file: No such file or directory]",
      what_of([] { posix::posix_module_t module{std::string("/nonexistent.so")}; }));
}

// Loaded with RTLD_GLOBAL, the module's symbols serve every later lookup in the process while it is
// open; its destructor gives back exactly the one reference it took.
TEST(PosixModule, SymbolsAreGlobalWhileLoadedAndTheHandleIsClosedOnce) {
  ASSERT_FALSE(loaded(kTestModule));
  {
    posix::posix_module_t module{std::string(kTestModule)};
    auto* answer = reinterpret_cast<int (*)()>(module.GetSymbol("oskel_test_module_answer"));
    EXPECT_EQ(42, answer());
    // Asked from the main program, the loader would pin the library for good: ask in a child.
    EXPECT_EQ("", test_child::run_in_child([answer] {
                return dlsym(RTLD_DEFAULT, "oskel_test_module_answer") == reinterpret_cast<void*>(answer)
                           ? std::string()
                           : std::string("the symbol is not global");
              }));
  }
  EXPECT_FALSE(loaded(kTestModule));

  void* extra = dlopen(kTestModule, RTLD_NOW);
  ASSERT_NE(nullptr, extra);
  { posix::posix_module_t module{std::string(kTestModule)}; }
  EXPECT_TRUE(loaded(kTestModule)) << "the module closed more than its own reference";
  dlclose(extra);
  EXPECT_FALSE(loaded(kTestModule));
}

}  // namespace
