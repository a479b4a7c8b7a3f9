// The keystream over one 2048-byte block: one draw at a time against the lane-parallel form.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "keystream/random_source.h"

namespace {

using Block = std::array<std::uint8_t, 2048>;

void StepByStep(kelvane::TRandomSource& source, Block& block) {
  for (auto& byte : block) byte ^= static_cast<std::uint8_t>(source.NextBelow(256));
}

void BM_KeystreamStepByStep(benchmark::State& state) {
  Block block{};
  kelvane::TRandomSource source;
  source.SetSeed(979899);
  for (auto _ : state) {
    StepByStep(source, block);
    benchmark::DoNotOptimize(block);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * block.size());
}
BENCHMARK(BM_KeystreamStepByStep);

void BM_KeystreamLanes(benchmark::State& state) {
  Block block{};
  kelvane::TRandomSource source;
  source.SetSeed(979899);
  for (auto _ : state) {
    kelvane::XorKeystream(source, block.data(), block.size());
    benchmark::DoNotOptimize(block);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * block.size());
}
BENCHMARK(BM_KeystreamLanes);

// Both forms must give the same bytes, or the comparison means nothing.
bool SameOutput() {
  Block fast{}, slow{};
  for (std::size_t i = 0; i < fast.size(); ++i)
    fast[i] = slow[i] = static_cast<std::uint8_t>(i * 7);
  kelvane::TRandomSource a, b;
  a.SetSeed(-12345);
  b.SetSeed(-12345);
  for (int round = 0; round < 3; ++round) {
    kelvane::XorKeystream(a, fast.data(), fast.size());
    StepByStep(b, slow);
  }
  return fast == slow && a.State() == b.State();
}

}  // namespace

int main(int argc, char** argv) {
  if (!SameOutput()) {
    std::fputs("the two keystreams differ\n", stderr);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
