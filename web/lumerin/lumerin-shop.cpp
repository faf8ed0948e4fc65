/*
 * Builds an HTML order page from a catalogue fetched over the network, once per run. Run writes
 * the HTTP header and the page's opening lines, sends the word Products through a client
 * connection, then hands that connection to Answer as a byte source. Answer decodes at most ten
 * products through a Bounded_Source, has Body render them into a string buffer, and copies the
 * buffer out only if rendering succeeded. Catalogue text is converted to UTF-8 and then escaped on
 * its way into the page, while amounts stay whole hundredths until Amount_Image prints them.
 */
#include "web/lumerin/lumerin-shop.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "lib/q/q-main_game.hpp"
#include "platform/errors.hpp"
#include "platform/wide.hpp"

namespace Lumerin::Shop {

using Web::Cgi::Escape;

Settings Settings::From_Environment() {
  Settings s;
  s.Host = Web::Cgi::Setting("PELORA_HOST", Web::Cgi::Host_Name());
  // strtol gives 0 for text that does not start with a number and a clamped extreme on overflow,
  // so both fail the range test below. "abc" and "70000" each end up as 1988, while "2000" is
  // taken as it is.
  const long port = std::strtol(Web::Cgi::Setting("PELORA_PRODUCTS_PORT", "1988").c_str(), nullptr, 10);
  s.Products_Port = port > 0 && port < 65536 ? static_cast<std::uint16_t>(port) : 1988;
  s.Read_Timeout = Web::Cgi::Read_Timeout();
  return s;
}

// Works on integers throughout, so no rounding can creep in. 22775 gives " 227.75", -300 gives
// "-3.00" and 5 gives " 0.05"; the leading space takes the place of the minus sign.
std::string Amount_Image(std::int64_t hundredths) {
  const bool negative = hundredths < 0;
  // Negating in unsigned arithmetic keeps the most negative int64 well defined, where a plain
  // -hundredths would overflow.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(hundredths) : static_cast<std::uint64_t>(hundredths);
  std::string decimals = std::to_string(magnitude % 100);
  // A remainder below ten has one digit: 1205 % 100 is 5, which must print as "05", or the amount
  // would read 12.5.
  if (decimals.size() < 2) decimals.insert(0, "0");
  return (negative ? "-" : " ") + std::to_string(magnitude / 100) + "." + decimals;
}

namespace {

void Put(std::ostream& out, std::initializer_list<const char*> lines) {
  for (const char* line : lines) out << line << '\n';
}

// A catalogue text (8-bit) as it goes into the page: UTF-8, escaped.
std::string Text(const std::string& latin1) { return Escape(platform::Latin1_To_UTF8(latin1)); }

// The cast to unsigned char is required: tolower is undefined for negative values other than EOF,
// and accented 8-bit letters are negative where char is signed.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// At most Description_Shown characters of a description, then "…" when some were left out;
// never half of a surrogate pair, which has no UTF-8 form.
std::wstring Shown(const std::wstring& description) {
  if (description.size() <= Description_Shown) return description;
  std::size_t end = Description_Shown;
  // With the limit of 4000, the last unit kept is at index 3999. If it is a high surrogate, its
  // partner would be cut off, so the text ends at 3999 units instead.
  if (description[end - 1] >= 0xD800 && description[end - 1] <= 0xDBFF) --end;
  return description.substr(0, end) + L"\u2026";
}

// The answer's bytes, no more than `bound` of them all together.
class Bounded_Source : public platform::Byte_Source {
 public:
  // Keeps a reference only, so the wrapped source must outlive this object.
  Bounded_Source(platform::Byte_Source& source, std::size_t bound) : source_(source), left_(bound) {}
  void Read_Exact(char* out, std::size_t count) override {
    // The check comes before the read, so a request that would pass the bound takes nothing from
    // the source: with 10 bytes left, asking for 12 raises at once.
    if (count > left_) PLATFORM_RAISE(platform::Constraint_Error);
    source_.Read_Exact(out, count);
    // Counted only after the read has succeeded; a read that raises leaves the budget unchanged.
    left_ -= count;
  }
  // What the reader checks an announced length against.
  std::size_t Remaining() const override { return std::min(left_, source_.Remaining()); }

 private:
  platform::Byte_Source& source_;
  std::size_t left_;
};

// Continues the page from the body tag that Run has already written, down to the closing html tag.
// The form opened in the first block stays open across both product loops and the text areas, so
// that one submit sends them all. To_UTF8 may raise on a description, which is why Answer passes a
// buffer here and not the response stream.
void Body(std::ostream& out, const std::vector<Q::Main_Game::PRODUCT_CLASS>& products) {
  Put(out, {" <table align=\"center\" width=\"66%\">", "  <tr>", "   <td>",
            "    <table align=\"Left\" width=\"100%\">", "     <tr>", "      <td>",
            "        <table align=\"left\" width=\"100%\">", "         <tr>", "          <td>",
            "           <h1>web ingeener</h1>", "           <h2>Abstract</h2>",
            "           Des logiciels sur mesure, commandés en ligne.",
            "           <h3>Bonjour !</h3>",
            "<p>", "Nous concevons et réalisons des logiciels pour les entreprises et les particuliers.", "</p>",
            "<p>", "Chaque commande est étudiée par un ingénieur qui vous répond sous trois jours.", "</p>",
            "<p>", "Nos programmes sont livrés avec leurs sources et leur documentation.", "</p>",
            "<p>", "Les prix s'entendent hors taxes ; la TVA est indiquée pour chaque produit.", "</p>",
            "<form action=\"/cgi-bin/qodweb\" method=\"POST\">",
            "<h2>Informations</h2>", "<p>", "Indiquez vos coordonnées afin que nous puissions vous répondre :<br>",
            "- nom : <textarea rows=\"1\" cols=\"32\" maxlength=\"256\" value=\"\" id=\"name\" name=\"name\"></textarea><br>",
            "- email : <textarea rows=\"1\" cols=\"48\" maxlength=\"256\" value=\"\" id=\"email\" name=\"email\"></textarea><br>",
            "- adresse : <textarea rows=\"1\" cols=\"64\" maxlength=\"256\" value=\"\" id=\"address\" name=\"address\"></textarea><br>",
            "- téléphone : <textarea rows=\"1\" cols=\"16\" maxlength=\"256\" value=\"\" id=\"phone\" name=\"phone\"></textarea>",
            "</p>",
            "<p>", "Remplissez le formulaire ci-dessous puis envoyez-le.", "</p>",
            "<p>", "Gardez votre carte de paiement à portée de main pour régler la commande.", "</p>",
            "<p>", "Voici les produits développés à ce jour,", "<br>", "avec leur documentation.", "</p>",
            "<table border=\"1\">"});
  for (const auto& p : products) {
    const std::string N = Text(*p.Product_Name), P = Text(*p.Product_Page);
    // The description is cut first, then converted, then escaped. Cutting later could split a
    // UTF-8 sequence or an escaped character.
    out << "<tr><td>\n<h3>" << N << "</h3>\n<p>\n"
        << Escape(platform::To_UTF8(Shown(*p.Product_Description))) << "\n</p>\n<h4>Documentation</h4>\n"
        << N << " : <a href=\"/" << P << "\">" << P << "</a>\n<td></tr>\n";
  }
  Put(out, {"</table>", "<h1>Commandes</h1>", "<h2>Programmes</h2>", "<p>",
            "Cochez les cases des programmes que vous souhaitez commander.", "</p>", "<p>"});
  // A second pass over the same products, giving each one its price line and its tick box. A
  // browser sends a box's name and value only when it is ticked.
  for (const auto& p : products) {
    const std::string N = Text(*p.Product_Name);
    // The box is named after the lower-cased name: the field name Qodweb looks for.
    const std::string F = Text(Lower(*p.Product_Name));
    // Amount_Image takes the rate like the prices, as a count of hundredths: 2000 is shown as
    // 20.00%.
    out << "- " << N << " : Prix : " << Amount_Image(p.Unit_HT.Count()) << "€ HT ; TVA : "
        << Amount_Image(static_cast<std::int64_t>(p.TVA_Rate.Count())) << "% ; Montant TVA : "
        << Amount_Image(p.Total_TVA.Count()) << "€ ; Prix TTC : " << Amount_Image(p.Total_TTC.Count())
        << "€.<input type=\"checkbox\" name=\"" << F << "\" id=\"" << F << "\" value=\"" << N
        << "\" /><br>\n";
  }
  Put(out, {"</p>", "<p>", "Votre addresse de résidence est requise.", "</p>",
            "<h1>Communication</h1>", "<h2>Audits</h2>",
            "<p>", "Nous auditons vos programmes existants.", "</p>",
            "<p>", "Un rapport détaille les défauts trouvés et leurs remèdes.", "</p>",
            "<p>", "L'audit porte sur le code, l'architecture et la sécurité.", "</p>",
            "<p>", "Son prix dépend de la taille du logiciel.", "</p>",
            "<p>", "<a href=\"mailto:contact@localhost\">contact</a>", "</p>",
            "<h2>Logiciel</h2>", "<p>", "Pour un logiciel sur mesure, décrivez votre besoin en quatre points.", "</p>"});
  const struct {
    const char* heading;
    const char* help;
    const char* field;
  } areas[] = {{"<h4>Objectif</h4>", "Le résultat attendu du logiciel. <br>", "objectif"},
               {"<h4>Motivations</h4>", "Les avantages que vous en attendez. <br>", "motivations"},
               {"<h4>Objet</h4>", "Le but du logiciel. <br>", "objet"},
               {"<h4>Arguments</h4>", "Le contexte d'utilisation. <br>", "arguments"}};
  // The field text serves as both id and name, so changing it in the table also changes the name
  // under which the form posts that area.
  for (const auto& a : areas)
    out << a.heading << "\n<p>\n" << a.help << "\n<br>\n<textarea rows=\"2\" cols=\"120\" maxlength=\"240\" value=\"\" id=\""
        << a.field << "\" name=\"" << a.field << "\"></textarea>\n</p>\n";
  Put(out, {"<p>", "Votre adresse de résidence ansi que votre adresse email sont requises.", "</p>",
            "<h2>Tarifs</h2>", "Consuler <a href=\"/tarifs.html\">les tarifs</a>",
            "<h3>Validation</h3>", "<p>", "Relisez le formulaire avant de l'envoyer avec le bouton \"Envoyer\".", "</p>",
            "<input type=\"submit\" value=\"Envoyer\"> <input type=\"reset\" value=\"Annuler\">",
            "</form>", "</td></tr>", "</table>", "<a href=\"/cgi-bin/porteval\">Retour</a>", "</body>",
            "</html>"});
}

}  // namespace

// The header must come before anything else, as CGI requires. Both kinds of request get it, but
// only a valid one leads to a connection to the products server.
void Run(const Web::Cgi::Request& request, const Settings& settings, std::ostream& out) {
  out << Web::Cgi::Header();
  if (!request.Valid) {
    Put(out, {"<!Doctype html>", "<html>", "<head>", "<title>HTTP Error ?</title>", "</head>",
              "<body>", "This program is an CGI", "</body>", "</html>"});
    return;
  }
  Put(out, {"<!DOCTYPE html>", "<html>", " <head>", "   <meta charset=\"UTF-8\">",
            "   <title>lumerin</title>", " </head>", " <body>"});
  // Sends the opening lines on before the exchange, which may have to wait for the server.
  out.flush();
  try {
    Web::Cgi::Client client(settings.Host, settings.Products_Port, settings.Read_Timeout, settings.Pause);
    platform::Binary_Writer request_image;
    request_image.Put_String("Products");
    client.Write(request_image.Bytes());
    // Answer handles broken answers itself, so the catch below chiefly serves a failed connection
    // or a failed write of the request.
    Answer(client, out);
  } catch (const platform::Error&) {
    // unreachable: the opening lines only
  }
}

void Answer(platform::Byte_Source& answer, std::ostream& out) {
  std::vector<Q::Main_Game::PRODUCT_CLASS> products;
  try {
    Bounded_Source bounded(answer, Max_Answer);
    platform::Binary_Reader in(bounded, Max_Answer);
    const std::int32_t count = in.Get_I32();
    // A count outside 0 to 10 is refused before any product is decoded: 11 or -1 writes nothing, 0
    // gets its own short ending, and 10 is the largest accepted.
    if (count < 0 || count > 10) return;
    if (count == 0) {
      Put(out, {"No product", "</body>", "</html>"});
      return;
    }
    // Products are gathered before any output, so an answer that breaks off at the third one shows
    // none of them, not the first two.
    for (std::int32_t i = 0; i < count; ++i) products.push_back(Q::Main_Game::Read(in));
  } catch (const platform::Error&) {
    return;  // broken off or out of range: the opening lines only
  }
  // Built whole first: a description with no UTF-8 form (a lone surrogate) is a broken answer
  // too, and must not end the program in the middle of the page.
  std::ostringstream body;
  try {
    Body(body, products);
  } catch (const platform::Encoding_Error&) {
    return;
  }
  out << body.str();
}

}  // namespace Lumerin::Shop
