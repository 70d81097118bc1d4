#include <benchmark/benchmark.h>

// The one entry point of the benchmark program; each bench/*.cpp only registers benchmarks.
BENCHMARK_MAIN();
