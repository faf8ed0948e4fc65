#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/wide.hpp"

namespace platform {

namespace {

[[noreturn]] void Raise_Io(const char* what, const std::filesystem::path& path, int error) {
  throw Io_Error(std::string(what) + " " + path.string() + ": " + std::strerror(error));
}

class Posix_Output_File : public Output_File {
 public:
  Posix_Output_File(const std::filesystem::path& path, bool append) : path_(path), append_(append) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    do {
      fd_ = ::open(path.c_str(), flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) Raise_Io("cannot open", path, errno);
  }

  ~Posix_Output_File() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Posix_Output_File(const Posix_Output_File&) = delete;
  Posix_Output_File& operator=(const Posix_Output_File&) = delete;

  void Write(std::string_view bytes) override {
    if (fd_ < 0) Raise_Io("write after close of", path_, EBADF);
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        Raise_Io("cannot write", path_, errno);
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  void Close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    // A whole-file write is about to be renamed over the old file: its bytes must be on disk
    // first, or a crash could leave an empty file in place of both. Appends need no such care.
    if (!append_ && ::fsync(fd) != 0) {
      int error = errno;
      ::close(fd);
      Raise_Io("cannot sync", path_, error);
    }
    if (::close(fd) != 0 && errno != EINTR) Raise_Io("cannot close", path_, errno);
  }

  void Sync() override {
    if (fd_ < 0) Raise_Io("sync after close of", path_, EBADF);
    if (::fsync(fd_) != 0) Raise_Io("cannot sync", path_, errno);
  }

 private:
  std::filesystem::path path_;
  bool append_;
  int fd_ = -1;
};

class Posix_File_System : public File_System {
 public:
  std::unique_ptr<Output_File> Open(const std::filesystem::path& path, bool append) override {
    return std::make_unique<Posix_Output_File>(path, append);
  }
  void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) Raise_Io("cannot rename to", to, errno);
  }
  void Remove(const std::filesystem::path& path) override {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) Raise_Io("cannot remove", path, errno);
  }
};

Posix_File_System& Real_File_System() {
  static Posix_File_System fs;
  return fs;
}

std::atomic<File_System*> current{nullptr};

// Writes through to a real file until the shared budget is spent; the write that crosses it
// puts down the bytes that still fit, as an interrupted write would, then fails.
class Failing_Output_File : public Output_File {
 public:
  Failing_Output_File(std::unique_ptr<Output_File> file, std::size_t& budget)
      : file_(std::move(file)), budget_(budget) {}

  void Write(std::string_view bytes) override {
    if (bytes.size() <= budget_) {
      budget_ -= bytes.size();
      file_->Write(bytes);
      return;
    }
    file_->Write(bytes.substr(0, budget_));
    budget_ = 0;
    throw Io_Error("injected write failure");
  }
  void Close() override { file_->Close(); }
  void Sync() override { file_->Sync(); }

 private:
  std::unique_ptr<Output_File> file_;
  std::size_t& budget_;
};

// Named after the target alone: a save cut short by a kill leaves at most one such file, which
// the next save of the same target truncates and renames away.
std::filesystem::path Temporary_Beside(const std::filesystem::path& target) {
  return target.parent_path() / ("." + target.filename().string() + ".tmp");
}

// Saves of one target share its temporary file, so they take turns; saves of other targets
// mostly go on at once (a few locks shared by hash).
std::mutex& Save_Lock(const std::filesystem::path& target) {
  static std::mutex locks[16];
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(target, ec);
  if (ec) full = target;
  return locks[std::hash<std::string>{}(full.lexically_normal().string()) % 16];
}

}  // namespace

void File_System::Truncate(const std::filesystem::path& path, std::uintmax_t size) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Raise_Io("cannot open", path, errno);
  int error = 0;
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
    error = errno;
  else if (::fsync(fd) != 0)
    error = errno;
  ::close(fd);
  if (error != 0) Raise_Io("cannot cut", path, error);
}

void File_System::Sync_Directory(const std::filesystem::path& folder) {
  const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
  int fd;
  do {
    fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Raise_Io("cannot open", where, errno);
  int error = ::fsync(fd) != 0 ? errno : 0;
  ::close(fd);
  if (error != 0) Raise_Io("cannot sync", where, error);
}

File_System& Current_File_System() {
  File_System* fs = current.load();
  return fs != nullptr ? *fs : Real_File_System();
}

Scoped_File_System::Scoped_File_System(File_System& fs) : previous_(current.exchange(&fs)) {}

Scoped_File_System::~Scoped_File_System() { current.store(previous_); }

std::unique_ptr<Output_File> Failing_File_System::Open(const std::filesystem::path& path,
                                                       bool append) {
  return std::make_unique<Failing_Output_File>(Real_File_System().Open(path, append), budget_);
}

void Failing_File_System::Rename(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  Real_File_System().Rename(from, to);
}

void Failing_File_System::Remove(const std::filesystem::path& path) {
  Real_File_System().Remove(path);
}

void Save_File(const std::filesystem::path& target, std::string_view content) {
  File_System& fs = Current_File_System();
  if (target.filename().empty()) Raise_Io("cannot save", target, EISDIR);
  std::filesystem::path temporary = Temporary_Beside(target);
  std::lock_guard lock(Save_Lock(target));
  std::unique_ptr<Output_File> file = fs.Open(temporary, false);
  try {
    file->Write(content);
    file->Close();
    fs.Rename(temporary, target);
  } catch (...) {
    file.reset();
    try {
      fs.Remove(temporary);
    } catch (const Error&) {
      // The save's own failure is the one to report.
    }
    throw;
  }
  // The rename is on disk only once the folder is: else a power cut could bring back the old
  // file, or none, after the caller was told the save was done.
  fs.Sync_Directory(target.parent_path());
}

void Append_File(const std::filesystem::path& target, std::string_view content) {
  std::unique_ptr<Output_File> file = Current_File_System().Open(target, true);
  file->Write(content);
  file->Close();
}

std::optional<std::string> Read_File_If_Exists(const std::filesystem::path& path) {
  // Without blocking: a named pipe in place of a data file must be refused, not waited on.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    Raise_Io("cannot open", path, errno);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) Raise_Io("cannot read", path, errno);
  if (S_ISDIR(info.st_mode)) Raise_Io("cannot read", path, EISDIR);
  // A device or a pipe may never end (/dev/zero) or hold anything: only a file is data.
  if (!S_ISREG(info.st_mode))
    throw Io_Error("cannot read " + path.string() + ": not a regular file");
  std::string content;
  if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      Raise_Io("cannot read", path, errno);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

std::string Read_File(const std::filesystem::path& path) {
  std::optional<std::string> content = Read_File_If_Exists(path);
  if (!content) Raise_Io("cannot open", path, ENOENT);
  return std::move(*content);
}

std::vector<std::wstring> Read_Wide_Lines(const std::filesystem::path& path) {
  std::string content = Read_File(path);
  std::vector<std::wstring> lines;
  std::string_view rest = content;
  while (!rest.empty()) {
    auto end = rest.find('\n');
    lines.push_back(From_UTF8(rest.substr(0, end)));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

std::string Wide_Lines_Text(const std::vector<std::wstring>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += To_UTF8(line);
    text.push_back('\n');
  }
  return text;
}

}  // namespace platform
