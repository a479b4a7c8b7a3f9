// The parts of a pending file that every system shares.
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/pending_file.h"

namespace kelvane {

namespace {
constexpr std::string_view kHiddenPrefix = ".kelvane-";
constexpr std::size_t kRandomLetters = 6;
}  // namespace

std::string UniqueHiddenName() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::string name(kHiddenPrefix);
  for (std::size_t i = 0; i < kRandomLetters; ++i) {
    name += kLetters[engine() % (sizeof kLetters - 1)];
  }
  return name;
}

bool IsUniqueHiddenName(std::string_view name) {
  return name.size() == kHiddenPrefix.size() + kRandomLetters && name.starts_with(kHiddenPrefix);
}

std::optional<PendingFile> PendingFile::Create(const Folder& folder, const std::string& label,
                                               const Named& named) {
  if (std::optional<PendingFile> unnamed = CreateUnnamed(folder, label)) return unnamed;
  if (!named.fixedName.empty()) return TakeFixedName(folder, label, named);
  for (PendingFile& leftover : Leftovers(folder)) {
    leftover.WipeWhenDiscarded(named.wipeLeftover);
    // Released by its discard, wiped or not: it is not this run's failure.
  }
  return CreateUniquelyNamed(folder, label);
}

PendingFile PendingFile::CreateResult(const std::string& path, std::string& name,
                                      const Wipe& wipeLeftover, Wipe wipeDiscarded) {
  const FolderAndName target = ResolveWriteTarget(path);
  const Folder folder = Folder::Open(target.folder, path);
  RequireReplaceable(folder, target.name);
  // With no fixed name it is always made.
  std::optional<PendingFile> result = Create(folder, path, Named(wipeLeftover));
  result->WipeWhenDiscarded(std::move(wipeDiscarded));
  name = target.name;
  return std::move(*result);
}

std::optional<PendingFile> PendingFile::TakeFixedName(const Folder& folder,
                                                      const std::string& label,
                                                      const Named& named) {
  if (named.mayTakeFixedName && !named.mayTakeFixedName()) return std::nullopt;
  for (;;) {
    std::optional<PendingFile> taken = OpenLocked(folder, named.fixedName, label);
    if (!taken) {
      if (!named.whileHeldElsewhere || !named.whileHeldElsewhere()) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    const FileStatus own = taken->Contents().Status();
    if (own.size == 0 && own.links == 1) return taken;
    // Left by a run that was killed: it may hold a user's data, so it is overwritten first. A
    // file with other names is none of ours: only this name goes.
    if (own.links == 1 && named.wipeLeftover) named.wipeLeftover(taken->Contents());
    if (!taken->Release()) throw std::runtime_error(named.leftoverNotRemoved);
  }
}

void PendingFile::Publish(const std::string& name) { PublishAs(name, true); }

bool PendingFile::PublishNew(const std::string& name) { return PublishAs(name, false); }

bool PendingFile::PublishAs(const std::string& name, bool mayReplace) {
  const std::string target = folder_.PathOf(name);
  const bool replaces = PrepareToReplace(name, target);
  if (replaces && !mayReplace) return false;
  // The data reaches the disk before the name does.
  file_.Sync();
  if (mayReplace) {
    if (!TakeName(name, target, replaces)) return true;  // written into the file there instead
  } else if (!TakeFreeName(name, target)) {
    return false;
  }
  name_.reset();  // the name is the result's now, not this pending file's to remove
  wipe_ = nullptr;
  if (file_.IsOpen()) file_.Close();
  // And the folder after it.
  folder_.Sync();
  return true;
}

std::vector<PendingFile> PendingFile::Leftovers(const Folder& folder) {
  std::vector<PendingFile> found;
  for (const std::string& name : HiddenNamesIn(folder)) {
    try {
      if (std::optional<PendingFile> leftover = OpenLeftover(folder, name)) {
        found.push_back(std::move(*leftover));
      }
    } catch (const std::exception&) {
      // One that cannot be looked at stays as it is; it is not this run's failure.
    }
  }
  return found;
}

bool PendingFile::Release() {
  wipe_ = nullptr;
  bool removed = true;
  if (name_) {
    removed = RemoveOwnName();
    name_.reset();
  }
  file_.Close();
  return removed;
}

void PendingFile::Discard() noexcept {
  bool wiped = true;
  try {
    // A result whose publishing failed after it took its name is closed: it is the output now.
    if (wipe_ && file_.IsOpen()) wipe_(file_);
  } catch (...) {
    wiped = false;
  }
  wipe_ = nullptr;
  try {
    if (name_ && file_.IsOpen() && (wiped || !kUnwipedStaysForLater)) RemoveOwnName();
  } catch (...) {
  }
  name_.reset();
  try {
    if (file_.IsOpen()) file_.Close();
  } catch (...) {
  }
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : folder_(other.folder_),
      name_(std::exchange(other.name_, std::nullopt)),
      file_(std::move(other.file_)),
      wipe_(std::exchange(other.wipe_, nullptr)),
      ownerOnly_(other.ownerOnly_) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    Discard();
    folder_ = other.folder_;
    name_ = std::exchange(other.name_, std::nullopt);
    file_ = std::move(other.file_);
    wipe_ = std::exchange(other.wipe_, nullptr);
    ownerOnly_ = other.ownerOnly_;
  }
  return *this;
}

}  // namespace kelvane
