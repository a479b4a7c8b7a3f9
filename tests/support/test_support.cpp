#include "support/test_support.h"

#include <dirent.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>

namespace kelvane::testing {

TempDir::TempDir() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

ScopedTmpfs::ScopedTmpfs(const std::filesystem::path& path, std::uint64_t bytes) : path_(path) {
  if (::geteuid() != 0) {
    reason_ = "mounting a tmpfs needs root; this case runs in CI, which runs as root";
    return;
  }
  std::filesystem::create_directories(path_);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    reason_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

ScopedTmpfs::~ScopedTmpfs() {
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

bool ScopedTmpfs::MakeReadOnly() {
  return mounted_ && ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

SimpleFaultHook FailNth(FileOp op, int nth, int error, std::string suffix) {
  auto seen = std::make_shared<int>(0);
  return [=](FileOp called, const std::string& path) {
    if (called != op) return 0;
    if (path.size() < suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
      return 0;
    }
    return ++*seen == nth ? error : 0;
  };
}

void FileWatch::See(FileCall& call) {
  if (call.path != label || atRelease) return;
  if (call.fd >= 0) {
    struct stat st {};
    if (::fstat(call.fd, &st) == 0) {
      files.emplace(st.st_dev, st.st_ino);
      largest = std::max<std::int64_t>(largest, st.st_size);
    }
  }
  switch (call.op) {
    case FileOp::Read:
      read = true;
      break;
    case FileOp::Copy:
      copiesAfterRead += read;
      synced = false;
      break;
    case FileOp::Write:
      synced = false;
      break;
    case FileOp::Sync:
      synced = true;
      break;
    case FileOp::Link:
    case FileOp::Rename:
      if (!syncedWhenNamed) syncedWhenNamed = synced;
      break;
    case FileOp::Close: {
      // Released: closed with no name left, never had one or deleted just before.
      struct stat st {};
      if (::fstat(call.fd, &st) == 0 && st.st_nlink == 0) {
        atRelease = ReadBytes("/proc/self/fd/" + std::to_string(call.fd));
        syncedAtRelease = synced;
      }
      break;
    }
    default:
      break;
  }
}

FaultHook Watching(std::vector<FileWatch*> watches, SimpleFaultHook next) {
  return [watches, next](FileCall& call) {
    for (FileWatch* watch : watches) watch->See(call);
    return next ? next(call.op, call.path) : 0;
  };
}

Descriptor BoundSocket(const std::string& path) {
  Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (!socket.Valid() || path.size() >= sizeof address.sun_path) {
    throw std::runtime_error("cannot make the socket " + path);
  }
  std::strcpy(address.sun_path, path.c_str());
  if (::bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot bind the socket " + path);
  }
  return socket;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> PatternBytes(std::size_t size, std::uint32_t salt) {
  std::mt19937 engine(static_cast<std::uint32_t>(size) * 2654435761u + salt);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(engine());
  return bytes;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

int OpenDescriptorCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
  }
  return count - 1;  // the descriptor of the listing itself
}

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

const char* PhaseName(RunPhase phase) {
  switch (phase) {
    case RunPhase::Encrypting:
      return "Encrypting";
    case RunPhase::Decrypting:
      return "Decrypting";
    case RunPhase::CipherEnded:
      return "CipherEnded";
    case RunPhase::Burning:
      return "Burning";
    case RunPhase::BurnEnded:
      return "BurnEnded";
  }
  return "?";
}

void RecordingWindow::StatusText(std::string_view text) {
  status = text;
  calls.push_back("status: " + status);
  if (onStatus) onStatus(status);
}

void RecordingWindow::Phase(RunPhase shown) {
  phase = shown;
  calls.push_back(std::string("phase: ") + PhaseName(shown));
}

void RecordingWindow::Progress(std::uint64_t done, std::uint64_t total) {
  progress.emplace_back(done, total);
}

void RecordingWindow::Message(MessageType type, std::string_view text) {
  const std::string line =
      std::string(type == MessageType::Error ? "error: " : "info: ") + std::string(text);
  calls.push_back(line);
  if (onMessage) onMessage(type, std::string(text));
}

std::vector<std::string> RecordingWindow::Messages() const {
  std::vector<std::string> result;
  for (const auto& call : calls) {
    if (call.rfind("error: ", 0) == 0 || call.rfind("info: ", 0) == 0) result.push_back(call);
  }
  return result;
}

}  // namespace kelvane::testing
