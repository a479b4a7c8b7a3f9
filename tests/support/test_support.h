#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/descriptor.h"
#include "platform/file_faults.h"
#include "runs/run_observer.h"

namespace kelvane::testing {

// A fresh folder that is the current directory for the test's life; the former one comes back.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// A tmpfs of `bytes` mounted at `path` while it lives; only root can mount, so Mounted() tells
// whether the test can go on (Reason() says why not).
class ScopedTmpfs {
 public:
  ScopedTmpfs(const std::filesystem::path& path, std::uint64_t bytes);
  ~ScopedTmpfs();
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }
  // Remounts it read-only.
  bool MakeReadOnly();

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string reason_;
};

// A fault hook that needs only the operation and the path.
using SimpleFaultHook = std::function<int(FileOp op, const std::string& path)>;

// Installs a fault hook for its life.
class ScopedFaults {
 public:
  explicit ScopedFaults(FaultHook hook) { SetFaultHook(std::move(hook)); }
  explicit ScopedFaults(SimpleFaultHook hook)
      : ScopedFaults(FaultHook([hook](FileCall& call) { return hook(call.op, call.path); })) {}
  ~ScopedFaults() { SetFaultHook(nullptr); }
  ScopedFaults(const ScopedFaults&) = delete;
  ScopedFaults& operator=(const ScopedFaults&) = delete;
};

// The system's own codes (errno, or Win32 errors) for the faults the portable tests inject, with
// the message each gives.
struct NativeError {
  int code;
  const char* message;
};
extern const NativeError IoFault;       // a device's failure: "I/O error 1117"
extern const NativeError DiskFull;      // "I/O error 112"
extern const NativeError AccessDenied;  // "File access denied"
// The faults the fault matrix injects, each in every call of the operations it lists (all when
// none are listed): the device's failure, and where a call can meet them, what the layer must
// tell apart (on Windows: a sharing violation, "file exists", a refused replacement).
struct MatrixFault {
  NativeError error;
  std::vector<FileOp> ops;
};
extern const std::vector<MatrixFault> MatrixFaults;

// Fails the `nth` (from 1) call of `op` whose path ends in `suffix` with `error`.
SimpleFaultHook FailNth(FileOp op, int nth, int error, std::string suffix = "");

// Where the file system refuses unnamed files: every unnamed create fails as it would there.
inline int RefuseUnnamed(FileOp op) { return op == FileOp::CreateUnnamed ? EOPNOTSUPP : 0; }
// The whole hook of such a file system.
inline int RefuseUnnamedFiles(FileOp op, const std::string&) { return RefuseUnnamed(op); }

// Follows one file through the fault seam, by the name its calls carry: which file it is (an
// unnamed file has no name to look it up by), the most bytes it ever held, whether its last write
// was synced, and what it held as it was released (closed with no name left).
struct FileWatch {
  explicit FileWatch(std::string label) : label(std::move(label)) {}
  std::string label;
  std::set<std::pair<std::uint64_t, std::uint64_t>> files;  // device and number
  std::int64_t largest = 0;
  bool synced = true;
  std::optional<std::vector<std::uint8_t>> atRelease;
  bool syncedAtRelease = false;
  // Whether its data was synced when it took a name (a link, or the rename of a named stand-in).
  std::optional<bool> syncedWhenNamed;
  // Kernel copies into it after it was first read: on a file system that shares blocks (reflink)
  // such a copy leaves its own blocks unwritten.
  int copiesAfterRead = 0;
  bool read = false;

  void See(FileCall& call);
};

// Installs a hook that lets every watch see each call, then asks `next` (if any) for the fault.
FaultHook Watching(std::vector<FileWatch*> watches, SimpleFaultHook next = nullptr);

// Sets the clock for its life; a time of day alone is on 1 January 1970.
class ScopedClock {
 public:
  explicit ScopedClock(DateTime moment) {
    SetClockSource([moment] { return moment; });
  }
  explicit ScopedClock(TimeOfDay time) : ScopedClock(DateTime{.Time = time}) {}
  ~ScopedClock() { SetClockSource(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

// A Unix socket bound at `path` while the descriptor lives: a file that is neither regular nor a
// device, made in the test's own folder (a test that lost its type checks must not reach a real
// device, least of all as root).
Descriptor BoundSocket(const std::string& path);

// Standard input comes from the file `path` for its life; the former one comes back.
class ScopedStandardInput {
 public:
  explicit ScopedStandardInput(const std::string& path);
  ~ScopedStandardInput();
  ScopedStandardInput(const ScopedStandardInput&) = delete;
  ScopedStandardInput& operator=(const ScopedStandardInput&) = delete;

 private:
  NativeHandle previous_;
  Descriptor file_;
};

// A UTF-8 path as the system's: the names of any script, on every system.
std::filesystem::path Utf8Path(const std::string& utf8);

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::string& path, std::string_view text);
std::vector<std::uint8_t> PatternBytes(std::size_t size, std::uint32_t salt = 0);
int OpenDescriptorCount();
// The names in `folder`, sorted.
std::vector<std::string> FilesIn(const std::filesystem::path& folder);

// The message of the error an action ends with, or "" when it ends normally.
std::string ErrorOf(const std::function<void()>& action);

// Records what a run shows as lines ("status: Done", "phase: CipherEnded", "error: ...", "info:
// ..."); progress apart.
class RecordingWindow : public RunObserver {
 public:
  std::optional<RunPhase> phase;  // the last one
  std::vector<std::string> calls;
  std::string status;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  // Runs at each status text.
  std::function<void(const std::string&)> onStatus;
  // Runs at each message box, before it "closes".
  std::function<void(MessageType, const std::string&)> onMessage;

  void StatusText(std::string_view text) override;
  void Phase(RunPhase phase) override;
  void Progress(std::uint64_t done, std::uint64_t total) override;
  void Message(MessageType type, std::string_view text) override;

  std::vector<std::string> Messages() const;  // the "error: " and "info: " lines only
};

const char* PhaseName(RunPhase phase);

}  // namespace kelvane::testing
