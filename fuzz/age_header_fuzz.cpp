// Feeds any bytes to the strong format's readers: the form test, the armor and the header. They
// may refuse what they read, as AgeError, but never crash, hang or read past their limits; what
// a header they take says must come out the same when written again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "age/age_error.h"
#include "age/armor.h"
#include "age/byte_stream.h"
#include "age/header.h"

namespace {

class MemorySource : public kelvane::age::ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t Read(std::uint8_t* out, std::size_t count) override {
    const std::size_t take = std::min(count, size_ - at_);
    std::copy_n(data_ + at_, take, out);
    at_ += take;
    return take;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvane::age;
  MemorySource memory(data, size);
  // Small buffers, so lines cross their ends.
  BufferedSource outer(memory, 7);
  try {
    std::unique_ptr<ArmorSource> armor;
    std::unique_ptr<BufferedSource> inner;
    BufferedSource* source = &outer;
    if (DetectAgeForm(outer.Peek(64)) == AgeForm::Armored) {
      armor = std::make_unique<ArmorSource>(outer, "fuzz");
      inner = std::make_unique<BufferedSource>(*armor, 13);
      source = inner.get();
    }
    const Header header = ReadHeader(*source, "fuzz");
    if (header.stanzas.empty() || header.stanzas.size() > MaxStanzas ||
        HeaderText(header.stanzas) != header.macCovered) {
      std::abort();
    }
    // The rest of the armor, to its end line.
    std::uint8_t rest[256];
    while (source->ReadFully(rest, sizeof rest) == sizeof rest) {
    }
  } catch (const AgeError&) {
  }
  return 0;
}
