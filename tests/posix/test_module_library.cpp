// A tiny library that the dynamic-module tests load at run time.

extern "C" {

__attribute__((visibility("default"))) int oskel_test_module_answer() { return 42; }

}  // extern "C"

// An exported symbol whose value is 0: the loader finds it, yet its address reads as null.
asm(".globl oskel_test_module_null\n.set oskel_test_module_null, 0");
