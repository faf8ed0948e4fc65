/*
 * Serves a member area behind a name and password, answering one request per run with one HTML
 * page. Run tests the request in a fixed order: invalid, logout, signed cookie, login fields, and
 * finally the login page when nothing else applied. A login goes through Users_Manager, which
 * keeps the user records and prepares the member's directory; success sets a signed cookie that
 * later requests present instead of the password. The page functions share one Page writer, and
 * Run writes the HTTP header, with any cookie, before calling them.
 */
#include "web/porteval/porteval-gate.hpp"

#include <optional>
#include <vector>

#include "platform/directory.hpp"
#include "platform/sha1.hpp"

namespace Porteval::Gate {

using Web::Cgi::Escape;

Settings Settings::From_Environment() {
  Settings s;
  s.Site.Web_Root = Web::Cgi::Setting("PELORA_WEB_ROOT", "/var/www/html/");
  // Paths are made by plain concatenation, so the slash must be there: "/srv/www" and "ann" would
  // otherwise give "/srv/wwwann".
  if (s.Site.Web_Root.back() != '/') s.Site.Web_Root += '/';
  s.Site.Gate_Page = Web::Cgi::Setting("PELORA_GATE_PAGE", "/etc/skel/gate.html");
  s.Site.Htpasswd = Web::Cgi::Setting("PELORA_HTPASSWD", "/usr/bin/htpasswd");
  // The default is a relative path, so it depends on the directory the program is started in.
  s.Users_File = Web::Cgi::Setting("PELORA_USERS_FILE", ".users");
  s.Cookie_Key = Web::Cgi::Read_Cookie_Key(
      Web::Cgi::Setting("PELORA_COOKIE_KEY_FILE", "/etc/pelora/cookie.key"));
  s.Cookie_Seconds = Web::Cgi::Cookie_Lifetime();
  return s;
}

namespace {

// Writes lines to the response and escapes nothing: text that comes from a request or from the
// disk has to be escaped by the caller. It refers to the stream without owning it.
class Page {
 public:
  explicit Page(std::ostream& out) : out_(out) {}
  Page& operator()(const std::string& line) {
    out_ << line << '\n';
    return *this;
  }
  void Lines(std::initializer_list<const char*> lines) {
    for (const char* line : lines) out_ << line << '\n';
  }

 private:
  std::ostream& out_;
};

// An untitled page still gets a title element, holding just a blank line. What is opened here is
// closed by Frame_End.
void Frame_Start(Page& p, bool doctype, bool titled) {
  if (doctype) p("<!DOCTYPE html>");
  p.Lines({"<html>", "  <head>", "    <meta charset=\"UTF-8\">", "    <title>"});
  p(titled ? "      index" : "");
  p.Lines({"    </title>", "  </head>", "  <body>"});
}

void Frame_End(Page& p) { p.Lines({"  </body>", "</html>"}); }

void Offers(Page& p) {
  p.Lines({"<h2>Offres</h2>",
           "<p>Des logiciels sur mesure, de l'étude à la livraison, et les services qui les "
           "accompagnent.</p>",
           "<h2>Audits</h2>", "<h4>Audit de code</h4>", "<h4>Audit d'architecture</h4>",
           "<h2>Traveaux à façon</h2>", "<h4>Développement</h4>", "<h4>Maintenance</h4>"});
}

// Fills the right column, then closes that column's table, the table around it and the row, and
// ends the page. Nothing may be written after it.
void Right_Column_And_Closing(Page& p) {
  p.Lines({"<h1>Suivi de commande</h1>", "<h4>Service technique</h4>",
           "<h4>Service après vente</h4>", "<h4>Prestations annexes</h4>", "<h1>Annonces</h1>",
           "<h4>Consulter</h4>", "<h4>Faire une offre</h4>", "<h1>Formations</h1>",
           "<h4>Programmation</h4>", "<h4>Conception</h4>", "<h1>Bibliographie</h1>",
           "<p>Ouvrages de référence sur la conception de logiciels.</p>"});
  p.Lines({"  </td>", "  </tr>", "  </table>", "  </td>", "  </tr>", "  </table>", "  </td>",
           "  </tr>"});
  Frame_End(p);
}

// Reached in two ways: by cookie, with a doctype and no project list, or straight after a login,
// with the list. The user name must have passed Verified_Name or Check_Name first, because it
// becomes part of a directory path.
void Member_Page(Page& p, const std::string& user, bool login_variant, const std::string& web_root) {
  // The escaped form goes into the markup only; the path on disk below needs the raw name.
  const std::string L = Escape(user);
  Frame_Start(p, /*doctype=*/!login_variant, /*titled=*/true);
  p.Lines({"    <table align=\"center\" width=\"66%\">", "      <tr>", "<td>", "  <h2>Déconnexion</h2>",
           "<form action=\"/cgi-bin/porteval\" method=\"post\">",
           "  <input type=\"hidden\" name=\"logout\" id=\"logout\">",
           "  <input type=\"submit\" value=\"Quitter\">", "</form>", "</td>", "      </tr>"});
  p.Lines({"      <tr>", "<td>"});
  p(login_variant ? "  <table align=\"Center\">" : "  <table align=\"center\">");
  p.Lines({"    <tr>", "      <td>", "  <table align=\"Left\">", "    <tr>", "      <td>"});
  Offers(p);
  p("<a href=\"/cgi-bin/lumerin\">Formulaire</a>");
  p("<h1>Home directory</h1>");
  p("<a href=\"/" + L + "/gate.html\">Accueil</a>");
  if (login_variant) {
    p.Lines({"  <table align=\"left\" width=\"22%\">", "", "    <tr><td>",
             "<form action=\"/cgi-bin/vantrope\" method=\"post\">", "   <table border=\"1\">",
             "   <tr><td>Name</td><td>Path</td><td>Delete</td></tr>"});
    // table_action: one row per project directory of the user.
    const std::string dir = web_root + user;
    std::vector<std::string> entries;
    // If the directory cannot be listed, entries stays empty and the page shows the table without
    // project rows.
    try {
      entries = platform::Entry_Names(dir);
    } catch (const platform::Error&) {
    }
    for (const std::string& entry : entries) {
      // The two dot entries are directories too, so the test below would let them through as
      // projects.
      if (entry == "." || entry == ".." || entry == user) continue;
      // Drops plain files, such as the gate.html and .htaccess that Login_Setup puts in the same
      // directory.
      if (!platform::Is_Directory(dir + "/" + entry)) continue;
      const std::string N = Escape(entry);
      // For user "ann" and directory "calc" the row links to /ann/calc/calc.tgz and carries a box
      // named calc, posted to vantrope when ticked.
      p("    <tr><td>" + N + "</td><td><a href=\"/" + L + "/" + N + "/" + N + ".tgz\">" + N +
        ".tgz</a></td><td><input type=\"checkbox\" value=\"" + N + "\" id=\"" + N + "\" name=\"" +
        N + "\"></td></tr>");
    }
    p.Lines({"   <input type=\"reset\" value=\"Reset\"><input type=\"submit\" value=\"Submit\">",
             "   </form>", "   </table>", "   </table>", "", "    </td></tr>", "  </table>"});
  }
  p.Lines({"      </td>", "    </tr>", "  </table>", "  </td>", "      <td>",
           "  <table align=\"Left\">", "    <tr>", "      <td>"});
  Right_Column_And_Closing(p);
}

// The form posts logname and password back to this program. Run looks the fields up by these names
// and needs more than one field to see a login, so the two places must change together.
void Login_Page(Page& p) {
  Frame_Start(p, false, true);
  p.Lines({"    <table align=\"center\" width=\"66%\">", "      <tr>", "<td>", "  <h2>Plan</h2>",
           "  Ingénierie logicielle : études, réalisations et suivi.",
           "  Un espace personnel vous donne accès à vos projets.",
           "  Identifiez-vous pour y entrer.",
           "</td>", "      </tr>", "      <tr>", "<td>", "  <table align=\"Center\">", "    <tr>",
           "      <td>", "  <table align=\"Left\">", "    <tr>", "      <td>"});
  Offers(p);
  p.Lines({"  Ce formulaire installe des cookies dans votre navigateur.<br>",
           "  Ils serons effacés lors de votre deconnexion.<br><br>",
           "  <form action=\"/cgi-bin/porteval\" method=\"post\">", "",
           "  <h4>Authentification</h4>", "  Site en cours de construction<br>",
           "  Ne pas utiliser le formulaire.<br><br>", "", "<table>",
           "<tr><td>Username :</td><td><input type=\"text\" id=\"logname\" name=\"logname\"></td></tr>",
           "<tr><td>password :</td><td><input type=\"password\" id=\"password\" name=\"password\"></td></tr>",
           "<tr><td></td><td><input type=\"reset\" value=\"Reset\"><input type=\"submit\" value=\"Send\"></td></tr>",
           "</table>", "  </form>"});
  p.Lines({"      </td>", "    </tr>", "  </table>", "      </td>", "      <td>",
           "  <table align=\"Left\">", "    <tr>", "      <td>"});
  Right_Column_And_Closing(p);
}

// Shown after a logout. Its link comes back without form fields, and with the logname cookie gone
// it leads to the login page.
void Home_Page(Page& p) {
  Frame_Start(p, false, false);
  p.Lines({"    <h2></h2>", "    <h3>Page d'accueil</h3>",
           "    Ce site présente nos services d'ingénierie logicielle.", "    <h4>Plan</h4>",
           "     Ce <a href=\"/cgi-bin/porteval\">plan du site</a> présente l'ensemble des "
           "éléments mis à votre disposition dans un espace personnel nécessitant une "
           "authentification."});
  Frame_End(p);
}

// The same answer serves a name that fails Check_Name, a wrong password and a user file that
// cannot be used, so the visitor is not told which it was.
void Refusal_Page(Page& p) {
  Frame_Start(p, false, true);
  p("Access denied.");
  Frame_End(p);
}

// The password tool reads its line (the password and a line feed) into 256 bytes and stops at
// a NUL: a longer password, or one holding a NUL, would be stored as another one or not at all.
bool Storable_Password(const std::string& password) {
  // 254 bytes and the line feed make 255, which leaves one of the 256 for a terminator. The size
  // counts bytes, so an "é" in UTF-8 takes two of them.
  return password.size() <= 254 && password.find('\0') == std::string::npos;
}

void Password_Refusal_Page(Page& p) {
  Frame_Start(p, false, true);
  p("Mot de passe refusé : 254 octets au plus, sans caractère nul.");
  Frame_End(p);
}

// Host-only (no Domain): a browser keeps it for whatever name it reached the site by, and
// refuses a Domain naming another host (the machine's name for a visitor at localhost).
Web::Cgi::Set_Cookie Logname_Cookie(std::string value, long long max_age) {
  Web::Cgi::Set_Cookie cookie;
  // Run reads the cookie back under this same name.
  cookie.Name = "logname";
  cookie.Value = std::move(value);
  cookie.Max_Age = max_age;
  return cookie;
}

}  // namespace

// Each branch writes its own page and returns, so the order of the tests decides which one wins
// when several could match.
int Run(const Web::Cgi::Request& request, const Settings& settings, std::ostream& out) {
  Page p(out);
  if (!request.Valid) {
    if (request.Refused) out << Web::Cgi::Header();
    p.Lines({"<!DOCTYPE html>", "<html>", "<head>", "<title>HTTP Error ?</title>", "</head>",
             "<body>", "This program is an CGI", "</body>", "</html>"});
    return 0;
  }
  // Logout.
  if (request.Count() == 1 && request.Key(1) == "logout") {
    // The logout form sends only its hidden field, as its submit button has no name, hence the
    // count of one above. An age of zero makes the browser drop the cookie.
    out << Web::Cgi::Header(Logname_Cookie("", 0));
    Home_Page(p);
    return 0;
  }
  // Member request: only a cookie whose tag verifies names a user.
  if (request.Count() == 0 && request.Cookie_Count() == 1) {
    // An empty result means the cookie did not verify; the request then falls through to the login
    // page and is not refused.
    const std::string user = Web::Cgi::Verified_Name(request.Cookie("logname"), settings.Cookie_Key);
    if (!user.empty()) {
      out << Web::Cgi::Header();
      Member_Page(p, user, false, settings.Site.Web_Root);
      return 0;
    }
  }
  // Login request.
  std::string name = request.Value("logname");
  const std::string password = request.Value("password");
  // A form with either field left empty is no login attempt and gets the login page again.
  if (request.Count() > 1 && !name.empty() && !password.empty()) {
    // Tested before the user file or the directory is touched, so a refused password leaves
    // nothing behind.
    if (!Storable_Password(password)) {
      out << Web::Cgi::Header();
      Password_Refusal_Page(p);
      return 0;
    }
    // Two separate results: accepted tells whether the visitor may enter, status whether the
    // directory set-up worked.
    bool accepted = false;
    int status = 0;
    // The name must pass before Login_Setup appends it to the web root to form a path.
    if (Web::Cgi::Check_Name(name)) {
      const std::string digest = platform::Sha1_Hex(password);
      // A new name is set up (directory, access files, password) before its record is kept,
      // under the user file's lock: a failed set-up leaves no record, so it can register again.
      const auto added = Users_Manager::add_user(settings.Users_File, name, digest, [&] {
        // Status is captured by reference because add_user reports only that the set-up failed,
        // not its code. This runs while add_user holds the exclusive lock on the user file, so
        // calling check_passwd or add_user from here would wait on that lock forever.
        status = Users_Manager::Login_Setup(settings.Site, name, password);
        return status;
      });
      if (added == Users_Manager::Added::YES) {
        accepted = true;
      } else if (added == Users_Manager::Added::KNOWN &&
                 Users_Manager::check_passwd(settings.Users_File, name, digest)) {
        accepted = true;
        // For a member whose directory exists this only copies the gate page afresh; if the
        // directory has gone, it is built again with its access files.
        status = Users_Manager::Login_Setup(settings.Site, name, password);
      } else if (added == Users_Manager::Added::SETUP_FAILED) {
        accepted = true;  // reported below as the tool's failure
      }
    }
    if (!accepted) {
      out << Web::Cgi::Header();
      Refusal_Page(p);
      return 0;
    }
    if (status != 0) {
      out << Web::Cgi::Header();
      p.Lines({"<!DOCTYPE html>", "<html>", "<head>", "<meta charset=\"utf-8\">",
               "<title>Program_Error</title>", "</head>", "<body>"});
      // The status is -1 when a step other than the tool's own run failed or the tool could not be
      // run, otherwise the tool's exit code times 256: exit code 2 is printed as 512. The extra
      // space stands where a minus sign would.
      p("htpasswd : errno : " + std::string(status >= 0 ? " " : "") + std::to_string(status));
      p.Lines({"</body>", "</html>"});
      return 1;
    }
    // The same lifetime is used twice, signed into the value as an end time and given to the
    // browser as an age. With 8 hours, that is 28800 seconds from now.
    const std::int64_t expires = Web::Cgi::Now_Seconds() + settings.Cookie_Seconds;
    out << Web::Cgi::Header(Logname_Cookie(
        Web::Cgi::Sign_Name(name, settings.Cookie_Key, expires), settings.Cookie_Seconds));
    Member_Page(p, name, true, settings.Site.Web_Root);
    return 0;
  }
  out << Web::Cgi::Header();
  Login_Page(p);
  return 0;
}

}  // namespace Porteval::Gate
