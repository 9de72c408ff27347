// A tiny shared library for the module-loading tests: one plain C export.
extern "C" __attribute__((visibility("default"))) int drovakTestAdd(int a, int b) { return a + b; }
