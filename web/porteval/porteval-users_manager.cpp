#include "web/porteval/porteval-users_manager.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "platform/files.hpp"
#include "platform/process.hpp"

namespace Porteval::Users_Manager {

bool USER_TYPE::initialize(std::string_view name) {
  if (name.size() > Name_Size) return false;
  name_ = std::string(name) + std::string(Name_Size - name.size(), ' ');
  return true;
}

void USER_TYPE::set_pass(std::string_view pass) {
  pass_ = std::string(pass.substr(0, Pass_Size));
  pass_.resize(Pass_Size, ' ');
}

bool USER_TYPE::check_pass(std::string_view pass) const { return pass.size() == Pass_Size && pass == pass_; }

namespace {

// The user file, open and locked for as long as the object lives.
class Locked_File {
 public:
  Locked_File(const std::string& path, bool create) {
    fd_ = ::open(path.c_str(), (create ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0600);
    if (fd_ >= 0 && ::flock(fd_, create ? LOCK_EX : LOCK_SH) != 0) Close();
  }
  ~Locked_File() { Close(); }
  Locked_File(const Locked_File&) = delete;
  Locked_File& operator=(const Locked_File&) = delete;
  bool Open() const { return fd_ >= 0; }

  // The whole content; empty optional when it cannot be read or is no sequence of records.
  std::optional<std::string> Records() {
    std::string content;
    char buffer[4096];
    if (::lseek(fd_, 0, SEEK_SET) < 0) return std::nullopt;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      content.append(buffer, static_cast<std::size_t>(n));
    }
    if (content.size() % Record_Size != 0) return std::nullopt;
    return content;
  }

  bool Append(const std::string& record) {
    if (::lseek(fd_, 0, SEEK_END) < 0) return false;
    std::string_view left = record;
    while (!left.empty()) {
      const ssize_t n = ::write(fd_, left.data(), left.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      left.remove_prefix(static_cast<std::size_t>(n));
    }
    return ::fsync(fd_) == 0;
  }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    fd_ = -1;
  }
  int fd_ = -1;
};

// Position of the first record holding `name`, or npos.
std::size_t Find(const std::string& records, const USER_TYPE& user) {
  for (std::size_t at = 0; at < records.size(); at += Record_Size)
    if (records.compare(at, Name_Size, user.Name()) == 0) return at;
  return std::string::npos;
}

}  // namespace

bool add_user(const std::string& users_file, std::string_view name, std::string_view pass) {
  USER_TYPE user;
  if (!user.initialize(name)) return false;
  user.set_pass(pass);
  Locked_File file(users_file, /*create=*/true);
  if (!file.Open()) return false;
  const auto records = file.Records();
  if (!records || Find(*records, user) != std::string::npos) return false;
  return file.Append(user.Image());
}

Added add_user(const std::string& users_file, std::string_view name, std::string_view pass,
               const std::function<int()>& setup) {
  USER_TYPE user;
  if (!user.initialize(name)) return Added::UNREADABLE;
  user.set_pass(pass);
  Locked_File file(users_file, /*create=*/true);
  if (!file.Open()) return Added::UNREADABLE;
  const auto records = file.Records();
  if (!records) return Added::UNREADABLE;
  if (Find(*records, user) != std::string::npos) return Added::KNOWN;
  if (setup() != 0) return Added::SETUP_FAILED;
  return file.Append(user.Image()) ? Added::YES : Added::UNREADABLE;
}

bool check_passwd(const std::string& users_file, std::string_view name, std::string_view pass) {
  USER_TYPE candidate;
  if (!candidate.initialize(name)) return false;
  Locked_File file(users_file, /*create=*/false);
  if (!file.Open()) return false;
  const auto records = file.Records();
  if (!records) return false;
  const std::size_t at = Find(*records, candidate);
  if (at == std::string::npos) return false;
  USER_TYPE stored;
  stored.initialize(std::string_view(*records).substr(at, Name_Size));
  stored.set_pass(std::string_view(*records).substr(at + Name_Size, Pass_Size));
  return stored.check_pass(pass);
}

void create_htaccess(const std::string& dir, const std::string& user) {
  platform::Save_File(dir + "/.htaccess", "AuthType Basic\n"
                                          "AuthName \"Restricted Files\"\n"
                                          "AuthBasicProvider file\n"
                                          "AuthUserFile " + dir + "/.htpasswd\n"
                                          "Require user " + user + "\n");
}

int Login_Setup(const Site& site, const std::string& name, const std::string& password) {
  // Nothing made here, nor by the password tool, is writable by other accounts, whatever
  // umask the web server gave us: they could replace ".htaccess" and open the directory.
  ::umask(::umask(0) | S_IWOTH);
  const std::string dir = site.Web_Root + name;
  struct stat info{};
  bool ready = ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  if (!ready && ::mkdir(dir.c_str(), 0770) != 0) {
    // Made meanwhile by a concurrent login: ready; anything else (a plain file): no directory.
    if (errno != EEXIST || ::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return -1;
    ready = true;
  }
  if (!ready) {
    // A set-up that fails takes back what it made, so that the next login starts afresh.
    auto undo = [&](int status) {
      std::error_code ignored;
      std::filesystem::remove(dir + "/.htpasswd", ignored);
      std::filesystem::remove(dir + "/.htaccess", ignored);
      std::filesystem::remove(dir, ignored);  // only when empty: nothing else is lost
      return status;
    };
    // The site's group (the web root's, which holds the account that runs `main`) shares
    // the directory with us, so that `main` writes a validated client's project there; other
    // accounts may only read. The set-gid bit gives what is made inside the same group.
    struct stat root{};
    if (::stat(site.Web_Root.c_str(), &root) != 0 || ::stat(dir.c_str(), &info) != 0 ||
        (info.st_gid != root.st_gid && ::chown(dir.c_str(), static_cast<uid_t>(-1), root.st_gid) != 0) ||
        ::chmod(dir.c_str(), Member_Directory_Mode) != 0)
      return undo(-1);
    try {
      create_htaccess(dir, name);
    } catch (const platform::Error&) {
      return undo(-1);
    }
    platform::Run_Options options;
    options.Directory = dir;
    options.Input = password + "\n";
    options.Capture = true;  // its messages stay out of our response
    int status;
    try {
      status = platform::Run_Program({site.Htpasswd, "-c", "-i", ".htpasswd", name}, options).Status *
               256;
    } catch (const platform::Error&) {
      status = -1;
    }
    if (status != 0) return undo(status);
  }
  try {
    platform::Save_File(dir + "/gate.html", platform::Read_File(site.Gate_Page));
  } catch (const platform::Error&) {
    // A missing gate page leaves the member page as it is.
  }
  return 0;
}

}  // namespace Porteval::Users_Manager
