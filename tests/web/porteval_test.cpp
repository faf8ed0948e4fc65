/*
 * Exercises the login gate against a throwaway site in a temporary directory: a web root, a gate
 * page and a users file. Each request goes through Porteval::Gate::Run, and the tests then check
 * both the returned page and what was left on disk, namely user records, member directories and
 * their access files. Most tests use the real htpasswd program; others swap in a script that
 * records how it was called. Cookies are signed with the same key the gate is given, so valid,
 * expired and forged ones can be made at will. The last test runs the built program through its
 * environment.
 */
#include "web/porteval/porteval-gate.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "platform/sha1.hpp"
#include "web_fixture.hpp"

namespace {

using namespace web_test;
namespace um = Porteval::Users_Manager;

// Signed and the fixture's settings share this key; a cookie made here verifies in the gate for
// that reason alone.
const std::string Key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// A value signed with the site's key, expiring `from_now` seconds from now.
std::string Signed(const std::string& name, std::int64_t from_now = 3600) {
  // A negative from_now gives a correctly signed value that has already expired.
  return Web::Cgi::Sign_Name(name, Key, Web::Cgi::Now_Seconds() + from_now);
}

class Porteval_Test : public ::testing::Test {
 protected:
  // The users file is only named here, not created, so the first registration has to make it. The
  // default password tool is the installed htpasswd, which the tests that do not replace it need
  // on the machine.
  void SetUp() override {
    fs::create_directories(tmp.path / "www");
    platform::Save_File(tmp.path / "gate.html", "<html>gate</html>\n");
    s.Site.Web_Root = (tmp.path / "www").string() + "/";
    s.Site.Gate_Page = (tmp.path / "gate.html").string();
    s.Site.Htpasswd = "/usr/bin/htpasswd";
    s.Users_File = (tmp.path / ".users").string();
    s.Cookie_Key = Key;
  }
  struct Result {
    int status;
    std::string text;
  };
  Result Run(const Web::Cgi::Request& r) {
    std::ostringstream out;
    const int status = Porteval::Gate::Run(r, s, out);
    return {status, out.str()};
  }
  Result Login(const std::string& name, const std::string& password) {
    return Run(Make_Request({{"logname", name}, {"password", password}}));
  }
  // A file that does not exist reads as empty, so an empty result means that nobody is registered,
  // whether or not the file is there.
  std::string Users() { return platform::Read_File_If_Exists(s.Users_File).value_or(""); }
  // A stand-in password tool: records its arguments and its standard input, ends with `code`.
  std::string Stub_Tool(int code) {
    // The exit code is part of the file name, so stubs with different codes can exist side by
    // side.
    const fs::path tool = tmp.path / ("htpasswd-" + std::to_string(code));
    // The tool is started inside the member's directory, so "../" puts both recordings in the web
    // root, where they survive the removal of that directory. Creating .htpasswd leaves a trace
    // that the tool was run.
    platform::Save_File(tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" > ../args.txt\ncat > ../stdin.txt\n"
                              "touch .htpasswd\nexit " + std::to_string(code) + "\n");
    fs::permissions(tool, fs::perms::owner_all);
    return tool.string();
  }
  Temp_Dir tmp;
  Porteval::Gate::Settings s;
};

TEST_F(Porteval_Test, Dispatches_The_Request_Kinds) {
  // The first 8 characters are "logname="; the cases below cut them off with substr(8) to get the
  // bare cookie value.
  const std::string good = "logname=" + Signed("bob");
  // A request is recognised by its exact set of fields or cookies: logout with a second field, or
  // a valid cookie beside another one, falls back to the login form. Just the lone logout empties
  // the cookie.
  const struct {
    const char* what;
    Web::Cgi::Request request;
    const char* marker;
    bool cookie_emptied;
  } cases[] = {
      {"logout alone", Make_Request({{"logout", ""}}, {{"logname", "x"}}), "    <h3>Page d'accueil</h3>", true},
      {"logout and another field", Make_Request({{"logout", ""}, {"a", "b"}}), "  <h4>Authentification</h4>", false},
      {"logname alone", Make_Request({{"logname", "bob"}}), "  <h4>Authentification</h4>", false},
      {"signed cookie", Make_Request({}, {{"logname", good.substr(8)}}), "<h1>Home directory</h1>", false},
      {"two cookies", Make_Request({}, {{"logname", good.substr(8)}, {"x", "1"}}), "  <h4>Authentification</h4>", false},
      {"unsigned cookie", Make_Request({}, {{"logname", "bob"}}), "  <h4>Authentification</h4>", false},
      {"expired cookie", Make_Request({}, {{"logname", Signed("bob", -1)}}), "  <h4>Authentification</h4>", false},
      {"cookie of the old form", Make_Request({}, {{"logname", "bob:" + Web::Cgi::Hmac_Sha256_Hex("bob", Key)}}),
       "  <h4>Authentification</h4>", false},
      {"emptied cookie", Make_Request({}, {{"logname", ""}}), "  <h4>Authentification</h4>", false},
      {"empty password", Make_Request({{"logname", "bob"}, {"password", ""}}), "  <h4>Authentification</h4>", false},
  };
  for (const auto& c : cases) {
    auto r = Run(c.request);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_TRUE(Has_Line(r.text, c.marker)) << c.what << "\n" << r.text;
    EXPECT_EQ(r.text.find("Set-Cookie: logname=;") != std::string::npos, c.cookie_emptied) << c.what;
    // None of these requests is a successful login, so none may hand out a cookie for the name,
    // not even the one that arrived with a valid cookie.
    EXPECT_EQ(r.text.find("Set-Cookie: logname=bob"), std::string::npos) << c.what;
  }
  // An empty password or a lone name must not register anyone, so the users file still does not
  // exist.
  EXPECT_FALSE(fs::exists(s.Users_File));
  // The cookie variant has the doctype and the user's home link; the home page has no title.
  auto member = Run(Make_Request({}, {{"logname", good.substr(8)}}));
  EXPECT_EQ(Lines(member.text)[2], "<!DOCTYPE html>");
  EXPECT_TRUE(Has_Line(member.text, "<a href=\"/bob/gate.html\">Accueil</a>"));
  EXPECT_TRUE(Has_Line(member.text, "  <table align=\"center\">"));
  auto home = Run(Make_Request({{"logout", ""}}));
  EXPECT_EQ(Lines(home.text)[3], "<html>");
  EXPECT_EQ(Lines(home.text)[7], "");
}

TEST_F(Porteval_Test, First_Login_Registers_And_Sets_Up_The_User_Directory) {
  auto r = Login("bob", "secret");
  ASSERT_EQ(r.status, 0) << r.text;
  const std::string users = Users();
  // One record is 104 bytes: the name padded with blanks to 64, then the 40 hex digits of the
  // password's SHA-1. There is no separator or newline, so the file size tells the number of
  // users.
  ASSERT_EQ(users.size(), 104u);
  EXPECT_EQ(users, "bob" + std::string(61, ' ') + platform::Sha1_Hex("secret"));
  // The file holds password digests, so only its owner may read or write it.
  EXPECT_EQ((fs::status(s.Users_File).permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
  const fs::path dir = tmp.path / "www" / "bob";
  EXPECT_EQ(platform::Read_File(dir / ".htaccess"),
            "AuthType Basic\nAuthName \"Restricted Files\"\nAuthBasicProvider file\nAuthUserFile " +
                dir.string() + "/.htpasswd\nRequire user bob\n");
  EXPECT_EQ(platform::Read_File(dir / "gate.html"), "<html>gate</html>\n");
  // The real tool stored the password: it verifies it.
  platform::Run_Options verify;
  // The tool is given the relative name .htpasswd, so it has to run in the member's directory.
  // With -v it checks a password against the file, and with -i it reads that password from
  // standard input.
  verify.Directory = dir;
  verify.Input = "secret\n";
  verify.Capture = true;
  EXPECT_EQ(platform::Run_Program({"/usr/bin/htpasswd", "-v", "-i", ".htpasswd", "bob"}, verify).Status, 0);
  verify.Input = "other\n";
  EXPECT_NE(platform::Run_Program({"/usr/bin/htpasswd", "-v", "-i", ".htpasswd", "bob"}, verify).Status, 0);
  // Header with the signed cookie; login variant without doctype, with an empty listing.
  // The cookie carries its expiry, 8 hours on, and its Max-Age says the same. It names no
  // Domain: a browser keeps it at whatever address it reached the site by.
  const std::string cookie = Lines(r.text)[1];
  ASSERT_TRUE(cookie.starts_with("Set-Cookie: logname=bob:")) << cookie;
  // The carriage return belongs to the expected text because header lines end in CR LF and Lines
  // leaves the CR in place. 8 hours are 8 * 3600 = 28800 seconds.
  const std::string tail = "; Path=/; Max-Age=28800\r";
  ASSERT_TRUE(cookie.ends_with(tail)) << cookie;
  // The prefix "Set-Cookie: logname=" is 20 characters long; dropping it and the tail leaves the
  // signed value.
  const std::string value = cookie.substr(20, cookie.size() - 20 - tail.size());
  const std::int64_t now = Web::Cgi::Now_Seconds();
  EXPECT_EQ(Web::Cgi::Verified_Name(value, Key, now), "bob");
  // The cookie was signed slightly before now was read, so its expiry is not known to the second.
  // Five seconds either side keep both checks clear of that gap.
  EXPECT_EQ(Web::Cgi::Verified_Name(value, Key, now + 28800 - 5), "bob");
  EXPECT_EQ(Web::Cgi::Verified_Name(value, Key, now + 28800 + 5), "");
  // The page starts at index 3 here, after the header with its cookie line, and at index 2 when no
  // cookie is sent.
  EXPECT_EQ(Lines(r.text)[3], "<html>");
  EXPECT_TRUE(Has_Line(r.text, "   <tr><td>Name</td><td>Path</td><td>Delete</td></tr>"));
  // A project row continues on the same line with its name, as in "<tr><td>proj</td>". The first
  // such row opening must instead end its line, which shows that no project was listed.
  EXPECT_EQ(r.text.find("    <tr><td>"), r.text.find("    <tr><td>\n"));
}

// Only the web server's account and the site's group (the web root's, where the account that
// runs `main` is) may change what a member's directory holds, even under a umask that lets
// everything through.
TEST_F(Porteval_Test, Member_Directory_Is_Writable_By_Its_Owner_And_The_Site_Group_Only) {
  const fs::path root = tmp.path / "www";
  // As root the web root can have a group of its own, which the directory must take.
  const gid_t site_group = ::geteuid() == 0 ? 65534 : ::getegid();
  if (::geteuid() == 0) {
    // An owner of -1 leaves the owner as it is and changes just the group.
    ASSERT_EQ(::chown(root.c_str(), static_cast<uid_t>(-1), site_group), 0);
  }
  // The umask belongs to the whole process, so it is put back right after the login and before any
  // assertion can leave the test.
  const mode_t saved = ::umask(0);
  const auto r = Login("bob", "secret");
  ::umask(saved);
  ASSERT_EQ(r.status, 0) << r.text;
  struct stat info{};
  ASSERT_EQ(::stat((root / "bob").c_str(), &info), 0);
  // 02775 is read, write and search for owner and group, read and search for others, plus the
  // set-group-ID bit. On Linux that bit makes files created inside take the directory's group,
  // which the loop below checks.
  EXPECT_EQ(info.st_mode & 07777, 02775u);
  EXPECT_EQ(info.st_gid, site_group);
  for (const char* file : {".htaccess", ".htpasswd", "gate.html"}) {
    ASSERT_EQ(::stat((root / "bob" / file).c_str(), &info), 0) << file;
    EXPECT_EQ(info.st_mode & S_IWOTH, 0u) << file;
    EXPECT_EQ(info.st_gid, site_group) << file;
  }
}

TEST_F(Porteval_Test, Second_Logins_Append_Nothing_And_Wrong_Passwords_Are_Refused) {
  ASSERT_EQ(Login("bob", "secret").status, 0);
  const fs::path dir = tmp.path / "www" / "bob";
  const auto htaccess_time = fs::last_write_time(dir / ".htaccess");
  const std::string htpasswd = platform::Read_File(dir / ".htpasswd");
  // The changed gate page shows what a later login does: a refused one must leave "old" in place,
  // an accepted one copies the site's page over it again.
  platform::Save_File(dir / "gate.html", "old");

  auto refused = Login("bob", "other");
  EXPECT_TRUE(Has_Line(refused.text, "Access denied."));
  EXPECT_EQ(refused.text.find("Set-Cookie"), std::string::npos);
  EXPECT_EQ(platform::Read_File(dir / "gate.html"), "old");

  auto again = Login("bob ", "secret");  // a trailing blank names the same user
  EXPECT_NE(again.text.find("Set-Cookie: logname=bob:"), std::string::npos);
  EXPECT_EQ(Users().size(), 104u);
  EXPECT_EQ(platform::Read_File(dir / "gate.html"), "<html>gate</html>\n");
  // An unchanged time shows that the file was not even rewritten with the same content; the
  // password file is compared by its bytes.
  EXPECT_EQ(fs::last_write_time(dir / ".htaccess"), htaccess_time);
  EXPECT_EQ(platform::Read_File(dir / ".htpasswd"), htpasswd);

  // Names are compared with their case, so this one gets a record of its own: 2 * 104 = 208 bytes.
  ASSERT_EQ(Login("Bob", "x").status, 0);  // another user
  EXPECT_EQ(Users().size(), 208u);
}

TEST_F(Porteval_Test, Names_Of_64_Bytes_Fit_And_Bad_Names_Change_Nothing) {
  // A name of 64 bytes fills its field, so the digest follows directly with no blank between them.
  const std::string name64(64, 'n');
  ASSERT_EQ(Login(name64, "p").status, 0);
  EXPECT_EQ(Users(), name64 + platform::Sha1_Hex("p"));
  // One name is too long for the field; the others could climb out of the web root, be read as an
  // option by the password tool, make a hidden or nested directory, or carry markup.
  for (const std::string& bad : {std::string(65, 'n'), std::string("../x"), std::string("-c"),
                                std::string(".x"), std::string("a/b"), std::string("a<b")}) {
    auto r = Login(bad, "p");
    EXPECT_TRUE(Has_Line(r.text, "Access denied.")) << bad;
    EXPECT_EQ(r.text.find("Set-Cookie"), std::string::npos) << bad;
  }
  EXPECT_EQ(Users().size(), 104u);
  // This is where "../x" would have ended up, beside the web root and not in it.
  EXPECT_FALSE(fs::exists(tmp.path / "x"));
  EXPECT_FALSE(fs::exists(tmp.path / "www" / "-c"));
  // The directory of the 64-byte name must be the sole entry, so no refused name left anything
  // behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(tmp.path / "www")) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(Porteval_Test, Password_Reaches_The_Tool_On_Its_Input_And_Its_Failure_Is_Reported) {
  s.Site.Htpasswd = Stub_Tool(1);
  // Quotes, a command substitution, backquotes and a trailing blank would all be altered or run if
  // the password went through a shell. It has to reach the tool byte for byte.
  const std::string password = "a b \"q\" 'r' $(touch pwned) `id`; ";
  auto r = Login("carol", password);
  EXPECT_EQ(r.status, 1);
  // The number shown is the wait status and not the exit code: exit code 1 sits in the high byte,
  // 1 * 256 = 256. A tool that cannot be started gives -1 instead, as checked further down.
  EXPECT_TRUE(Has_Line(r.text, "htpasswd : errno :  256")) << r.text;
  EXPECT_TRUE(Has_Line(r.text, "<title>Program_Error</title>"));
  EXPECT_EQ(r.text.find("Set-Cookie"), std::string::npos);
  EXPECT_EQ(platform::Read_File(tmp.path / "www" / "stdin.txt"), password + "\n");
  // The password is not among the arguments, where other accounts could see it in the process
  // list; -i makes the tool read it from standard input.
  EXPECT_EQ(platform::Read_File(tmp.path / "www" / "args.txt"), "-c\n-i\n.htpasswd\ncarol\n");
  EXPECT_FALSE(fs::exists(tmp.path / "www" / "carol" / "pwned"));
  EXPECT_FALSE(fs::exists(tmp.path / "www" / "carol" / "gate.html"));
  // What was made for carol is taken back: no record, no directory; she can register later.
  EXPECT_FALSE(fs::exists(tmp.path / "www" / "carol"));
  EXPECT_EQ(Users(), "");
  s.Site.Htpasswd = "/usr/bin/htpasswd";
  r = Login("carol", password);
  EXPECT_EQ(r.status, 0) << r.text;
  // The name is padded as 5 + 59 = 64. The record exists once, because the failed attempt took its
  // own back.
  EXPECT_EQ(Users(), "carol" + std::string(59, ' ') + platform::Sha1_Hex(password));
  EXPECT_TRUE(fs::exists(tmp.path / "www" / "carol" / ".htpasswd"));

  s.Site.Htpasswd = (tmp.path / "no-such-tool").string();
  r = Login("dave", "p");
  EXPECT_TRUE(Has_Line(r.text, "htpasswd : errno : -1")) << r.text;
  EXPECT_FALSE(fs::exists(tmp.path / "www" / "dave"));
  // Still one record: the user whose tool could not be started was not kept.
  EXPECT_EQ(Users().size(), 104u);
}

// The password tool keeps at most 254 bytes and stops at a NUL: such a password is refused
// before anything is registered; 254 bytes still register and verify.
TEST_F(Porteval_Test, Passwords_The_Tool_Cannot_Store_Are_Refused_First) {
  // The explicit length 5 keeps the bytes after the NUL, which a plain literal would lose. 255 is
  // the first length over the limit.
  for (const std::string& password : {std::string(255, 'p'), std::string(256, 'p'), std::string("ab\0cd", 5), std::string(1, '\0')}) {
    auto r = Login("erin", password);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Has_Line(r.text, "Mot de passe refusé : 254 octets au plus, sans caractère nul.")) << r.text;
    EXPECT_EQ(r.text.find("Set-Cookie"), std::string::npos);
    EXPECT_FALSE(fs::exists(tmp.path / "www" / "erin"));
    EXPECT_EQ(Users(), "");
  }
  const std::string longest(254, 'p');
  // The longest allowed password goes through the real tool and is verified afterwards, so a
  // shortened copy would be noticed.
  ASSERT_EQ(Login("erin", longest).status, 0);
  EXPECT_EQ(Users().size(), 104u);
  platform::Run_Options verify;
  verify.Directory = tmp.path / "www" / "erin";
  verify.Input = longest + "\n";
  verify.Capture = true;
  EXPECT_EQ(platform::Run_Program({"/usr/bin/htpasswd", "-v", "-i", ".htpasswd", "erin"}, verify).Status, 0);
}

TEST_F(Porteval_Test, A_Directory_Made_By_Hand_Gets_No_Access_Files) {
  s.Site.Htpasswd = Stub_Tool(0);
  fs::create_directories(tmp.path / "www" / "erin");
  ASSERT_EQ(Login("erin", "p").status, 0);
  // The stub would have created .htpasswd, so its absence shows that the tool was never run for a
  // directory that was already there. The gate page is copied in all the same.
  EXPECT_FALSE(fs::exists(tmp.path / "www" / "erin" / ".htaccess"));
  EXPECT_FALSE(fs::exists(tmp.path / "www" / "erin" / ".htpasswd"));
  EXPECT_TRUE(fs::exists(tmp.path / "www" / "erin" / "gate.html"));
  // A plain file in the directory's place is neither replaced nor opened up.
  platform::Save_File(tmp.path / "www" / "fred", "x");
  fs::permissions(tmp.path / "www" / "fred", fs::perms::owner_read | fs::perms::owner_write);
  // A plain file cannot serve as the member's directory, so the login ends with the error page and
  // the file keeps its mode.
  auto r = Login("fred", "p");
  EXPECT_TRUE(Has_Line(r.text, "htpasswd : errno : -1"));
  EXPECT_EQ(fs::status(tmp.path / "www" / "fred").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Porteval_Test, Listing_Rows_Only_For_Project_Directories_Escaped) {
  s.Site.Htpasswd = Stub_Tool(0);
  const fs::path dir = tmp.path / "www" / "bob";
  // The directories are made before the first login, which lists them at once. The one named like
  // the user is left out, and so is the plain file; the one with markup in its name is shown
  // escaped.
  fs::create_directories(dir / "proj");
  fs::create_directories(dir / "bob");
  fs::create_directories(dir / "<b>x");
  platform::Save_File(dir / "file.txt", "x");
  auto r = Login("bob", "p");
  EXPECT_TRUE(Has_Line(r.text, "    <tr><td>proj</td><td><a href=\"/bob/proj/proj.tgz\">proj.tgz</a></td>"
                               "<td><input type=\"checkbox\" value=\"proj\" id=\"proj\" name=\"proj\"></td></tr>"));
  EXPECT_NE(r.text.find("<tr><td>&lt;b&gt;x</td>"), std::string::npos);
  EXPECT_EQ(r.text.find("<b>x"), std::string::npos);
  EXPECT_EQ(r.text.find("<tr><td>bob</td>"), std::string::npos);
  EXPECT_EQ(r.text.find("file.txt"), std::string::npos);
}

TEST_F(Porteval_Test, Concurrent_Registrations_Store_A_Name_Once) {
  std::vector<std::thread> threads;
  std::atomic<int> added{0};
  // Each thread offers a different digest for the same name. Which one wins is open, but checking
  // for the name and appending the record have to be one step, or several threads would succeed.
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      if (um::add_user(s.Users_File, "zed", platform::Sha1_Hex(std::to_string(i)))) ++added;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(added.load(), 1);
  EXPECT_EQ(Users().size(), 104u);
  // A damaged file (no whole number of records) registers and accepts nobody.
  platform::Append_File(s.Users_File, "junk");
  // The file is now 104 + 4 = 108 bytes, not a multiple of 104, so adding a new name and checking
  // a stored one both fail.
  EXPECT_FALSE(um::add_user(s.Users_File, "yan", platform::Sha1_Hex("p")));
  EXPECT_FALSE(um::check_passwd(s.Users_File, "zed", platform::Sha1_Hex("0")));
}

TEST_F(Porteval_Test, Program_Runs_With_A_Cgi_Environment) {
  // The file ends with a newline while Signed uses the bare key. The cookie sent below is accepted
  // only if the program drops that newline.
  platform::Save_File(tmp.path / "key", Key + "\n");
  const std::map<std::string, std::string> site{
      {"PELORA_WEB_ROOT", s.Site.Web_Root},      {"PELORA_USERS_FILE", s.Users_File},
      {"PELORA_GATE_PAGE", s.Site.Gate_Page},    {"PELORA_HTPASSWD", Stub_Tool(0)},
      {"PELORA_HOST", "localhost"},              {"PELORA_COOKIE_KEY_FILE", (tmp.path / "key").string()},
      {"PELORA_COOKIE_HOURS", "2"}};
  // The insert does not replace keys already present, so a test's own variables win over the
  // site's settings.
  auto with = [&](std::map<std::string, std::string> cgi) {
    cgi.insert(site.begin(), site.end());
    return cgi;
  };
  // Form encoding: "+" is a blank, %24 is "$", %28 and %29 are parentheses, so the tool must be
  // given "a b$(x)".
  const std::string body = "logname=bob&password=a+b%24%28x%29";
  auto r = Run_Cgi(PORTEVAL_PROGRAM, with({{"REQUEST_METHOD", "POST"},
                                           {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                                           {"CONTENT_LENGTH", std::to_string(body.size())}}),
                   body);
  EXPECT_EQ(r.Status, 0);
  EXPECT_NE(r.Output.find("Set-Cookie: logname=bob:"), std::string::npos) << r.Output;
  // The lifetime follows the configured hours: 2 * 3600 = 7200 seconds.
  EXPECT_NE(r.Output.find("; Max-Age=7200\r\n"), std::string::npos) << r.Output;
  EXPECT_EQ(platform::Read_File(tmp.path / "www" / "stdin.txt"), "a b$(x)\n");
  r = Run_Cgi(PORTEVAL_PROGRAM, with({{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", ""},
                                      {"HTTP_COOKIE", "logname=" + Signed("bob")}}));
  EXPECT_TRUE(Has_Line(r.Output, "<a href=\"/bob/gate.html\">Accueil</a>")) << r.Output;
  // The site settings alone do not make a CGI request; with no request method the program prints
  // its notice.
  r = Run_Cgi(PORTEVAL_PROGRAM, with({}));
  EXPECT_TRUE(Has_Line(r.Output, "This program is an CGI"));
}

}  // namespace
