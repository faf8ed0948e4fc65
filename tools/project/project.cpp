/*
 * Writes skeleton Ada sources from the description files and a unit list. Run wraps Generate and
 * turns an exception into one report and status 1. Generate reads and checks all its inputs before
 * the first file is made, builds one comment header shared by the sources, then writes the main
 * procedure and one package specification per library unit, skipping files that already exist. Two
 * tables run in step: `lines` keeps names as listed, for paths, and `units` their dotted form, for
 * Ada text; entry 1 is the base name, entry 2 the main unit, and the library units start at 3.
 */
#include "tools/project/project.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/files.hpp"
#include "platform/images.hpp"
#include "platform/time.hpp"
#include "platform/wide.hpp"

namespace Project {

namespace fs = std::filesystem;

// The limit is size_, not the vector's own capacity, so the new line always becomes entry Count()
// + 1.
void string_set::Append(std::wstring line) {
  if (entries_.size() >= size_) PLATFORM_RAISE(platform::Constraint_Error);
  entries_.push_back(std::move(line));
}

const std::wstring& string_set::Entry(std::size_t k) const {
  // Entry returns a reference, so the empty text for entries not yet set has to outlive the call.
  static const std::wstring empty;
  if (k < 1 || k > size_) PLATFORM_RAISE(platform::Constraint_Error);
  // The reference points into the vector: a later Append may move the entries and leave it
  // dangling.
  return k <= entries_.size() ? entries_[k - 1] : empty;
}

namespace {

// Latin-1 upper case: the letters without an upper-case form in Latin-1 stay as they are.
wchar_t Upper(wchar_t c) {
  if (c > 0xFF) return L' ';
  if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - 32);
  // Accented letters lie 32 above their capitals, as in ASCII: 0xE9 becomes 0xC9. 0xF7 is the
  // division sign, not a letter, and 0xDF and 0xFF fall outside the range.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<wchar_t>(c - 32);
  return c;
}

int Hex_Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// "web-cgi" becomes "Web.Cgi".
void to_filename(std::wstring& name) {
  // Both checks protect the indexing below: name[0] needs a character, and name[p + 1] needs one
  // after every "-".
  if (name.empty() || name.back() == L'-') PLATFORM_RAISE(platform::Constraint_Error);
  name[0] = Upper(name[0]);
  // The search resumes at p + 1, the character just upper-cased, so a doubled dash is converted
  // too: "a--b" gives "A..B".
  for (auto p = name.find(L'-'); p != std::wstring::npos; p = name.find(L'-', p + 1)) {
    name[p] = L'.';
    name[p + 1] = Upper(name[p + 1]);
  }
}

std::string Default_Image(std::wstring_view text) {
  std::string image;
  for (wchar_t c : text) {
    // Only the low 16 bits are kept, so "%04X" yields exactly four digits and the sequence fills
    // the buffer: eight characters and the terminating null. 0x20AC becomes ["20AC"].
    auto code = static_cast<unsigned>(c) & 0xFFFFu;
    if (code <= 0xFF) {
      image.push_back(static_cast<char>(code));
    } else {
      char buffer[9];
      std::snprintf(buffer, sizeof buffer, "[\"%04X\"]", code);
      image += buffer;
    }
  }
  return image;
}

std::wstring Default_Value(std::string_view bytes) {
  std::wstring text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A sequence is eight bytes long; the length is tested before the bytes at i + 1, i + 6 and i
    // + 7 are read.
    if (bytes[i] == '[' && i + 8 <= bytes.size() && bytes[i + 1] == '"' && bytes[i + 6] == '"' &&
        bytes[i + 7] == ']') {
      int code = 0;
      bool hex = true;
      for (std::size_t d = 2; d < 6 && hex; ++d) {
        int digit = Hex_Digit(bytes[i + d]);
        hex = digit >= 0;
        // After a bad digit this adds -1, but `hex` is then false and the code is dropped.
        code = code * 16 + digit;
      }
      if (hex) {
        text.push_back(static_cast<wchar_t>(code));
        // Seven bytes are skipped here and the eighth by the loop's own increment.
        i += 7;
        continue;
      }
    }
    // The cast through unsigned char keeps bytes above 127 positive: 0xE9 stays 0xE9. A "[" that
    // opens no complete sequence also lands here, and the bytes after it are read one by one.
    text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i])));
  }
  return text;
}

namespace {

constexpr std::size_t Licence_Size = 4096;
// First and last licence line copied into each header, counted from 1 and both included: fifteen
// lines.
constexpr std::size_t Licence_First = 295;
constexpr std::size_t Licence_Last = 309;
constexpr std::int64_t Default_Max_Lines = 16384;

// Lines split at each LF, the LF dropped; a last line without LF is kept.
std::vector<std::string_view> Split_Lines(std::string_view content) {
  // The views point into the caller's text and must be used up before that text changes. "a\n\nb"
  // gives "a", "" and "b", while "a\n" gives "a" alone. A CR before the LF stays in the line.
  std::vector<std::string_view> lines;
  while (!content.empty()) {
    auto end = content.find('\n');
    lines.push_back(content.substr(0, end));
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return lines;
}

std::wstring UTF8_Line(std::string_view bytes, const std::string& file) {
  try {
    return platform::From_UTF8(bytes);
  } catch (const platform::Encoding_Error&) {
    throw Generation_Error(file + ": not valid UTF-8");
  }
}

// The lines of a UTF-8 file into `table`; an error when they do not fit.
void Load_Lines(std::string_view content, const std::string& file, string_set& table) {
  for (std::string_view line : Split_Lines(content)) {
    // Testing before Append lets the error name the file and the limit instead of surfacing as a
    // bare Constraint_Error.
    if (table.Count() == table.Size()) {
      throw Generation_Error(file + ": more than " + std::to_string(table.Size()) + " lines");
    }
    table.Append(UTF8_Line(line, file));
  }
}

// The first line of a file's content; an error when it has none.
std::string_view First_Line(std::string_view content, const std::string& file) {
  if (content.empty()) throw Generation_Error(file + ": no line to read");
  // Without an LF, find returns npos and substr takes the whole text. A file that starts with LF
  // passes with an empty first line.
  return content.substr(0, content.find('\n'));
}

bool Is_Regular_File(const fs::path& path) {
  // With an error code the query does not throw for a path it cannot examine; it answers false.
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

fs::path Path_Of(const std::wstring& name) { return fs::path(platform::To_UTF8(name)); }

// Checks the whole unit list before any file is made: a source written from a broken list
// would never be rewritten, since existing sources are left alone.
void Check_Unit_List(const string_set& list, const std::string& file) {
  const std::size_t n = list.Count();
  // Generate uses entry 1 as the base name and entry 2 as the main unit without further checks.
  if (n < 2) throw Generation_Error(file + ": a unit list needs at least two lines");
  for (std::size_t k = 1; k <= n; ++k) {
    const std::wstring& name = list.Entry(k);
    const std::string where = file + " line " + std::to_string(k) + ": ";
    if (name.empty()) throw Generation_Error(where + "empty name");
    if (k >= 2 && name.back() == L'-') {
      throw Generation_Error(where + "\"" + Default_Image(name) + "\" ends with \"-\"");
    }
    if (k == 2) continue;  // the main unit's name makes no path
    // Line 1 and the library units name directories: they must stay inside the tree.
    if (name.find(L'/') != std::wstring::npos || name.find(L"..") != std::wstring::npos ||
        name.front() == L'.') {
      throw Generation_Error(where + "\"" + Default_Image(name) + "\" leaves the project tree");
    }
    // A CR counts as a control character, so a list with CR LF line ends is refused at its first
    // line.
    for (wchar_t c : name) {
      if (c < 0x20 || c == 0x7F) throw Generation_Error(where + "control character in name");
    }
  }
}

// The directories on a source's path are never made here: they belong to the project tree.
void Require_Directory(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_directory(path.parent_path(), ec)) {
    throw Generation_Error("missing directory " + path.parent_path().string());
  }
}

void Create_Source(const fs::path& path, const std::wstring& text) {
  Require_Directory(path);
  platform::Save_File(path, platform::To_UTF8(text));
}

void Add_Line(std::wstring& text, const std::wstring& line) {
  text += line;
  text += L'\n';
}

int Generate(const std::vector<std::string>& arguments, std::ostream& out) {
  const platform::Time now = platform::Time::Clock();
  const std::wstring date = platform::From_Latin1(platform::UTC_Image(now));
  const std::wstring year = platform::From_Latin1(platform::Image(std::int64_t{now.Local().Year}));

  out << "We are the " << Default_Image(date) << '\n';

  std::string content = platform::Read_File("Versions.lst");
  std::wstring version;
  bool has_version = false;
  // The last line wins, but each line must be valid UTF-8. A final LF adds no line, whereas a
  // blank last line makes the version empty.
  for (std::string_view line : Split_Lines(content)) {
    version = UTF8_Line(line, "Versions.lst");
    has_version = true;
  }
  if (!has_version) throw Generation_Error("Versions.lst: no version");
  out << "The version is " << Default_Image(version) << '\n';

  content = platform::Read_File("Abstract.txt");
  out << "Open Abstract.txt...\n";
  const std::wstring abstract = UTF8_Line(First_Line(content, "Abstract.txt"), "Abstract.txt");

  content = platform::Read_File("gpl.txt");
  out << "Open gtl.txt...\n";
  string_set licence(Licence_Size);
  Load_Lines(content, "gpl.txt", licence);
  // Entry would give empty texts for lines the file lacks, so a short licence is stopped here
  // rather than written as bare "--" lines.
  if (licence.Count() < Licence_Last) {
    throw Generation_Error("gpl.txt: fewer than " + std::to_string(Licence_Last) + " lines");
  }
  out << "End traitment...\n";

  // A missing or unusable argument ends the run with a message on `out` and status 0, unlike the
  // exceptions, which give status 1. The three description files above have been read by then.
  if (arguments.empty()) {
    out << "Project name requiered.\n";
    return 0;
  }
  const std::string& list_file = arguments[0];
  if (!Is_Regular_File(list_file)) {
    out << "File name : \"" << list_file << "\" is not regulary file.\n";
    return 0;
  }
  std::int64_t max_lines = Default_Max_Lines;
  if (arguments.size() >= 2) {
    // Stays empty when the text is no integer, so that case and a number below 1 share one
    // message.
    std::optional<std::int64_t> value;
    try {
      value = platform::Integer_Value(arguments[1]);
    } catch (const platform::Constraint_Error&) {
    }
    if (!value || *value < 1) {
      out << "Max lines is not a positive.\n";
      return 0;
    }
    max_lines = *value;
  }

  out << "Enter your name : ";
  content = platform::Read_File("Copyright");
  // This file is read in the default encoding, not as UTF-8: a byte is one character, and a
  // ["XXXX"] sequence gives a wider one.
  const std::wstring holder = Default_Value(First_Line(content, "Copyright"));
  out << "Name ok ! ! ! !  ";

  content = platform::Read_File(list_file);
  out << "open project file ";
  string_set lines(static_cast<std::size_t>(max_lines));
  Load_Lines(content, list_file, lines);
  Check_Unit_List(lines, list_file);

  const std::size_t n = lines.Count();
  string_set units(static_cast<std::size_t>(max_lines));
  units.Append(L"");  // line 1 is the base name, not a unit
  for (std::size_t k = 2; k <= n; ++k) {
    std::wstring unit = lines.Entry(k);
    // Cannot raise here, since Check_Unit_List has refused the names it would reject.
    to_filename(unit);
    units.Append(std::move(unit));
  }
  // These references stay valid because neither table is appended to from here on.
  const std::wstring& base = lines.Entry(1);
  const std::wstring& main_unit = units.Entry(2);

  std::wstring header;
  Add_Line(header, L"-- " + abstract);
  Add_Line(header, L"-- " + main_unit + L" is Copyright (C)" + year + L" " + holder + L" ; ");
  for (std::size_t k = Licence_First; k <= Licence_Last; ++k) {
    const std::wstring& entry = licence.Entry(k);
    // The first character of the licence line gives way to "--", and a line of one character or
    // none becomes a bare "--".
    Add_Line(header, L"--" + (entry.size() > 1 ? entry.substr(1) : std::wstring()));
  }
  Add_Line(header, L"-- Date := \"" + date + L"\"");
  Add_Line(header, L"-- Version := \"" + version + L"\"");
  try {
    // Every text goes out as UTF-8; find a character that cannot before any file is made.
    platform::To_UTF8(header);
  } catch (const platform::Encoding_Error&) {
    throw Generation_Error("a header text holds a character that UTF-8 cannot write");
  }

  const fs::path base_path = Path_Of(base);
  // A base name "demo" gives demo/demo/src/demo.adb.
  const fs::path main_file = base_path / base_path / "src" / Path_Of(base + L".adb");
  if (!Is_Regular_File(main_file)) {
    // The file is made before its message: a missing directory fails without it.
    Require_Directory(main_file);
    out << "Create adb file: ";
    std::wstring text = header;
    // The main procedure names every library unit in a with clause, in list order.
    for (std::size_t k = 3; k <= n; ++k) Add_Line(text, L"with " + units.Entry(k) + L" ; ");
    Add_Line(text, L"procedure " + main_unit + L" is");
    Add_Line(text, L"");
    Add_Line(text, L"begin");
    Add_Line(text, L"");
    Add_Line(text, L"   null;");
    Add_Line(text, L"end " + main_unit + L" ; ");
    Create_Source(main_file, text);
  }

  for (std::size_t k = 3; k <= n; ++k) {
    const fs::path unit_path = Path_Of(lines.Entry(k));
    // With base "demo", unit "web-cgi" gives demo/web-cgi/src/lib/web-cgi.ads, which declares
    // package Web.Cgi.
    const fs::path spec_file =
        base_path / unit_path / "src" / "lib" / Path_Of(lines.Entry(k) + L".ads");
    // A name listed twice is written once, as the second pass finds the first one's file. After a
    // failure midway, a new run likewise makes only what is still missing.
    if (Is_Regular_File(spec_file)) continue;
    std::wstring text = header;
    Add_Line(text, L"package " + units.Entry(k) + L" is");
    Add_Line(text, L"");
    Add_Line(text, L"end " + units.Entry(k) + L" ; ");
    Create_Source(spec_file, text);
  }
  return 0;
}

}  // namespace

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  // Filled in the handlers and written after them, so both kinds of exception share the flush and
  // the report.
  std::string report;
  try {
    int status = Generate(arguments, out);
    out.flush();
    return status;
  } catch (const platform::Error& e) {
    // An error raised without a message is reported by its full name.
    report = *e.what() != '\0' ? e.what() : e.Full_Name();
  } catch (const std::exception& e) {
    report = e.what();
  }
  // Progress first, so that the report follows the last step that was reached.
  out.flush();
  err << "project: " << report << std::endl;
  return 1;
}

}  // namespace Project
