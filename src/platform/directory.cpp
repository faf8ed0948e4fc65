/*
 * Wraps the POSIX directory calls. Listing a directory and finding or changing the working
 * directory turn a failure into Directory_Error with the errno text, while the two lookups by path
 * answer false or nothing instead. The working directory belongs to the whole process, so changing
 * it alters what relative paths mean in every thread.
 */
#include "platform/directory.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace platform {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw Directory_Error(what + " " + path + ": " + std::strerror(error));
}

}  // namespace

std::vector<std::string> Entry_Names(const std::string& directory) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.empty() ? "." : directory.c_str()),
                                          closedir);
  if (!dir) Fail("cannot open directory", directory, errno);
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart, so it must
    // be cleared before each call.
    errno = 0;
    dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) Fail("cannot read directory", directory, errno);
      break;
    }
    names.emplace_back(entry->d_name);
  }
  return names;
}

bool Is_Directory(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<Directory_Id> Identity_Of_Directory(const std::filesystem::path& path,
                                                  bool Follow_Links) {
  struct stat st {};
  // lstat describes the link itself, so without Follow_Links a link fails the directory test
  // below.
  const int found = Follow_Links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (found != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return Directory_Id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string Current_Directory() {
  // With a null buffer getcwd allocates the result with malloc, so it is released with free.
  std::unique_ptr<char, void (*)(void*)> cwd(getcwd(nullptr, 0), std::free);
  if (!cwd) Fail("cannot find the working directory", ".", errno);
  std::string path = cwd.get();
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

void Change_Directory(const std::string& path) {
  if (path.empty()) throw Directory_Error("cannot enter an empty directory name");
  if (chdir(path.c_str()) != 0) Fail("cannot enter directory", path, errno);
}

}  // namespace platform
