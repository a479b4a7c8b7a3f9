#include "runs/run_observer.h"

namespace kelvane {

int ShareDone(std::uint64_t done, std::uint64_t total, int whole) {
  if (done >= total) return whole;
  return static_cast<int>(static_cast<long double>(done) * whole / total);
}

}  // namespace kelvane
