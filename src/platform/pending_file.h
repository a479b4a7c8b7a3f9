#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.h"

namespace kelvane {

// A new file that has no name while it is incomplete: created unnamed (O_TMPFILE) in its folder,
// so that a failure, a stop or a kill leaves nothing behind and parallel runs cannot meet. Where
// the file system refuses unnamed files, it is a named file held under an exclusive lock.
// Unless it is published or released, it discards itself when it goes: overwritten (where asked),
// then its name removed and closed, so a run that ends early never just lets a copy go.
class PendingFile {
 public:
  // Overwrites the whole file; its failure leaves the discard to go on.
  using Wipe = std::function<void(File&)>;

  // How a pending file is named where the file system has no unnamed files.
  struct Named {
    // Under a unique hidden name.
    explicit Named(Wipe wipe) : wipeLeftover(std::move(wipe)) {}
    // What killed runs left is overwritten with this, then removed.
    Wipe wipeLeftover;
    // Empty: a unique hidden name, made once the leftovers (see Leftovers) are gone. Else this
    // one name, which runs in the folder take in turn, each holding it locked; a file found there
    // that is not empty is a killed run's, and goes first.
    std::string fixedName;
    // Before the fixed name is taken: false gives up (the caller has told why).
    std::function<bool()> mayTakeFixedName;
    // While another run holds the fixed name, every 100 ms: true to go on waiting.
    std::function<bool()> whileHeldElsewhere;
    // The error when a leftover at the fixed name cannot be removed.
    std::string leftoverNotRemoved;
  };

  // A new, owner-only file in `folder` with no name while it is incomplete: unnamed where the
  // file system has such files, else named as `named` says. `label` names it in errors. Nothing
  // when the fixed name is given up.
  static std::optional<PendingFile> Create(const Folder& folder, const std::string& label,
                                           const Named& named);
  // A run's result, to take the place of the file `path` leads to once whole: made in the folder
  // the path names now (links followed to their last target), once what stands there is known to
  // be replaceable. `name` gets the name it is to take there. Leftovers met on the way are wiped
  // with `wipeLeftover`; the result itself, if discarded, with `wipeDiscarded` where given.
  static PendingFile CreateResult(const std::string& path, std::string& name,
                                  const Wipe& wipeLeftover, Wipe wipeDiscarded);
  // An unnamed file in `folder`, or nothing where the file system refuses unnamed files.
  static std::optional<PendingFile> CreateUnnamed(const Folder& folder, const std::string& label);
  // A new file under a unique hidden name in `folder`, locked for as long as it is open.
  static PendingFile CreateUniquelyNamed(const Folder& folder, const std::string& label);
  // The regular file `name` in `folder`, created owner-only where missing, held under an
  // exclusive lock: a link standing at the name is removed first, and only the file the name
  // still means once locked is taken. Nothing while another holder has it locked.
  static std::optional<PendingFile> OpenLocked(const Folder& folder, const std::string& name,
                                               const std::string& label);
  // Files that stood in for unnamed ones in runs that were killed: hidden, owner-only files of
  // our name pattern in `folder` with no other name, that no run holds. Each is held locked. A
  // folder that cannot be listed has none.
  static std::vector<PendingFile> Leftovers(const Folder& folder);

  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() { Discard(); }

  // How to overwrite it should it be discarded.
  void WipeWhenDiscarded(Wipe wipe) { wipe_ = std::move(wipe); }
  // For a file that holds a secret: once published, only its owner may read it, whatever it
  // replaced.
  void KeepOwnerOnly() { ownerOnly_ = true; }

  File& Contents() noexcept { return file_; }
  const File& Contents() const noexcept { return file_; }
  const Folder& InFolder() const noexcept { return folder_; }
  // Its name in the folder, or nothing while it has none.
  const std::optional<std::string>& Name() const noexcept { return name_; }

  // Makes the whole file `name` in its folder in one step, replacing what stands there: it takes
  // the permission bits (and, where allowed, the owner) of the file it replaces, or the bits a
  // new file gets; its data reaches the disk before the name does, and the folder after.
  void Publish(const std::string& name);
  // The same where no file stands at `name`, one that may come there meanwhile included: the name
  // is taken by one system call that never replaces. False where a file stands there: nothing is
  // published, and the file is still pending.
  [[nodiscard]] bool PublishNew(const std::string& name);
  // Removes its name, if it has one and the name still means this file, then closes it, without
  // overwriting it; false when the name could not be removed. An unnamed file is freed by its
  // close.
  bool Release();

 private:
  PendingFile(Folder folder, std::optional<std::string> name, File file)
      : folder_(std::move(folder)), name_(std::move(name)), file_(std::move(file)) {}
  // Publishing's steps that differ by system. Refuses a name that can be no file's, and gives
  // the result what it takes over from the file it replaces; whether a file stands at `name`.
  bool PrepareToReplace(const std::string& name, const std::string& target);
  // Gives the synced result its name. False where it went into the file there instead, as
  // Windows must for an output another program holds, and was released.
  bool TakeName(const std::string& name, const std::string& target, bool replaces);
  // Gives the synced result its name where no file has it, in one step; false where one does.
  bool TakeFreeName(const std::string& name, const std::string& target);
  // Publish, or PublishNew unless `mayReplace`.
  bool PublishAs(const std::string& name, bool mayReplace);
  // The names in `folder` that UniqueHiddenName could have given; none where it cannot be listed.
  static std::vector<std::string> HiddenNamesIn(const Folder& folder);
  // The file `name` in `folder`, held, if it is a leftover: owner-only, of no other name, and
  // held by no run.
  static std::optional<PendingFile> OpenLeftover(const Folder& folder, const std::string& name);
  // An unnamed file is named through the process's view of its descriptor.
  void LinkUnder(const std::string& name);
  // Overwritten where asked, then released; the failure that ended the run is the one to report.
  void Discard() noexcept;
  // Removes its own name, while the name still means this file; false when it could not.
  bool RemoveOwnName();
  // The fixed name of `named`, once no other run holds it and what a killed run left is gone.
  static std::optional<PendingFile> TakeFixedName(const Folder& folder, const std::string& label,
                                                  const Named& named);
  // Whether a file that could not be overwritten keeps its name, for a later run to find.
  static const bool kUnwipedStaysForLater;

  Folder folder_;
  std::optional<std::string> name_;
  File file_;
  Wipe wipe_;
  bool ownerOnly_ = false;
};

// A hidden name no other file in `folder` has: ".kelvane-" and six random characters.
std::string UniqueHiddenName();
// Whether `name` has the form UniqueHiddenName gives.
bool IsUniqueHiddenName(std::string_view name);

}  // namespace kelvane
