#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace kelvane {

// A new file that has no name while it is incomplete: created unnamed (O_TMPFILE) in its folder,
// so that a failure, a stop or a kill leaves nothing behind and parallel runs cannot meet. Where
// the file system refuses unnamed files, it is a named file held under an exclusive lock.
class PendingFile {
 public:
  // An unnamed file in `folder`, or nothing where the file system refuses unnamed files. `label`
  // names it in errors; `mode` is its permission bits.
  static std::optional<PendingFile> CreateUnnamed(const Folder& folder, const std::string& label,
                                                  mode_t mode);
  // A new file under a unique hidden name in `folder`, locked for as long as it is open.
  static PendingFile CreateUniquelyNamed(const Folder& folder, const std::string& label,
                                         mode_t mode);
  // Takes over `file`, open and locked, which stands under `name` in `folder`.
  PendingFile(Folder folder, std::optional<std::string> name, File file)
      : folder_(std::move(folder)), name_(std::move(name)), file_(std::move(file)) {}

  File& Contents() noexcept { return file_; }
  const File& Contents() const noexcept { return file_; }
  const Folder& InFolder() const noexcept { return folder_; }
  // Its name in the folder, or nothing while it has none.
  const std::optional<std::string>& Name() const noexcept { return name_; }

  // Makes the whole file `name` in its folder in one step, replacing what stands there: it takes
  // the permission bits (and, where allowed, the owner) of the file it replaces, or the bits a
  // new file gets; its data reaches the disk before the name does, and the folder after.
  void Publish(const std::string& name);
  // Removes its name, if it has one and the name still means this file, then closes it; false
  // when the name could not be removed. An unnamed file is freed by its close.
  bool Release();
  // Releases it without a word: for a run that is already failing.
  void Abandon() noexcept;

 private:
  Folder folder_;
  std::optional<std::string> name_;
  File file_;
  // An unnamed file is named through the process's view of its descriptor.
  void LinkUnder(const std::string& name);
};

// A hidden name no other file in `folder` has: ".kelvane-" and six random characters.
std::string UniqueHiddenName();
// Whether `name` has the form UniqueHiddenName gives.
bool IsUniqueHiddenName(std::string_view name);

}  // namespace kelvane
