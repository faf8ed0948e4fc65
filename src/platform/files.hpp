// The one seam every file write goes through, so that a test can make writes fail part way,
// and the whole-file save that never loses the previous file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.hpp"

namespace platform {

// An open file being written. Write raises platform::Error (an I/O failure) when it fails.
class Output_File {
 public:
  virtual ~Output_File() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Flushes to the file system; raises on failure. The destructor closes without raising.
  virtual void Close() = 0;
  // Puts what was written so far on disk (fsync); raises on failure. Files that are not on a
  // disk have nothing to do.
  virtual void Sync() {}
};

PLATFORM_DECLARE_ERROR(Io_Error, "IO_ERROR");

// The file-system operations that change files. The process uses the real one; a test may put
// another in place for its own duration (see Scoped_File_System).
class File_System {
 public:
  virtual ~File_System() = default;
  // Creates or truncates (append = false) or opens for appending.
  virtual std::unique_ptr<Output_File> Open(const std::filesystem::path& path, bool append) = 0;
  virtual void Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Removing a file that is not there is no failure.
  virtual void Remove(const std::filesystem::path& path) = 0;
  // Cuts a file to `size` bytes and puts the change on disk. The default is the real one.
  virtual void Truncate(const std::filesystem::path& path, std::uintmax_t size);
  // Puts a folder's entries (files made, renamed or removed in it) on disk. The default is the
  // real one.
  virtual void Sync_Directory(const std::filesystem::path& folder);
};

// The file system in force: the real one unless a test replaced it.
File_System& Current_File_System();

// Puts `fs` in place until destroyed. Tests only; not thread-safe against concurrent writers.
class Scoped_File_System {
 public:
  explicit Scoped_File_System(File_System& fs);
  ~Scoped_File_System();
  Scoped_File_System(const Scoped_File_System&) = delete;
  Scoped_File_System& operator=(const Scoped_File_System&) = delete;

 private:
  File_System* previous_;
};

// A real file system whose writes fail with Io_Error once `budget` bytes in all were written:
// the write that crosses the budget puts down the bytes that still fit, then raises, as an
// interrupted write would. Renames and removals are real. Files it opens refer to its budget,
// so it must outlive them.
class Failing_File_System : public File_System {
 public:
  explicit Failing_File_System(std::size_t budget) : budget_(budget) {}
  std::unique_ptr<Output_File> Open(const std::filesystem::path& path, bool append) override;
  void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  void Remove(const std::filesystem::path& path) override;
  std::size_t& Budget() { return budget_; }

 private:
  std::size_t budget_;
};

// Writes `content` to a temporary file in the target's folder (the hidden name "." + the
// target's name + ".tmp", so that one left by a killed save is replaced by the next one),
// syncs it to disk, renames it over `target` and syncs the folder: a failed or interrupted save
// leaves the previous file whole. Raises Io_Error on failure (the temporary file is removed);
// when only the folder's sync fails, the new content is in place but may not survive a power
// cut. Any thread may call; saves of one target take turns.
void Save_File(const std::filesystem::path& target, std::string_view content);

// Appends `content` to `target` (created when missing). Raises Io_Error on failure.
void Append_File(const std::filesystem::path& target, std::string_view content);

// The whole content of a file; Io_Error, naming the file and why, when it cannot be read
// (missing, no right, a folder, a device or a pipe: only a regular file is read).
std::string Read_File(const std::filesystem::path& path);

// As Read_File, but nothing (rather than Io_Error) when no file has that name: one step, so
// a file removed between a test for it and the read is no failure.
std::optional<std::string> Read_File_If_Exists(const std::filesystem::path& path);

// The lines of a UTF-8 text file as wide text: split at each LF, the LF dropped, a last line
// without LF kept. Io_Error when the file cannot be read; Encoding_Error on bad UTF-8.
std::vector<std::wstring> Read_Wide_Lines(const std::filesystem::path& path);

// Joins lines with a LF after each, encoded as UTF-8.
std::string Wide_Lines_Text(const std::vector<std::wstring>& lines);

}  // namespace platform
