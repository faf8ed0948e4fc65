// What the login gate keeps on disk: the user file (104-byte records: a 64-byte blank-padded
// name, then the 40-character SHA-1 hex digest of the password) and the user directories under
// the web root, each protected by Basic authentication and holding a copy of the gate page.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Porteval::Users_Manager {

inline constexpr std::size_t Name_Size = 64, Pass_Size = 40, Record_Size = 104;

class USER_TYPE {
 public:
  // Copies `name` into the blank name field; false (nothing stored) when it exceeds 64 bytes.
  bool initialize(std::string_view name);
  void set_pass(std::string_view pass);
  bool check_pass(std::string_view pass) const;
  const std::string& Name() const { return name_; }
  std::string Image() const { return name_ + pass_; }

 private:
  std::string name_ = std::string(Name_Size, ' ');
  std::string pass_ = std::string(Pass_Size, ' ');
};

// Both take the user file's path. The file is created 0600 when missing and held under an
// exclusive flock from the check to the append, so that concurrent logins never store one name
// twice. A file whose length is no multiple of 104, or that cannot be read, registers nothing.
// add_user: true when the name was new and its record has been appended.
bool add_user(const std::string& users_file, std::string_view name, std::string_view pass);
// The same, with `setup` run under the lock once the name is found new; its status 0 lets the
// record be appended, any other leaves the file as it was (SETUP_FAILED). UNREADABLE: the file
// could not be opened, read or appended.
enum class Added { YES, KNOWN, SETUP_FAILED, UNREADABLE };
Added add_user(const std::string& users_file, std::string_view name, std::string_view pass,
               const std::function<int()>& setup);
// True when the name is on file (its first record) with that digest; false on any error.
bool check_passwd(const std::string& users_file, std::string_view name, std::string_view pass);

// Writes dir/.htaccess: Basic authentication against dir/.htpasswd for `user` alone.
void create_htaccess(const std::string& dir, const std::string& user);

struct Site {
  std::string Web_Root = "/var/www/html/";
  std::string Gate_Page = "/etc/skel/gate.html";
  std::string Htpasswd = "/usr/bin/htpasswd";
};

// A member's directory: read, write and search for its owner (the web server's account) and
// the web root's group (the site's, holding the account that runs `main`), read and search for
// others, set-gid so that what is made inside keeps that group.
inline constexpr unsigned Member_Directory_Mode = 02775;

// Makes the user directory Web_Root + `name` ready after a successful login: when missing, it
// is created with Member_Directory_Mode and the web root's group, given its .htaccess and its
// .htpasswd (the password tool gets "-c", "-i", ".htpasswd", name as its arguments, runs in
// that directory, reads the password and a line feed on its standard input); then the gate
// page is copied in (its failure is ignored). Nothing it or the tool makes is writable by
// other accounts (others' write bit joins the process's umask). Returns 0, or the tool's
// status (exit code x 256; -1 when it cannot start, or the directory cannot have its group and
// mode), in which case the gate page is not copied and what this call made (the directory,
// ".htaccess", ".htpasswd") is taken back. `name` must have passed the name check. Our own
// working directory never moves.
int Login_Setup(const Site& site, const std::string& name, const std::string& password);

}  // namespace Porteval::Users_Manager
