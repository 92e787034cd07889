#pragma once

// Whether this test program is built with AddressSanitizer or ThreadSanitizer. Such a build runs
// several times slower (ThreadSanitizer ten times or more), so a test with a budget of rounds, seconds
// or bytes scales its work by the build and keeps the same check.
namespace test_build {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
#else
inline constexpr bool kSanitizerBuild = false;
#endif

}  // namespace test_build
