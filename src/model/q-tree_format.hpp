// The plain-text tree files of the knowledge model: one field a line, wide text in UTF-8, each
// object's lines followed by its children's. This unit holds the open files and the lines that
// every kind of tree object shares (numbers, dates, names, attributes); the kinds add their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/q-attribute_tables.hpp"
#include "model/q-optional_text.hpp"
#include "platform/enums.hpp"
#include "platform/time.hpp"
#include "platform/wide.hpp"

namespace Q::Tree_Format {

// A wide-text file open for reading, line by line. Holds the file's bytes and decodes one line
// at a time; one reader at a time.
class Wide_Input {
 public:
  // The given lines, as a file holding each followed by a line end. platform::Encoding_Error
  // for a text that has no UTF-8 form.
  explicit Wide_Input(const std::vector<std::wstring>& Lines);

  // The UTF-8 file at Path; its name (the last part of Path) names it in Where. platform::
  // Io_Error when it cannot be read.
  static Wide_Input Open(const std::filesystem::path& Path);

  bool End_Of_File() const { return next_ >= content_.size(); }
  // The bytes not read yet.
  std::size_t Remaining() const { return content_.size() - next_; }

  // The next line without its line end; platform::End_Error at the end of the file,
  // platform::Encoding_Error (the line consumed) when it is not UTF-8.
  std::wstring Get_Line();

  // The next line narrowed to 8 bits (every character above code 255 a blank), as number,
  // date and attribute lines are read: the same as Narrow(Get_Line()) without the wide copy.
  // The text stays valid until the next read (a plain ASCII line is a view of the file's own
  // bytes and lives as long as this input).
  std::string_view Get_Narrow_Line();

  // The number of lines read so far: the number of the line being read, or of the line where
  // a reader stopped.
  std::size_t Line() const { return line_; }

  // "name:line: " for a message about the line where reading stopped ("line N: " when the
  // input has no file name).
  std::string Where() const;

 private:
  Wide_Input(std::string Content, std::string Name) : content_(std::move(Content)), name_(std::move(Name)) {}
  // The next line's bytes without its line end, counted, and whether they are all ASCII;
  // End_Error at the end of the file.
  std::string_view Next_Raw_Line(bool& Ascii);
  std::string content_;
  std::string name_;
  std::size_t next_ = 0;
  std::size_t line_ = 0;
  std::string narrow_;  // the last narrow line
};

// A wide-text file being written: lines gather in memory as UTF-8 so that the caller can put
// the whole file down in one platform::Save_File.
class Wide_Output {
 public:
  // platform::Encoding_Error for a text that has no UTF-8 form (a lone surrogate value).
  void Put_Line(std::wstring_view Line);
  const std::string& Content() const { return content_; }

 private:
  std::string content_;
};

// The 8-bit form that number, date and attribute lines are read in: every character above
// code 255 becomes a blank.
std::string Narrow(std::wstring_view Line);

// The kind a kind line names, or nothing when the line is to be skipped: blank, starting with a
// control character, or naming no kind (case and blanks around ignored). Read narrowed: the
// control characters are all below 256, and a wider character (a blank once narrowed) can
// neither be a control character nor part of a kind's name.
template <class Kind>
std::optional<Kind> Kind_Line(std::string_view Line) {
  const auto first = Line.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  if (platform::Is_Control(static_cast<unsigned char>(Line[first]))) return std::nullopt;
  try {
    return platform::Value<Kind>(Line);
  } catch (const platform::Constraint_Error&) {
    return std::nullopt;
  }
}

// Writers of the shared lines.
void Put_Text_Line(Wide_Output& File, const std::optional<std::wstring>& Text);  // absent: ""
void Put_Text_Line(Wide_Output& File, const Q::Optional_Text& Text);
void Put_Integer_Line(Wide_Output& File, std::int64_t Value);                    // " 7", "-2"
void Put_Date_Line(Wide_Output& File, platform::Time Date);                      // UTC, 19 chars
// The count line, then one "name=image" line per slot in use.
void Put_Attribute_Lines(Wide_Output& File, const Q::Attribute_Tables::Attribute_Table& Table);

// Readers of the shared lines. Each takes one line (platform::End_Error at the end of the
// file) and raises platform::Constraint_Error on a malformed field, having consumed the line.
std::wstring Get_Text_Line(Wide_Input& File);  // the whole line, wide characters kept
// A 32-bit integer, blanks around it allowed, at least Minimum.
std::int32_t Get_Integer_Line(Wide_Input& File, std::int32_t Minimum);
// The 19-character UTC form, or the 22-character form with hundredths.
platform::Time Get_Date_Line(Wide_Input& File);

// The count line (at least 0), then that many attribute lines into slots 1, 2, ... . The
// count grows with each slot stored, so a file that ends part way (End_Error) leaves a table
// whose count covers exactly the slots read. A line without "=" raises Constraint_Error; so
// does an eleventh line, once read and split, before anything is stored for it.
void Get_Attribute_Lines(Wide_Input& File, Q::Attribute_Tables::Attribute_Table& Table);

}  // namespace Q::Tree_Format
