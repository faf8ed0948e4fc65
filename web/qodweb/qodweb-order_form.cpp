/*
 * Turns one form submission into an HTML page and, where the input allows, one exchange with the
 * main server. Run picks the step from the request alone: an order, the validation of a numbered
 * order, or its payment. Each step reads the form values first, connects and logs in, sends its
 * command byte and data, and prints what the server answers. No state is kept between runs; the
 * order number and customer fields travel in the form itself. Failures are raised as exceptions,
 * which a step turns into a closing message or Run swallows.
 */
#include "web/qodweb/qodweb-order_form.hpp"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/directory.hpp"
#include "platform/enums.hpp"
#include "platform/images.hpp"
#include "platform/names.hpp"
#include "platform/wide.hpp"

namespace Qodweb::Order_Form {

using Qod::Id_Range;
using Web::Cgi::Escape;

Settings Settings::From_Environment() {
  Settings s;
  s.Server.Host = Web::Cgi::Setting("PELORA_HOST", Web::Cgi::Host_Name());
  // strtol yields 0 for text without leading digits, so "abc", "0" and "70000" all fall back to
  // 1970, while "8080x" is taken as 8080.
  const long port = std::strtol(Web::Cgi::Setting("PELORA_MAIN_PORT", "1970").c_str(), nullptr, 10);
  s.Server.Port = port > 0 && port < 65536 ? static_cast<std::uint16_t>(port) : 1970;
  s.Server.Read_Timeout = Web::Cgi::Read_Timeout();
  s.Server.Account_File = Web::Cgi::Setting("PELORA_ACCOUNT_FILE", "/etc/pelora/qod-account.txt");
  s.Web_Root = Web::Cgi::Setting("PELORA_WEB_ROOT", "/var/www/html/");
  // User names are appended directly to the root, so "/srv/www" has to become "/srv/www/" or the
  // name would run into the last directory.
  if (s.Web_Root.back() != '/') s.Web_Root += '/';
  s.Payment_Line = Web::Cgi::Setting(
      "PELORA_PAYMENT_LINE",
      "Vous pouvez régler le total par virement sur le compte du vendeur indiqué sur la facture.<br>");
  // The key verifies the "logname" cookie, on which both the owner check and the project listing
  // of the validation step depend.
  s.Cookie_Key = Web::Cgi::Read_Cookie_Key(
      Web::Cgi::Setting("PELORA_COOKIE_KEY_FILE", "/etc/pelora/cookie.key"));
  return s;
}

namespace {

// The control names and values are a contract with Validation_Step. Checkbox names are matched
// against enumeration literals by Mark_Keys, which passes over a name it does not know, whereas an
// unknown formule, method or maquetage value ends the run. Rename a control only together with its
// enumeration.
const char* const Specification_Form[] = {
    "<h2>Propriétés</h2>",
    "<h3>Nom de programme</h3>",
    "<input type=\"text\" id=\"program_name\" name=\"program_name\" value=\"\"/><br>",
    "<h3>Axiomatique</h3>",
    "<textarea rows=\"25\" cols=\"80\" name=\"axiomatique\" id=\"axiomatique\" /></textarea>",
    "<h2>Cahier des Charges</h2>",
    "<table align=\"Left\">",
    "<tr>",
    "<td>",
    "<h3>Modèle de solution</h3>",
    "<h4>Formules</h4>",
    "Carte : <input type=\"radio\" id=\"formule\" name=\"formule\" value=\"carte\" /><br>",
    "Utilitaire : <input type=\"radio\" id=\"formule\" name=\"formule\" value=\"utilitaire\"/><br>",
    "Outils : <input type=\"radio\" id=\"outils\" name=\"formule\" value=\"outils\"/><br>",
    "Application : <input type=\"radio\" id=\"formule\" name=\"formule\" value=\"application\"/><br>",
    "Progiciel : <input type=\"radio\" id=\"formule\" name=\"formule\" value=\"progiciel\"/><br>",
    "Système : <input type=\"radio\" id=\"formule\" name=\"formule\" value=\"system\"/>",
    "<h4>Carte</h4>",
    "<table>",
    "  <tr><td>Prestations</td><td>Prix hors taxes</td></tr>",
    "  <tr><td>Prise en charge des dossiers</td><td>16 000 €</td><td><input type=\"checkbox\" id=\"charge\" name=\"charge\" value=\"charge\" checked></td></tr>",
    "  <tr><td>Etude de faisabilité</td><td>32 000 €</td><td><input type=\"checkbox\" id=\"etude\" name=\"etude\" value=\"etude\" checked></td></tr>",
    "  <tr><td>Architecture/Ingénierie</td><td>64 000 €</td><td><input type=\"checkbox\" id=\"architecture\" name=\"architecture\" value=\"architecture\"></td></tr>",
    "  <tr><td>Computation</td><td>16 000 € mensuel / homme / machine</td><td><input type=\"checkbox\" id=\"computation\" name=\"computation\" value=\"computation\"></td></tr>",
    "  <tr><td>Etude de marcher</td><td>16 000 € </td><td><input type=\"checkbox\" id=\"marcher\" name=\"marcher\" value=\"marcher\"></td></tr>",
    "  <tr><td>Enquêtes</td><td>16 000 €</td><td><input type=\"checkbox\" id=\"enquete\" name=\"enquete\" value=\"enquete\"></td></tr>",
    "  <tr><td>Sondage</td><td>16 000 €</td><td><input type=\"checkbox\" id=\"sondage\" name=\"sondage\" value=\"sondage\"></td></tr>",
    "  <tr><td>Site web</td><td>16 000 €</td><td><input type=\"checkbox\" id=\"web_site\" name=\"web_site\" value=\"web_site\"></td></tr>",
    "  <tr><td>informatisation d'entreprise</td><td>64 000 €</td><td><input type=\"checkbox\" id=\"informatisation\" name=\"informatisation\" value=\"informatisation\"></td></tr>",
    "  <tr><td>Prestations annexes</td><td>32 000 € mensuel</td><td><input type=\"checkbox\" id=\"prestation\" name=\"prestation\" value=\"prestation\"></td></tr>",
    "</table>",
    "<h3>Méthodes</h3>",
    "none :<input type=\"radio\" id=\"method\" name=\"method\" value=\"none\"/>",
    "Genetical : <input type=\"radio\" id=\"method\" name=\"method\" value=\"genetical\"/><br>",
    "Search : <input type=\"radio\" id=\"method\" name=\"method\" value=\"search\"/><br>",
    "Finding : <input type=\"radio\" id=\"method\" name=\"method\" value=\"finding\"/><br>",
    "Reenforcing : <input type=\"radio\" id=\"method\" name=\"method\" value=\"reenforcing\"/><br>",
    "Neural : <input type=\"radio\" id=\"method\" name=\"method\" value=\"neural\"/><br>",
    "<h3>Elaboration</h3>",
    "Ada : <input type=\"checkbox\" id=\"Ada\" name=\"Ada\" value=\"Ada\" checked><br>",
    "Assemblage : <input type=\"checkbox\" id=\"assemblage\" name=\"assemblage\" value=\"assemblage\"><br>",
    "SQL : <input type=\"checkbox\" id=\"sql\" name=\"sql\" value=\"sql\"><br>",
    "GtkAda : <input type=\"checkbox\" id=\"gtk\" name=\"gtk\" value=\"gtk\">",
    "<h3>Maquetage</h3>",
    "Manuel : <input type=\"radio\" id=\"maquetage\" name=\"maquetage\" value=\"manuel\"/><br>",
    "Automatique : <input type=\"radio\" id=\"maquetage\" name=\"maquetage\" value=\"automatique\"/>",
    "<h3>Interface</h3>",
    "Command Line : <input type=\"checkbox\" id=\"cmd_line\" name=\"cmd_line\" value=\"cmd_line\"><br>",
    "Window : <input type=\"checkbox\" id=\"win\" name=\"win\" value=\"win\"><br>",
    "Network : <input type=\"checkbox\" id=\"network\" name=\"network\" value=\"network\"><br>",
    "HTML : <input type=\"checkbox\" id=\"html\" name=\"html\" value=\"html\">",
};

// Holds a reference to the caller's stream, which has to outlive the page. Nothing is escaped
// here, so text taken from the request must go through Show or Escape before it is passed in.
class Page {
 public:
  explicit Page(std::ostream& out) : out_(out) {}
  void operator()(const std::string& line) { out_ << line << '\n'; }
  void Lines(std::initializer_list<const char*> lines) {
    for (const char* line : lines) out_ << line << '\n';
  }
  // The steps flush before they wait for the server, so that the part of the page already written
  // can reach the customer during the wait.
  void Flush() { out_.flush(); }

 private:
  std::ostream& out_;
};

// A wide value as the page shows it: UTF-8, escaped.
std::string Show(std::wstring_view text) { return Escape(platform::To_UTF8(text)); }

// A form value decoded from UTF-8; a character beyond Latin-1 ends the run.
std::wstring Text_Value(const Web::Cgi::Request& r, std::string_view key) {
  std::wstring value = platform::From_UTF8(r.Value(key));
  // "é" (233) passes and "€" (8364) raises. Refusing such characters here lets the later
  // conversions to Latin-1 hold every character.
  for (wchar_t c : value)
    if (c > 255) PLATFORM_RAISE(platform::Constraint_Error);
  return value;
}
// Each byte becomes one character, without UTF-8 decoding, so no value is refused for its
// characters. An "é" sent as two bytes therefore counts as two towards the width given to Move.
std::wstring Raw_Value(const Web::Cgi::Request& r, std::string_view key) {
  return platform::From_Latin1(r.Value(key));
}

// The fixed-width move: left-aligned, blank-padded; a longer value fits only when what lies
// beyond the field is blanks.
std::wstring Move(std::wstring_view value, std::size_t width) {
  // With a width of 3, "ab" becomes "ab ", "abc  " becomes "abc", and "abcd" raises. An empty
  // value gives a field of blanks.
  if (value.size() > width) {
    if (value.find_first_not_of(L' ', width) != std::wstring_view::npos)
      PLATFORM_RAISE(platform::Constraint_Error);
    value = value.substr(0, width);
  }
  std::wstring field(value);
  field.resize(width, L' ');
  return field;
}
std::string Move_Narrow(std::wstring_view value, std::size_t width) {
  return platform::To_Latin1(Move(value, width));
}

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 have where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Ties the enumeration to the form: the literal EMAIL is read from the field "email". Renaming a
// literal changes the key looked up in the request.
std::string Key_Of(Id_Range item) { return Lower(platform::Image(item)); }

// The twelve order fields, read once.
struct Order_Fields {
  // Indexed by the position of the Id_Range literal, not by the order of the fields on the form.
  std::wstring Value[12];
  // Only the empty string counts as not given; a value made of blanks is given.
  bool Given(Id_Range item) const { return !Value[platform::Pos(item)].empty(); }
};

Order_Fields Read_Order_Fields(const Web::Cgi::Request& r) {
  Order_Fields f;
  // The loop runs to the number of literals while Value has 12 elements, so a new Id_Range literal
  // means enlarging the array and the loop bound in Checks as well.
  for (std::size_t i = 0; i < platform::Count<Id_Range>(); ++i)
    f.Value[i] = Text_Value(r, Key_Of(platform::Val<Id_Range>(static_cast<long long>(i))));
  return f;
}

constexpr Id_Range Free_Texts[] = {Id_Range::OBJECTIF, Id_Range::MOTIVATIONS, Id_Range::OBJET,
                                   Id_Range::ARGUMENTS};

// The checks shared by the order and validation steps; false when a page of the checks ended
// the run.
bool Checks(Page& p, const Order_Fields& f, bool order_step, const Settings& s) {
  bool any = false;
  for (std::size_t i = 0; i < 12; ++i) any = any || !f.Value[i].empty();
  // The wholly empty form is tested first; otherwise it would get the page that asks for a name.
  // Each failing check writes a complete page up to its closing tag, so the caller must return
  // without printing more.
  if (!any) {
    p.Lines({"<head>", "<meta charset=\"UTF-8\">", "<title>Récapitulatif</title>", "</head>",
             "<body background=\"/images/spectre.jpg\">", "<h2>Vérification</h2>",
             "Malgrès notre attention, notre formulaire reste inutilisé.<br>",
             "Vous pouvez retourner à l'adresse précédente."});
    p(s.Payment_Line);
    p.Lines({"<a href=\"/cgi-bin/lumerin\">Retour</a>", "</body>", "</html>"});
    return false;
  }
  if (!f.Given(Id_Range::NAME)) {
    p.Lines({"<head>", "<meta charset=\"UTF-8\">",
             order_step ? "<title>Nom ? ?</title>" : "<title>Nom ?</title>", "</head>",
             "<body background=\"/images/spectre.jpg\">", "indiquer votre nom.", "</body>", "</html>"});
    return false;
  }
  if (!f.Given(Id_Range::EMAIL) || !f.Given(Id_Range::PHONE) || !f.Given(Id_Range::ADDRESS)) {
    p.Lines({"<head>", "<meta charset=\"UTF-8\">", "<title>Contact ?</title>", "</head>",
             "<body background=\"/images/spectre.jpg\">", "indiquer votre contact.", "</body>",
             "</html>"});
    return false;
  }
  return true;
}

// The free texts rule: true when all four are given.
bool Free_Texts_Rule(Page& p, const Order_Fields& f) {
  int given = 0;
  for (Id_Range t : Free_Texts) given += f.Given(t) ? 1 : 0;
  // With none given nothing is printed. With 1 to 3 the notice appears but the step goes on, and
  // Fill_Order still puts the texts that were given into the record.
  if (given > 0 && given < 4)
    p.Lines({"<h2>Commande de logiciel incomplète</h2>",
             "Pour une commande de logiciel <B>vous</B> devez remplir chacun des champs prévu à cet effet."});
  return given == 4;
}

// Prints the values as entered rather than the padded copies in the record. Both callers reach it
// only when all four texts are given.
void Text_Section(Page& p, const Order_Fields& f) {
  p("<h2>Prise en charge de votre dossier logiciel</h2>");
  p("<h3>Objectif</h3>");
  p("Le résultat attendu : " + Show(f.Value[platform::Pos(Id_Range::OBJECTIF)]));
  p("<h3>Motivations</h3>");
  p("Les avantages du dit logiciel : " + Show(f.Value[platform::Pos(Id_Range::MOTIVATIONS)]));
  p("<h3>Objet</h3>");
  p("Le but du logiciel : " + Show(f.Value[platform::Pos(Id_Range::OBJET)]));
  p("<h3>Arguments</h3>");
  p("Le context d'utilisation : " + Show(f.Value[platform::Pos(Id_Range::ARGUMENTS)]));
}

// Copies every field at its fixed width and raises on the first one that is too long. Both steps
// call it before they connect, so an oversized value never reaches the server.
void Fill_Order(Qod::ENREGISTREMENT_RECORD& record, const Order_Fields& f) {
  auto v = [&](Id_Range item) -> const std::wstring& { return f.Value[platform::Pos(item)]; };
  record.Coordonates.Name = Move(v(Id_Range::NAME), Qod::Name_Width);
  record.Coordonates.Email = Move_Narrow(v(Id_Range::EMAIL), Qod::Email_Width);
  record.Coordonates.Address = Move(v(Id_Range::ADDRESS), Qod::Address_Width);
  record.Coordonates.Phone = Move_Narrow(v(Id_Range::PHONE), Qod::Phone_Width);
  // The position itself is the index, with nothing subtracted: items 4 to 7 fill elements 4 to 7,
  // and the elements below keep their initial content.
  for (int p = Qod::First_Product; p <= Qod::Null_Position; ++p)
    record.Programs[static_cast<std::size_t>(p)] =
        Move_Narrow(v(platform::Val<Id_Range>(p)), Qod::Program_Item_Width);
  record.Logiciel.Objectif = Move(v(Id_Range::OBJECTIF), Qod::Text_Width);
  record.Logiciel.Motivations = Move(v(Id_Range::MOTIVATIONS), Qod::Text_Width);
  record.Logiciel.Objet = Move(v(Id_Range::OBJET), Qod::Text_Width);
  record.Logiciel.Arguments = Move(v(Id_Range::ARGUMENTS), Qod::Text_Width);
}

void Price_Lines(Page& p, const Client::Price_Reply& reply) {
  for (int pos = Qod::First_Product; pos <= Qod::Null_Position; ++pos) {
    const auto item = platform::Val<Id_Range>(pos);
    const Qod::PRICE_TYPE amount = reply.Prices[Qod::Price_Slot(item)];
    // Lines follow the item positions, whatever order the reply had, and an amount of zero gets no
    // line.
    if (amount.Count() != 0) p("Product : " + platform::Image(item) + " := " + amount.Image() + " € ; <br>");
  }
  p("Total HT  : " + reply.HT.Image() + " € ; <br>");
  p("Total TVA : " + reply.TVA.Image() + " € ; <br>");
  p("Total TTC : " + reply.TTC.Image() + " €.");
}

std::int32_t Transaction_Number(const Web::Cgi::Request& r) {
  const std::string text = r.Value("Id_Transaction");
  // Ten digits are enough for 2147483647 and keep the 64-bit sum from overflowing: 9999999999 is
  // still computed exactly and then refused by the range test below. Leading zeros are accepted,
  // so "0000000012" gives 12.
  if (text.empty() || text.size() > 10) PLATFORM_RAISE(platform::Constraint_Error);
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') PLATFORM_RAISE(platform::Constraint_Error);
    value = value * 10 + (c - '0');
  }
  if (value > 2147483647) PLATFORM_RAISE(platform::Constraint_Error);
  return static_cast<std::int32_t>(value);
}

// Turns a missing or malformed number into an empty result, so that the failure handlers can tell
// whether there is an order to name without raising again.
std::optional<std::int32_t> Given_Transaction(const Web::Cgi::Request& r) {
  try {
    return Transaction_Number(r);
  } catch (const platform::Error&) {
    return std::nullopt;
  }
}

std::string Number_Text(std::int32_t n) { return std::to_string(n); }

// The end of a page whose exchange with the server failed: one line that says what it means
// for the customer, then the markup still open.
void Close_Page(Page& p, const std::string& line, bool form_open, const char* back) {
  p(line);
  if (form_open) p("</Form>");
  // Closes the two nested tables that each step opens in its head, so a step must have written
  // that head before it calls this.
  p.Lines({"   </td></tr></table>", "  </td></tr></table>"});
  p(std::string("<a href=\"") + back + "\">Retour</a>");
  p.Lines({"</body>", "</html>"});
}

// Places a new order and shows its prices. When all four free texts are given, the page is also a
// form that carries the contacts, the texts and finally the new Id_Transaction, so its submission
// comes back through Run to Validation_Step.
void Order_Step(Page& p, const Web::Cgi::Request& r, const Settings& s) {
  const Order_Fields f = Read_Order_Fields(r);
  if (!Checks(p, f, /*order_step=*/true, s)) return;
  p.Lines({"<head>", "<meta charset=\"UTF-8\">", "<title>Récapitulatif</title>", "</head>",
           "<body background=\"/images/spectre.jpg\">", "<table align=\"center\" width=\"66%\">",
           "<tr><td>", "<table align=\"left\" width=\"100%\">", "<tr><td>"});
  const bool all_texts = Free_Texts_Rule(p, f);
  Qod::ENREGISTREMENT_RECORD record;
  Fill_Order(record, f);
  p.Flush();
  // From here on a failure means the order got no number: the page says so and closes.
  bool form_open = false;
  // Declared outside the try block so that the handler can close it; it is still null there when
  // the connection itself failed.
  std::unique_ptr<Web::Cgi::Client> stream;
  Client::Price_Reply reply;
  std::int32_t transaction = 0;
  try {
    stream = Client::Connect_Main_Server(s.Server);
    // A refused login is raised so that it ends in the same message as a broken connection: in
    // both cases no order was sent.
    if (!Client::Login_Main_Server(*stream, s.Server)) PLATFORM_RAISE(platform::Constraint_Error);
    // One byte, the position of the command's literal, announces which exchange follows.
    // Reordering command_enum would therefore change what the server is asked to do.
    stream->Write(std::string(1, static_cast<char>(platform::Pos(Qod::command_enum::CMD))));
    Client::Write_Order_Block(*stream, record);
    p.Lines({"<h1>Confirmation</h1>",
             "Nous vous demandons de compléter le formulaire suivant afin de répondre à votre commande.<br>"});
    if (all_texts) {
      Text_Section(p, f);
      p("<form action=\"/cgi-bin/qodweb\" method=\"Post\">");
      // Set as soon as the tag is written, so that a failure from here on makes Close_Page end the
      // form too.
      form_open = true;
      // These values come from the record, already padded to full width. When the form is
      // submitted they have exactly the field's width, which Move accepts.
      const std::pair<const char*, std::wstring> contacts[] = {
          {"name", record.Coordonates.Name},
          {"email", platform::From_Latin1(record.Coordonates.Email)},
          {"address", record.Coordonates.Address},
          {"phone", platform::From_Latin1(record.Coordonates.Phone)}};
      for (const auto& [key, field] : contacts)
        p(std::string("<input type=\"hidden\" name=\"") + key + "\" id=\"" + key + "\" value=\"" + Show(field) + "\" />");
      for (int pos = Qod::First_Product; pos <= Qod::Null_Position; ++pos) {
        const std::wstring& value = f.Value[pos];
        if (value.empty()) continue;
        // Lower works byte by byte, so the text goes through Latin-1, one byte per character, and
        // then back to UTF-8. The hidden field is named after its own value, not the item's key,
        // so the next step finds it again only where the value spells that key.
        const std::string V = Escape(platform::Latin1_To_UTF8(Lower(platform::To_Latin1(value))));
        p("<input type=\"hidden\" name=\"" + V + "\" id=\"" + V + "\" value=\"" + V + "\"/>");
      }
      for (Id_Range t : Free_Texts) {
        const std::string K = Key_Of(t);
        p("<input type=\"hidden\" value=\"" + Show(f.Value[platform::Pos(t)]) + "\" id=\"" + K + "\" name=\"" + K + "\">");
      }
      for (const char* line : Specification_Form) p(line);
    }
    p("<h2>Programmes(s) commandé(s)</h2>");
    p.Flush();
    platform::Binary_Reader in(*stream);
    // The whole reply and the order number are read before any price is printed, so a reply that
    // breaks off gives the failure message and not half a price list. The number follows the three
    // totals on the wire.
    reply = Client::Read_Price_Reply(in, /*guarded=*/true);
    transaction = Client::Read_Natural(in);
  } catch (const std::exception&) {
    if (stream) stream->Close();
    Close_Page(p,
               "Votre commande n'a pas pu être enregistrée : elle n'a reçu aucun numéro et rien "
               "ne vous sera demandé pour elle. Vous pouvez la renouveler plus tard.<br>",
               form_open, "/cgi-bin/lumerin");
    return;
  }
  p("Selon le taux de taxe sur la valeur ajouté, voici nos prix : <br>");
  Price_Lines(p, reply);
  p.Lines({"<br>", "Votre demande sera traité dans un delay de 48 à 72 heures", "<br>",
           "Merci de votre compréhension !", "<br>", "<br>"});
  p("<Input type=\"hidden\" name=\"Id_Transaction\" id=\"Id_Transaction\" value=\"" +
    std::to_string(transaction) + "\"/>");
  p.Lines({"<input type=\"submit\" name=\"submit\" id=\"submit\" value=\"Envoyer\" /> ",
           "<input type=\"reset\" name=\"reset\" id=\"reset\" value=\"Effacer\" /> ", "</Form>",
           "   </td></tr></table>", "  </td></tr></table>", "<a href=\"/cgi-bin/lumerin\">Retour</a>",
           "</body>", "</html>"});
  stream->Close();
}

// Sets the element of `set` for every key, by position, that names a literal of E.
template <class E, std::size_t N>
void Mark_Keys(std::array<bool, N>& set, const Web::Cgi::Request& r) {
  // Keys are numbered from 1. Only the presence of a key counts, not its value, because browsers
  // send nothing for an unticked box.
  for (std::size_t i = 1; i <= r.Count(); ++i) {
    try {
      // The index is not bounds-checked by std::array, so N has to cover every position of E.
      set[static_cast<std::size_t>(platform::Pos(platform::Value<E>(r.Key(i))))] = true;
    } catch (const platform::Constraint_Error&) {
      // a key that names no literal is passed over
    }
  }
}

// Prints a form with one row for each project directory of `user`, to be posted to another
// program. The name becomes part of a path on disk, so it must come from a verified cookie and
// never directly from the form.
void Listing(Page& p, const std::string& user, const Settings& s) {
  const std::string L = Escape(user);
  p.Lines({"  <table align=\"center\" width=\"100%\">", "", "    <tr><td>",
           "<form action=\"/cgi-bin/vantrope\" method=\"post\">", "   <table border=\"1\">",
           "   <tr><td>Name</td><td>Path</td><td>Delete</td></tr>"});
  const std::string dir = s.Web_Root + user;
  std::vector<std::string> entries;
  // A directory that is missing or cannot be read leaves the list empty, and the table is printed
  // without rows instead of ending the run.
  try {
    entries = platform::Entry_Names(dir);
  } catch (const platform::Error&) {
  }
  for (const std::string& entry : entries) {
    if (entry == "." || entry == ".." || entry == user || !platform::Is_Directory(dir + "/" + entry)) continue;
    const std::string N = Escape(entry);
    // A directory "demo" of user "u" gives the link /u/demo/demo.tgz and a checkbox named "demo".
    // The archive itself is not looked for.
    p("   <tr><td>" + N + "</td><td><a href=\"/" + L + "/" + N + "/" + N + ".tgz\">" + N +
      ".tgz</a></td><td><input type=\"checkbox\" value=\"" + N + "\" id=\"" + N + "\" name=\"" + N +
      "\"></td></tr>   ");
  }
  p.Lines({"   </table>", "   <input type=\"reset\" value=\"Reset\"><input type=\"submit\" value=\"Submit\">",
           "   </form>", "", "    </td></tr>", " </table>"});
}

// Whether the validation may go to the server: a name that names an existing user directory
// (as the server would take it: blank-trimmed, and passing the name rule) must be the name of
// the verified "logname" cookie, else the validation would write into another user's
// directory and run the quick-start script there.
bool Owner_Or_Anonymous(const Order_Fields& f, const Web::Cgi::Request& r, const Settings& s) {
  const std::wstring field = Move(f.Value[platform::Pos(Id_Range::NAME)], Qod::Name_Width);
  // Trimming makes "  shop " and "shop" lead to the same directory check, so blanks around a name
  // cannot hide that it belongs to someone.
  const auto first = field.find_first_not_of(L' ');
  if (first == std::wstring::npos) return true;
  const std::wstring name = field.substr(first, field.find_last_not_of(L' ') - first + 1);
  if (!platform::Is_Safe_Name(name)) return true;  // the server makes no directory of it
  const std::string narrow = platform::To_Latin1(name);
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is gone still counts as existing.
  // An error such as a denied search gives a type other than not_found, and the cookie is then
  // required.
  const auto status = std::filesystem::symlink_status(s.Web_Root + narrow, error);
  if (status.type() == std::filesystem::file_type::not_found) return true;
  return Web::Cgi::Verified_Name(r.Cookie("logname"), s.Cookie_Key) == narrow;
}

// Adds the software specification to a numbered order. The record goes to the server and comes
// back, then the order number and an order block built from the returned copy are sent, and the
// prices are read last. Each read waits for the writes before it, so these steps cannot be
// swapped.
void Validation_Step(Page& p, const Web::Cgi::Request& r, const Settings& s) {
  const Order_Fields f = Read_Order_Fields(r);
  if (!Checks(p, f, /*order_step=*/false, s)) return;
  if (!Owner_Or_Anonymous(f, r, s)) {
    p.Lines({"<head>", "<meta charset=\"UTF-8\">", "<title>Nom ?</title>", "</head>",
             "<body background=\"/images/spectre.jpg\">", "indiquer votre nom.", "</body>", "</html>"});
    return;
  }
  p.Lines({"<head>", "<meta charset=\"UTF-8\">", "<title>Récapitulatif</title>", "</head>",
           "<body background=\"/images/spectre.jpg\">", "<h2>Vérification</h2>",
           "<table align=\"center\" width=\"66%\">", "<tr><td>", "<table align=\"left\" width=\"100%\">",
           "<tr><td>"});
  if (Free_Texts_Rule(p, f)) Text_Section(p, f);
  Qod::ENREGISTREMENT_RECORD record;
  Fill_Order(record, f);
  // The reference stays bound to `record`: once Qod::Read has overwritten it further down,
  // everything printed through `model` is the server's copy and not what the form held.
  auto& model = record.Solution_Model;
  model.Program_Name = Move(Text_Value(r, "program_name"), Qod::Name_Width);
  model.Axiomatique = Move(Text_Value(r, "axiomatique"), Qod::Axiomatique_Width);
  // A value that names no literal raises, here and for method and maquetage below, and ends the
  // run before the server is contacted.
  model.Formule = platform::Value<Qod::solution_enum>(Raw_Value(r, "formule"));
  // For the other formulas the Carte flags stay as constructed, even if boxes of that table were
  // ticked.
  if (model.Formule == Qod::solution_enum::CARTE) Mark_Keys<Qod::forfait_enum>(model.Carte, r);
  model.Method = platform::Value<Qod::method_enum>(Text_Value(r, "method"));
  Mark_Keys<Qod::context_enum>(model.Context, r);
  model.Maquetage = platform::Value<Qod::process_enum>(Text_Value(r, "maquetage"));
  Mark_Keys<Qod::int_enum>(model.Interfaces, r);
  p.Flush();

  // From here on a failure leaves the order the request names as it was: the page says that
  // it can still be paid, and closes. A number that is none ends the run as any bad value.
  const std::optional<std::int32_t> given = Given_Transaction(r);
  std::unique_ptr<Web::Cgi::Client> stream;
  try {
    stream = Client::Connect_Main_Server(s.Server);
    // Unlike the order step, a refused login gets its own short page and a plain return, so the
    // handler below sees only exceptions.
    if (!Client::Login_Main_Server(*stream, s.Server)) {
      p.Lines({"<head>", "<title>Server offline</title>", "</head>", "<body>", "Server offline",
               "<a href=\"/cgi-bin/lumerin\">Retour</a>", "</body>", "</html>"});
      stream->Close();
      return;
    }
    stream->Write(std::string(1, static_cast<char>(platform::Pos(Qod::command_enum::VALIDATION))));
    // Parsed again so that a malformed number raises before the record is sent. The handler then
    // finds `given` empty and passes the error on to Run.
    const std::int32_t transaction = Transaction_Number(r);
    stream->Write(Qod::Image_Of(record));
    platform::Binary_Reader in(*stream);
    Qod::Read(in, record);  // from here on, the server's copy
    platform::Binary_Writer number;
    number.Put_I32(transaction);
    stream->Write(number.Bytes());
    Client::Write_Order_Block(*stream, record);

    p.Lines({"<h2>Production de logiciel</h2>", "<h3>Propriétés</h3>", "<h4>Nom de programme</h4>"});
    p(Show(model.Program_Name));
    p("<h4>Axiomatique</h4>");
    p(Show(model.Axiomatique));
    p("<h3>Modèle de solution</h3>");
    // Only the Carte formula has a list of services to show; any other is shown by its name alone.
    if (model.Formule == Qod::solution_enum::CARTE) {
      p.Lines({"<h4>Carte</h4>", "<ul>"});
      for (std::size_t i = 0; i < model.Carte.size(); ++i)
        if (model.Carte[i]) p("<li>" + platform::Image(platform::Val<Qod::forfait_enum>(static_cast<long long>(i))));
      p("</ul>");
    } else {
      p("<h4>Formule</h4>");
      p(platform::Image(model.Formule));
    }
    p("<h4>Méthode</h4>");
    p(platform::Image(model.Method));
    p.Lines({"<h4>Contexts</h4>", "<ul>"});
    for (std::size_t i = 0; i < model.Context.size(); ++i)
      if (model.Context[i]) p("<li>" + platform::Image(platform::Val<Qod::context_enum>(static_cast<long long>(i))));
    p.Lines({"</ul>", "<h4>Elaboration</h4>"});
    p(platform::Image(model.Maquetage));
    p.Lines({"<h4>Interfaces</h4>", "<ul>"});
    for (std::size_t i = 0; i < model.Interfaces.size(); ++i)
      if (model.Interfaces[i]) p("<li>" + platform::Image(platform::Val<Qod::int_enum>(static_cast<long long>(i))));
    p("</ul>");
    p.Flush();
    // The server works in the user's directory during this exchange, so the pause has to come
    // before that directory is listed. It delays the page for every request, with or without a
    // cookie.
    std::this_thread::sleep_for(s.Listing_Pause);
    // The listing needs exactly one cookie; with two or more it is left out, even if "logname" is
    // among them.
    if (r.Cookie_Count() == 1) {
      // Only a cookie whose tag verifies names a user whose projects may be listed.
      const std::string user = Web::Cgi::Verified_Name(r.Cookie("logname"), s.Cookie_Key);
      if (!user.empty()) Listing(p, user, s);
    }
    p("<h2>Programmes(s) commandé(s)</h2>");
    p.Flush();
    const Client::Price_Reply reply = Client::Read_Price_Reply(in, /*guarded=*/true);
    // Takes the number that ends the reply off the stream without showing it. A negative or
    // missing one still raises and leads to the failure message, as no price has been printed yet.
    Client::Read_Natural(in);
    p("Selon le taux de taxe sur la valeur ajouté, voici nos prix : <br>");
    Price_Lines(p, reply);
    p.Lines({"<br>", "Votre demande sera traité dans un delay de 48 à 72 heures", "<br>",
             "Merci de votre compréhension !", "<br>", "<form action=\"/cgi-bin/qodweb\" method=\"Post\">",
             "<input type=\"submit\" name=\"submit\" id=\"submit\" value=\"Envoyer\" /> ",
             "<input type=\"reset\" name=\"reset\" id=\"reset\" value=\"Effacer\" /><br> ", "</form>",
             "<a href=\"/cgi-bin/lumerin\">Retour</a>", "</body>", "</html>"});
    stream->Close();
  } catch (const std::exception&) {
    // Without a valid number there is no order the message could name, so Run ends the page where
    // it stands.
    if (!given) throw;
    if (stream) stream->Close();
    Close_Page(p,
               "Votre demande n'a pas pu être prise en compte ; la commande N° " +
                   Number_Text(*given) + " peut toujours être réglée.<br>",
               false, "/cgi-bin/lumerin");
  }
}

// Pays the order whose number is the request's only field and prints the invoice. Nothing of the
// invoice is written until the reply has been read to its end.
void Payment_Step(Page& p, const Web::Cgi::Request& r, const Settings& s) {
  // Kept as a lambda because two places need it: the normal path, and the handler when the failure
  // came before the head was written.
  auto head = [&p] {
    p.Lines({"<head>", "<meta charset=\"UTF-8\">", "<title>Validation</title>", "</head>",
             "<body background=\"/images/spectre.jpg\">", "<table align=\"center\" width=\"66%\">",
             "<tr><td>", "<table align=\"left\" width=\"100%\">", "<tr><td>", "<h2>Validation</h2>"});
  };
  const std::optional<std::int32_t> given = Given_Transaction(r);
  bool head_written = false;
  std::unique_ptr<Web::Cgi::Client> stream;
  try {
    // The card is read as designed, and goes nowhere; it is read before the number is sent, so
    // that a bad value ends the run before anything is paid.
    Qod::BANK_INFO_TYPE card;
    // A value too long for its field raises here, before the connection is opened, and the handler
    // then reports that no payment was recorded.
    card.Name = Move(Text_Value(r, "Name"), 32);
    card.Card_Num = Move(Raw_Value(r, "Card_Num"), 14);
    card.Exp_Date = Move(Raw_Value(r, "Exp_Date"), 7);
    card.Sign = Move(Raw_Value(r, "Sign"), 3);
    stream = Client::Connect_Main_Server(s.Server);
    if (!Client::Login_Main_Server(*stream, s.Server)) PLATFORM_RAISE(platform::Constraint_Error);
    stream->Write(std::string(1, static_cast<char>(platform::Pos(Qod::command_enum::PAIEMENT))));
    const std::int32_t transaction = Transaction_Number(r);
    platform::Binary_Writer number;
    number.Put_I32(transaction);
    stream->Write(number.Bytes());
    head();
    head_written = true;
    p.Flush();
    // The server answers a payment only once it is booked: the page says it is accepted only
    // when the whole answer came.
    platform::Binary_Reader in(*stream);
    std::vector<std::pair<Id_Range, Qod::PRICE_TYPE>> entries;
    // Unguarded, so an amount that cannot be read ends the exchange instead of silently missing
    // from the invoice. The callback keeps the entries in the order they arrived, repeats
    // included, which the array indexed by item cannot do.
    const Client::Price_Reply reply =
        Client::Read_Price_Reply(in, /*guarded=*/false, [&](Id_Range item, Qod::PRICE_TYPE amount) {
          entries.emplace_back(item, amount);
        });
    p.Lines({"Votre paiement est accepté.", "Voici votre facture afin de faire valoir vos droits.",
             "<h3>Programmes(s) commandé(s)</h3>"});
    for (const auto& [item, amount] : entries)
      if (amount.Count() != 0)
        p("Product : " + platform::Image(item) + " := " + amount.Image() + " € ; <br>");
    // No number follows the totals in this reply, unlike the other two; the invoice shows the one
    // from the request.
    p("Facture N° " + platform::Image(static_cast<std::int64_t>(transaction)) + "<br>");
    // The rate is fixed text while the totals come from the server, so a change of rate there has
    // to be made here too.
    p("Selon le taux de taxe sur la valeur ajouté, à  10% <br>");
    p("Total HT  : " + reply.HT.Image() + " € ; <br>");
    p("Total TVA : " + reply.TVA.Image() + " € ; <br>");
    p("Total TTC : " + reply.TTC.Image() + " €.");
    p.Lines({"</td></tr></table></td></tr></table>", "<a href=\"/cgi-bin/porteval\">Retour</a>", "</body>",
             "</html>"});
  } catch (const std::exception&) {
    // No invoice came back: the number is unknown or the payment was refused. The wire says
    // not which, the console of the shop does.
    if (!given) throw;
    if (stream) stream->Close();
    // Close_Page ends two tables, so the head that opens them must be present exactly once; it is
    // still missing when, for instance, the connection failed.
    if (!head_written) head();
    Close_Page(p,
               "Aucun paiement n'a été enregistré pour la commande N° " + Number_Text(*given) +
                   " : rien ne vous a été débité.<br>",
               false, "/cgi-bin/porteval");
  }
}

}  // namespace

void Run(const Web::Cgi::Request& request, const Settings& settings, std::ostream& out) {
  Page p(out);
  if (!request.Valid) {
    // Only a refused request gets the CGI header here; for any other invalid one the page lines
    // are written alone.
    if (request.Refused) out << Web::Cgi::Header();
    p.Lines({"<head>", "<meta charset=\"UTF-8\">", "<title>HTTP Error ?</title>", "</head>", "<body>",
             "This program is an CGI", "</body>", "</html>"});
    return;
  }
  out << Web::Cgi::Header();
  p.Lines({"<!Doctype html>", "<html>"});
  try {
    // The number of fields separates payment from validation: Id_Transaction alone pays, and with
    // any other field it validates. Adding a second field to a payment form would thus send it to
    // the wrong step. A request without the number, even an empty one, is treated as an order,
    // where Checks answers the unused form.
    if (request.Count() == 1 && request.Has("Id_Transaction"))
      Payment_Step(p, request, settings);
    else if (request.Count() > 1 && request.Has("Id_Transaction"))
      Validation_Step(p, request, settings);
    else
      Order_Step(p, request, settings);
  } catch (const std::exception&) {
    // Any error ends the run where it stands; the page stays as far as it was written.
  }
  // Placed after the handler so that a page cut short by an error is sent out as well.
  out.flush();
}

}  // namespace Qodweb::Order_Form
