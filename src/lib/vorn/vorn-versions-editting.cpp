/*
 * Changes a constant in a source file by plain text search, without parsing the language. The
 * public operations take or build a file name, print what they are about to do, and pass the work
 * to Rewrite. Rewrite copies the text line by line and sends the first matching line through
 * Rewritten_Line. The message comes before the file is looked at, so it appears even when the file
 * is missing and nothing changes.
 */
#include "lib/vorn/vorn-versions-editting.hpp"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace Vorn::Versions::Editting {

namespace {

// Only the letters A to Z change; other bytes pass through, whatever the locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

void Rewrite(const std::string& file, std::string_view name, std::string_view value) {
  // An empty name would be found at the start of the first line and overwrite it.
  if (name.empty()) PLATFORM_RAISE(platform::Constraint_Error);
  std::error_code ec;
  // With the error code given, a failing file test counts as "not a regular file" instead of
  // raising.
  if (!std::filesystem::is_regular_file(file, ec)) return;
  const std::string text = platform::Read_File(file);
  std::string out;
  out.reserve(text.size() + value.size() + 4);
  bool done = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a LF runs to the end of the text; it gains a LF when copied.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // The name may stand anywhere in the line. Once one line has been rewritten, later mentions
    // are copied as they are.
    if (!done && line.find(name) != std::string_view::npos) {
      out += Rewritten_Line(line, value);
      done = true;
    } else {
      out += line;
    }
    out += '\n';
    start = end + 1;
  }
  // A temporary file renamed over the original: the original is never deleted first.
  platform::Save_File(file, out);
}

}  // namespace

std::string Rewritten_Line(std::string_view Line, std::string_view Value) {
  std::size_t keep;
  const std::size_t equal = Line.find('=');
  // With the value 4, "Major : constant := 3; -- old" becomes "Major : constant := 4 ; ":
  // everything after the kept part goes, a trailing remark included. The limit to the line's size
  // covers a line that ends with "=".
  if (equal == std::string_view::npos) keep = Line.empty() ? 0 : 1;
  else keep = std::min(equal + 2, Line.size());  // the character after "=" stays
  std::string out(Line.substr(0, keep));
  out += Value;
  out += " ; ";
  return out;
}

// Root "app", Project "Vorn" and Unit "versions" give
// "app/Vorn-versions/src/lib/vorn-versions.ads"; the directory keeps its letter case.
std::string Spec_File_Name(std::string_view Root, std::string_view Project, std::string_view Unit) {
  return std::string(Root) + "/" + std::string(Project) + "-" + std::string(Unit) + "/src/lib/" +
         Lower(Project) + "-" + Lower(Unit) + ".ads";
}

// Root serves twice, as top directory and as file name, and no dash joins Project and Unit: "app",
// "Vorn" and "main" give "app/Vornmain/src/app.adb".
std::string Body_File_Name(std::string_view Root, std::string_view Project, std::string_view Unit) {
  return std::string(Root) + "/" + std::string(Project) + std::string(Unit) + "/src/" +
         std::string(Root) + ".adb";
}

void Change_Value(std::string_view File, std::string_view Name, std::string_view Value) {
  std::cout << "Change value of " << Name << " to " << Value << " in " << File << " ; \n"
            << std::flush;
  Rewrite(std::string(File), Name, Value);
}

void Change_Spec_Value(std::string_view Root, std::string_view Project, std::string_view Name,
                       std::string_view Value, std::string_view Unit) {
  const std::string file = Spec_File_Name(Root, Project, Unit);
  std::cout << "Change value of " << Name << " to " << Value << " in " << Unit << " ; \n"
            << "with filename : " << file << '\n'
            << std::flush;
  Rewrite(file, Name, Value);
}

void Change_Body_Value(std::string_view Root, std::string_view Project, std::string_view Name,
                       std::string_view Value, std::string_view Unit) {
  const std::string file = Body_File_Name(Root, Project, Unit);
  std::cout << "Change value of " << Name << " to " << Value << " in " << Unit << " ; \n"
            << "with filename : " << file << '\n'
            << std::flush;
  Rewrite(file, Name, Value);
}

}  // namespace Vorn::Versions::Editting
