/*
 * Loads and saves the lists of projects, and carries out changes that touch several files so that
 * an interruption leaves them either undone or finished. Both loads share one loader that checks a
 * line before it reads the directory named there; List_Text is the way back. A change goes through
 * a journal: Begin_Change writes it as not ready, Record_Made adds the identity of a directory
 * just made, Commit_Change marks it ready, then moves and writes. Finish_Interrupted_Change
 * settles a journal left behind and may rewrite the lists, so it belongs before they are loaded.
 */
#include "model/q-projects_manager.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <system_error>

#include "lib/q/q-versions.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/names.hpp"
#include "platform/wide.hpp"

namespace Q::Projects_Manager {

namespace {

void Check_Room(const PROJECTS_MANAGER_RECORD& List) {
  if (List.Project_Count >= List.Max_Projects) throw platform::Constraint_Error();
}

// The result is a view into the caller's text and lives no longer than that. Blanks alone are
// dropped; a tab or a carriage return stays and makes Real_Value refuse.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A decimal real or integer, blanks around it allowed; Constraint_Error otherwise.
template <class Real>
Real Real_Value(std::string_view text) {
  const std::string digits(Trimmed(text));
  // Keeps out forms that strtod itself would take, such as "inf", "nan" and hexadecimal "0x10". A
  // text like "1-2" passes here and is caught below, where the parse stops short of the end.
  const bool plain = !digits.empty() && digits.find_first_not_of("0123456789+-.eE") == std::string::npos;
  // The list's bytes are Latin-1; the refusal shows them as the terminal reads them.
  if (!plain)
    throw platform::Constraint_Error("bad seconds: " + platform::Visible_Latin1(Trimmed(text)));
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an ERANGE from earlier
  // would look like a failure of this number.
  errno = 0;
  Real value;
  if constexpr (sizeof(Real) == sizeof(double)) {
    value = std::strtod(digits.c_str(), &end);
  } else {
    value = std::strtold(digits.c_str(), &end);
  }
  // Three separate failures: characters left over after the number, a magnitude the type cannot
  // hold, and a result that is not finite.
  if (end != digits.c_str() + digits.size() || errno == ERANGE || !std::isfinite(value)) {
    throw platform::Constraint_Error("bad seconds: " + platform::Visible_Latin1(digits));
  }
  return value;
}

template <class Real>
Work_Split Split(Real seconds) {
  // Days are rounded to the nearest, not cut off, so the rest lies within half a day on either
  // side. 169200 seconds give 1.958, hence 2 days and -3600 seconds; 3600 seconds give 0.042,
  // hence 0 days and 3600 seconds.
  const Real quotient = seconds / Real(86400);
  // Written as a negated "inside the range" so that a NaN, for which both comparisons are false,
  // is refused too.
  if (!(quotient >= Real(-0.5) && quotient <= Real(2147483647.5))) {
    throw platform::Constraint_Error("seconds out of range");
  }
  // At the lower limit, -43200 seconds give -0.5, which rounds to -1 day with a rest of +43200
  // seconds.
  Real days = std::round(quotient);  // halves away from zero
  // The upper limit 2147483647.5 passes the first check but rounds to 2147483648, one more than
  // Work_Days can hold.
  if (days > Real(2147483647)) throw platform::Constraint_Error("seconds out of range");
  const Real nanoseconds = std::round((seconds - days * Real(86400)) * Real(1.0e9));
  // The cast to std::int64_t below is undefined outside that type's range. The upper bound is
  // excluded because it is 2^63, one above the largest value.
  if (!(nanoseconds >= Real(-9.2233720368547758e18) && nanoseconds < Real(9.2233720368547758e18))) {
    throw platform::Constraint_Error("overflow");
  }
  Work_Split split;
  split.Work_Days = static_cast<std::int32_t>(days);
  split.Work_Time = platform::Duration(static_cast<std::int64_t>(nanoseconds));
  return split;
}

std::filesystem::path In_Folder(const std::filesystem::path& folder,
                                const std::filesystem::path& name) {
  return folder.empty() ? name : folder / name;
}

// Only a missing list is absent: a folder or a device of that name is read, and refused by the
// reader with its name.
bool Is_Missing(const std::filesystem::path& path) {
  std::error_code error;
  // A status that fails for another reason, such as a folder that may not be searched, is not
  // not_found, so the reader gets to report it. Links are followed: a link to nothing counts as
  // missing.
  return std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found;
}

// The lines of a list file: split at LF, a last line without LF kept.
std::vector<std::string_view> Lines_Of(const std::string& text) {
  // The lines are views into text, which must outlive them; Load and Listed_Directories both keep
  // the string in a local while they use the lines.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // For a last line without LF, end becomes the size and start then goes one past it, which ends
    // the loop.
    if (end == std::string::npos) end = text.size();
    lines.emplace_back(text.data() + start, end - start);
    start = end + 1;
  }
  return lines;
}

// A refusal of the list file: the same failure, its message led by "file:line: ".
[[noreturn]] void Refuse_At(const std::string& where) {
  // The bare throw picks up the exception being handled, so this may be called only from inside a
  // catch block; elsewhere it would end the program. A platform::Error of another kind passes on
  // with its message unchanged.
  try {
    throw;
  } catch (const platform::Constraint_Error& error) {
    throw platform::Constraint_Error(where + error.what());
  } catch (const platform::End_Error& error) {
    throw platform::End_Error(where + error.what());
  } catch (const platform::Io_Error& error) {
    throw platform::Io_Error(where + error.what());
  }
}

// One pass over the list file: `directory_prefix` goes before each directory name.
template <class Real>
void Load(PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& file, const std::string& shown,
          const std::filesystem::path& folder, const std::string& directory_prefix) {
  const std::string text = platform::Read_File(file);
  const auto lines = Lines_Of(text);
  // Each project read waits a tenth of a second: an over-long list is refused before any.
  if (lines.size() > static_cast<std::size_t>(List.Max_Projects))
    throw platform::Constraint_Error(shown + ":" + std::to_string(List.Max_Projects + 1) +
                                     ": more than " + std::to_string(List.Max_Projects) +
                                     " projects");
  List.Project_Count = 0;
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    try {
      // The first blank ends the directory name. A positive total has a second blank in front of
      // its digits, which Real_Value trims.
      const std::size_t blank = line.find(' ');
      if (blank == std::string_view::npos)
        throw platform::Constraint_Error("no blank between the directory and its seconds");
      const std::string directory(line.substr(0, blank));
      // Keeps the name to a single entry directly under directory_prefix: "..", a hidden name or a
      // path with "/" is refused before it reaches the file system.
      if (directory.empty() || directory.find('/') != std::string::npos ||
          directory.front() == '.' || directory.front() == '-')
        throw platform::Constraint_Error("not a project directory name: \"" +
                                         platform::Visible_Latin1(directory) + "\"");
      // The number and the duplicate check come before Create_Project, so a bad line is refused
      // without the wait for reading its project.
      const Work_Split split = Split(Real_Value<Real>(line.substr(blank + 1)));
      if (std::find(seen.begin(), seen.end(), directory) != seen.end())
        throw platform::Constraint_Error("directory listed twice: " +
                                         platform::Visible_Latin1(directory));
      Check_Room(List);
      auto project = Q::Project::Create_Project(directory_prefix + directory, folder);
      // List_Text writes the name made from the project's files, so a mismatch accepted here would
      // come out as a different directory at the next save. It also catches an unreadable
      // "Versions.lst", whose version 0.0.0a does not fit a directory "Ledger-1.4.12c".
      if (project->Directory_Name() != directory)
        throw platform::Constraint_Error(platform::Visible_Latin1(directory) +
                                         ": its files name the project " +
                                         platform::Visible_Latin1(project->Directory_Name()));
      // Create_Project leaves the work time at zero; the list line is where it is kept between
      // runs.
      project->Work_Days = split.Work_Days;
      project->Work_Time = split.Work_Time;
      // Projects are added as they are read, so a refusal at a later line leaves the earlier ones
      // in List. List_Snapshot is the means to put a list back.
      List.Append(std::move(project));
      seen.push_back(directory);
    } catch (const platform::Error&) {
      Refuse_At(shown + ":" + std::to_string(i + 1) + ": ");
    }
  }
}

}  // namespace

void PROJECTS_MANAGER_RECORD::Append(Project_Access project) {
  // Comes first so that a full list throws before the project is renumbered.
  Check_Room(*this);
  project->Project_Num = Project_Count + 1;
  Project_Count += 1;
  Projects.push_back(std::move(project));
}

void PROJECTS_MANAGER_RECORD::Insert_Before_Last(Project_Access project) {
  Check_Room(*this);
  // The number follows the count, not the position: the project goes in before the last entry, yet
  // gets the number after the present count, and the last entry keeps its own.
  project->Project_Num = Project_Count + 1;
  Project_Count += 1;
  // An empty list has no last entry, and end() - 1 would be undefined there.
  const auto where = Projects.empty() ? Projects.end() : Projects.end() - 1;
  Projects.insert(where, std::move(project));
}

// Copies the pointers, not the projects: what Restore brings back is the membership, the order,
// the count and the numbers. A change to another field of a project in the meantime stays.
List_Snapshot::List_Snapshot(const PROJECTS_MANAGER_RECORD& list)
    : Projects(list.Projects), Project_Count(list.Project_Count) {
  // The numbers live in the shared projects, where Append or a move to another list overwrites
  // them, so they are saved apart. A null entry gets 0 to keep the indexes of Numbers and Projects
  // in step.
  for (const auto& p : Projects) Numbers.push_back(p ? p->Project_Num : 0);
}

void List_Snapshot::Restore(PROJECTS_MANAGER_RECORD& list) const {
  list.Projects = Projects;
  list.Project_Count = Project_Count;
  // Only projects in the snapshot get their number back; one added since is dropped from the list
  // but keeps the number it was given.
  for (std::size_t i = 0; i < Projects.size(); ++i)
    if (Projects[i]) Projects[i]->Project_Num = Numbers[i];
}

Work_Split Split_Seconds(long double seconds) { return Split(seconds); }

void Load_Projects(PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& File_Name,
                   const std::filesystem::path& folder, const Output_Function& Output) {
  const auto file = In_Folder(folder, File_Name);
  // A missing list is no error: List stays as it is and Output is not called.
  if (Is_Missing(file)) return;
  Load<long double>(List, file, File_Name.string(), folder, "");
  if (Output) Output("\n");
}

void Load_Archives(PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& File_Name,
                   const std::filesystem::path& folder) {
  const auto file = In_Folder(folder, File_Name);
  if (Is_Missing(file)) return;
  // The directories in a list are named relative to the list's own folder: "Archives/Projects.lst"
  // gives the prefix "Archives/", so a line for "Ledger-1.4.12c" is read from
  // "Archives/Ledger-1.4.12c".
  std::string prefix = File_Name.parent_path().string();
  if (!prefix.empty()) prefix += "/";
  Load<double>(List, file, File_Name.string(), folder, prefix);
}

std::string List_Text(const PROJECTS_MANAGER_RECORD& List) {
  std::ostringstream text;
  std::vector<std::string> seen;
  for (const auto& project : List.Projects) {
    if (project->Name.empty()) continue;  // writes no line
    const std::string directory = project->Directory_Name();
    // Load refuses a directory listed twice, so such a text, once saved, could not be loaded
    // again.
    if (std::find(seen.begin(), seen.end(), directory) != seen.end())
      throw platform::Constraint_Error("directory listed twice: " +
                                       platform::Visible_Latin1(directory));
    seen.push_back(directory);
    project->Put_Project_Line(text);
  }
  return text.str();
}

bool Names_Directory(const PROJECTS_MANAGER_RECORD& List, const std::string& Directory) {
  return std::any_of(List.Projects.begin(), List.Projects.end(), [&](const Project_Access& p) {
    // A blank project is passed over because it has no directory, although Directory_Name would
    // still give it a text beginning with "-".
    return p && !p->Name.empty() && p->Directory_Name() == Directory;
  });
}

void Save_Projects(const PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& File_Name) {
  // The text is complete before Save_File is called, so a refusal by List_Text leaves the file
  // untouched.
  platform::Save_File(File_Name, List_Text(List));
}

void Save_Archives(const PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& File_Name) {
  platform::Save_File(File_Name, List_Text(List));
}

// ---- Changes of the lists that a crash cannot split.

namespace {

const char* const Projects_File = "Projects.lst";
const char* const Archives_File = "Archives/Projects.lst";

// A name of the form of a project directory: "Name-version", each part as the lists write it.
bool Is_Project_Directory(const std::string& name) {
  if (!platform::Is_Safe_Name(std::string_view(name))) return false;
  // The last dash is the divider, as the name may hold dashes itself: "My-Tool-1.4.12c" has the
  // version "1.4.12c". A dash in first place would mean an empty name.
  const std::size_t dash = name.rfind('-');
  if (dash == std::string::npos || dash == 0) return false;
  const std::string version = name.substr(dash + 1);
  // Reading the version and writing it again must give the same text. An unreadable one becomes
  // 0.0.0a and so differs, as does one in a form the lists would not write.
  return Q::Versions::Version_IO::Image(Q::Versions::Version_IO::Value(version), '.') == version;
}

// A directory a move may name: a project directory in the folder or in "Archives".
std::string Moved_Directory(const std::string& path) {
  const std::string archives = "Archives/";
  // The bare name is returned for both places, "Ledger-1.4.12c" for "Archives/Ledger-1.4.12c" too,
  // so that Read_Journal can compare the two ends of a move. An empty result means refused.
  const std::string name = path.rfind(archives, 0) == 0 ? path.substr(archives.size()) : path;
  return Is_Project_Directory(name) ? name : std::string();
}

std::string Text_Field(const std::optional<std::string>& text) {
  // The length in bytes goes ahead of the text because a list holds line feeds itself. "-1" stands
  // for no text, which differs from "0" for an empty one: the first leaves a list alone, the
  // second empties it.
  if (!text) return "-1\n";
  return std::to_string(text->size()) + "\n" + *text;
}

// The list files as the change found them (nothing: no file), kept in the journal so that the
// start can tell this folder's change from one written elsewhere.
struct Lists_Before {
  std::optional<std::string> Projects, Archives;
};

Lists_Before Read_Lists(const std::filesystem::path& folder) {
  return {platform::Read_File_If_Exists(folder / Projects_File),
          platform::Read_File_If_Exists(folder / Archives_File)};
}

// The first six lines are those of the first format; the rest was added after it.
std::string Journal_Text(const List_Change& Change, bool ready, const Lists_Before& before) {
  const std::string identity =
      Change.Made_Identity ? std::to_string(Change.Made_Identity->Device) + " " +
                                 std::to_string(Change.Made_Identity->Inode)
                           : "-";
  // Read_Journal takes the fields in this same order, so the two must change together. A text is
  // followed at once by the next key, with no LF added; its length marks the end.
  return "made " + Change.Made + "\nfrom " + Change.Move_From + "\nto " + Change.Move_To +
         "\nready " + (ready ? "1" : "0") + "\nprojects " + Text_Field(Change.Projects_Text) +
         "archives " + Text_Field(Change.Archives_Text) + "made-id " + identity +
         "\nold-projects " + Text_Field(before.Projects) + "old-archives " +
         Text_Field(before.Archives);
}

// Reads back what Journal_Text wrote; Constraint_Error for anything else.
class Journal_Reader {
 public:
  explicit Journal_Reader(std::string text) : text_(std::move(text)) {}
  std::string Field(std::string_view key) {
    // Counted before the checks, so that a refusal names the line where the field was expected.
    ++line_;
    const std::size_t end = text_.find('\n', at_);
    const std::string_view line(text_.data() + at_, (end == std::string::npos ? text_.size() : end) - at_);
    // A line without its LF is refused as well, which catches a journal cut off in the middle of a
    // field.
    if (end == std::string::npos || line.substr(0, key.size() + 1) != std::string(key) + " ")
      Bad("\"" + std::string(key) + " \" expected");
    at_ = end + 1;
    return std::string(line.substr(key.size() + 1));
  }
  std::optional<std::string> Text(std::string_view key) {
    const std::string size = Field(key);
    if (size == "-1") return std::nullopt;
    // Twelve digits at most keep std::stoull from overflowing. "-1" has to be dealt with above,
    // since its sign would fail here.
    if (size.empty() || size.find_first_not_of("0123456789") != std::string::npos || size.size() > 12)
      Bad("not a length: " + platform::Visible_Latin1(size));
    const std::size_t length = std::stoull(size);
    // Compared with what remains, not as at_ + length; at_ never passes the end, so the
    // subtraction cannot wrap.
    if (length > text_.size() - at_) Bad("shorter than its length");
    std::string text = text_.substr(at_, length);
    at_ += length;
    for (char c : text) line_ += c == '\n';
    return text;
  }
  bool At_End() const { return at_ == text_.size(); }
  bool Next_Is(std::string_view key) const {
    return std::string_view(text_).substr(at_, key.size() + 1) == std::string(key) + " ";
  }
  // The line of the field read last; the next field's is one more.
  int Line() const { return line_; }
  [[noreturn]] void Bad(const std::string& what) const { Bad_At(line_, what); }
  [[noreturn]] static void Bad_At(int line, const std::string& what) {
    throw platform::Constraint_Error(std::string(Journal_Name) + ":" + std::to_string(line) + ": " + what);
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
  int line_ = 0;
};

// A journal as read back, with the lines of the fields that the folder is checked against.
struct Journal_Read {
  List_Change Change;
  bool Ready = false;
  std::optional<Lists_Before> Before;  // nothing in a journal of the first format
  int Projects_Line = 5, Archives_Line = 6;
};

std::optional<std::uint64_t> Number(const std::string& text) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits. Longer texts are refused here,
  // and larger numbers of 20 digits by the ERANGE check below.
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  return value;
}

// Each field is checked where it is read, so that a refusal names the wrong line.
Journal_Read Read_Journal(const std::string& text) {
  Journal_Reader reader(text);
  Journal_Read read;
  List_Change& change = read.Change;
  change.Made = reader.Field("made");
  if (!change.Made.empty() && !Is_Project_Directory(change.Made))
    reader.Bad("not a project directory: " + platform::Visible_Latin1(change.Made));
  change.Move_From = reader.Field("from");
  // The target must give the same bare name by a different path, and there are just two paths for
  // a name, so one end is in "Archives" and the other is not.
  const std::string from = Moved_Directory(change.Move_From);
  if (!change.Move_From.empty() && from.empty())
    reader.Bad("not a project directory: " + platform::Visible_Latin1(change.Move_From));
  change.Move_To = reader.Field("to");
  // A move is an archive or a restore: one directory, between the folder and "Archives".
  if (change.Move_From.empty() != change.Move_To.empty() ||
      (!change.Move_From.empty() &&
       (Moved_Directory(change.Move_To) != from || change.Move_To == change.Move_From)))
    reader.Bad("not a move of " + platform::Visible_Latin1(change.Move_From) +
               " to or from Archives: " + platform::Visible_Latin1(change.Move_To));
  const std::string flag = reader.Field("ready");
  if (flag != "0" && flag != "1") reader.Bad("ready is 0 or 1");
  read.Ready = flag == "1";
  // Noted before the text is read, because Text moves the line count on past the text's own lines.
  read.Projects_Line = reader.Line() + 1;
  change.Projects_Text = reader.Text("projects");
  read.Archives_Line = reader.Line() + 1;
  change.Archives_Text = reader.Text("archives");
  // A journal of the first format ends here. Before then stays empty, and Check_List has no old
  // text to compare with.
  if (!reader.At_End() && reader.Next_Is("made-id")) {
    const std::string identity = reader.Field("made-id");
    if (identity != "-") {
      const std::size_t blank = identity.find(' ');
      const auto device = Number(identity.substr(0, blank));
      const auto inode = blank == std::string::npos ? std::nullopt : Number(identity.substr(blank + 1));
      if (!device || !inode) reader.Bad("not a device and an inode: " + platform::Visible_Latin1(identity));
      if (change.Made.empty()) reader.Bad("an identity without a directory made");
      change.Made_Identity = Directory_Identity{*device, *inode};
    }
    Lists_Before before;
    before.Projects = reader.Text("old-projects");
    before.Archives = reader.Text("old-archives");
    read.Before = std::move(before);
  }
  if (!reader.At_End()) reader.Bad("more than one change");
  return read;
}

// The directories a list file names, or none when it is the change's own new text.
std::vector<std::string> Listed_Directories(const std::filesystem::path& file,
                                            const std::optional<std::string>& new_text) {
  const std::optional<std::string> text = platform::Read_File_If_Exists(file);
  std::vector<std::string> names;
  // Once the change has written its new list, that list rightly names the directory made, so it
  // cannot serve as evidence that the directory was there before.
  if (!text || text == new_text) return names;
  for (std::string_view line : Lines_Of(*text)) names.emplace_back(line.substr(0, line.find(' ')));
  return names;
}

// The identity of a directory itself (a link is none), or nothing.
std::optional<Directory_Identity> Identity_Of(const std::filesystem::path& directory) {
  return platform::Identity_Of_Directory(directory, /*Follow_Links=*/false);
}

bool Exists(const std::filesystem::path& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a link to nothing still counts as an entry standing
  // at that path.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

bool Is_Directory(const std::filesystem::path& path) { return Identity_Of(path).has_value(); }

// The directory a change made is removed when the change is undone: it must be one the change
// could have made, never an entry that was there before it (a listed project, a file, a link).
void Check_Made(const std::filesystem::path& folder, const List_Change& change) {
  if (change.Made.empty()) return;
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(folder / change.Made, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
    Journal_Reader::Bad_At(1, "not a directory this change made: " + platform::Visible_Latin1(change.Made));
  const auto listed = Listed_Directories(folder / Projects_File, change.Projects_Text);
  if (std::find(listed.begin(), listed.end(), change.Made) != listed.end())
    Journal_Reader::Bad_At(1, "a listed project, not made by this change: " +
                                  platform::Visible_Latin1(change.Made));
}

// A list file the change writes holds its text before the change or, once ready, after it.
void Check_List(const std::filesystem::path& file, const std::string& shown, int line,
                const std::optional<std::string>& after, const std::optional<Lists_Before>& before,
                std::optional<std::string> Lists_Before::*which, bool ready) {
  if (!after) return;
  const std::optional<std::string> now = platform::Read_File_If_Exists(file);
  // Commit_Change writes the ready journal before it touches a list, so a new list beside a
  // journal that is not ready cannot come from this change.
  if (!ready && now == after)
    Journal_Reader::Bad_At(line, shown + " holds the new list already: not a change of this folder");
  // The interruption came after this list was written; writing it once more gives the same file.
  if (ready && now == after) return;
  if (before && now != (*before).*which)
    Journal_Reader::Bad_At(line, shown + " holds neither its list before nor after the change");
}

// The folder holds what the journal says, or it is some other folder's journal and nothing of
// it may be applied here.
void Check_Folder(const std::filesystem::path& folder, const Journal_Read& read) {
  const List_Change& change = read.Change;
  const int made_line = 1;
  // These checks only read, so a refusal at any of them leaves the folder and the journal as they
  // were.
  Check_List(folder / Projects_File, Projects_File, read.Projects_Line, change.Projects_Text,
             read.Before, &Lists_Before::Projects, read.Ready);
  Check_List(folder / Archives_File, Archives_File, read.Archives_Line, change.Archives_Text,
             read.Before, &Lists_Before::Archives, read.Ready);
  Check_Made(folder, change);
  if (!change.Made.empty()) {
    const std::optional<Directory_Identity> now = Identity_Of(folder / change.Made);
    const std::string made = platform::Visible_Latin1(change.Made);
    if (change.Made_Identity && now && now != change.Made_Identity)
      Journal_Reader::Bad_At(made_line, "not the directory this change made: " + made);
    // The directory has to exist before the change is committed, as the new list may name it. In a
    // change not ready its absence is fine: there is nothing to remove.
    if (read.Ready && !now)
      Journal_Reader::Bad_At(made_line, "the directory this change made is missing: " + made);
    // Not ready and not noted: made (if by this change) before its identity was written down.
    if (!read.Ready && !change.Made_Identity && now)
      Journal_Reader::Bad_At(made_line, "not known as the directory this change made: " + made +
                                            " (left as it is)");
  }
  if (read.Ready && !change.Move_From.empty()) {
    // Exactly one of the two must be there: the source if the rename is still due, the target if
    // it was done before the interruption.
    const bool from = Is_Directory(folder / change.Move_From), to = Is_Directory(folder / change.Move_To);
    const std::string shown = platform::Visible_Latin1(change.Move_From) + " nor " +
                              platform::Visible_Latin1(change.Move_To);
    if (!from && !to) Journal_Reader::Bad_At(2, "neither " + shown + " is a directory here");
    if (from && to)
      Journal_Reader::Bad_At(2, "both " + platform::Visible_Latin1(change.Move_From) + " and " +
                                    platform::Visible_Latin1(change.Move_To) + " are here");
    // "Archives" for an archive, empty for a restore, which needs no such folder. It matters only
    // while the rename is still due.
    const std::filesystem::path target = std::filesystem::path(change.Move_To).parent_path();
    if (from && !target.empty() && !Is_Directory(folder / target))
      Journal_Reader::Bad_At(3, "cannot move " + platform::Visible_Latin1(change.Move_From) +
                                    " to " + platform::Visible_Latin1(change.Move_To) +
                                    ": no folder " + target.string());
  }
}

// Removes Made unless it is not the directory noted as made (then it is left).
void Remove_Made(const std::filesystem::path& folder, const List_Change& Change) {
  if (Change.Made.empty()) return;
  if (Change.Made_Identity) {
    const auto now = Identity_Of(folder / Change.Made);
    // A directory already gone has no identity, so it differs from the noted one and there is
    // nothing to do.
    if (now != Change.Made_Identity) return;
  }
  std::error_code ec;
  std::filesystem::remove_all(folder / Change.Made, ec);
  if (ec) throw platform::Io_Error(Change.Made + ": cannot remove: " + ec.message());
}

// Puts a list file back as it was: its old text, or no file when it had none.
void Put_Back(const std::filesystem::path& file, const std::optional<std::string>& old) {
  if (old) {
    platform::Save_File(file, *old);
  } else {
    platform::Current_File_System().Remove(file);
  }
}

}  // namespace

void Begin_Change(const std::filesystem::path& folder, const List_Change& Change) {
  // Written with ready 0, so an interruption from here on is undone at the next start. Call it
  // before making the directory: the journal is what lets a later start know of it.
  platform::Save_File(folder / Journal_Name, Journal_Text(Change, false, Read_Lists(folder)));
}

void Record_Made(const std::filesystem::path& folder, List_Change& Change) {
  const auto identity = Identity_Of(folder / Change.Made);
  if (!identity) throw platform::Io_Error(Change.Made + ": not a directory");
  // Set in the caller's Change too, so that a later Abandon_Change or Commit_Change carries the
  // same identity. The journal is then written again with it.
  Change.Made_Identity = identity;
  Begin_Change(folder, Change);
}

void Abandon_Change(const std::filesystem::path& folder, const List_Change& Change) {
  try {
    // The directory goes before the journal: if removing it fails, the journal is still there to
    // have the removal tried again.
    Remove_Made(folder, Change);
    platform::Current_File_System().Remove(folder / Journal_Name);
  } catch (const std::exception&) {
    // Left for the next start, which undoes a change that was not ready.
  }
}

void Commit_Change(const std::filesystem::path& folder, const List_Change& Requested) {
  auto& fs = platform::Current_File_System();
  const auto projects_file = folder / Projects_File, archives_file = folder / Archives_File;
  // Read before anything is written: these texts go into the journal and are what Put_Back
  // restores.
  const Lists_Before old = Read_Lists(folder);
  List_Change Change = Requested;
  // Fills in the identity when the caller has not gone through Record_Made; a directory that is
  // missing leaves it empty.
  if (!Change.Made.empty() && !Change.Made_Identity) Change.Made_Identity = Identity_Of(folder / Change.Made);
  try {
    // The turning point: once this journal is saved, an interruption leads to the change being
    // finished, and before that to its being undone.
    platform::Save_File(folder / Journal_Name, Journal_Text(Change, true, old));
  } catch (const std::exception&) {
    // Abandon_Change keeps its own failures to itself, so the bare throw still passes on the
    // failed save.
    Abandon_Change(folder, Change);
    throw;
  }
  const bool moving = !Change.Move_From.empty();
  bool moved = false, archives_written = false;
  try {
    if (moving) {
      fs.Rename(folder / Change.Move_From, folder / Change.Move_To);
      moved = true;
    }
    if (Change.Archives_Text) {
      // Set before the save, unlike moved above: a save that throws may already have touched the
      // file, so the old text is put back in that case too, whereas a rename that throws is taken
      // as not done.
      archives_written = true;
      platform::Save_File(archives_file, *Change.Archives_Text);
    }
    if (Change.Projects_Text) platform::Save_File(projects_file, *Change.Projects_Text);
  } catch (const std::exception&) {
    try {
      // Undone in the reverse order, with the journal removed last. As long as it stands with
      // ready 1, an interruption here makes the next start finish the change instead.
      if (archives_written) Put_Back(archives_file, old.Archives);
      if (moved) fs.Rename(folder / Change.Move_To, folder / Change.Move_From);
      Remove_Made(folder, Change);
      fs.Remove(folder / Journal_Name);
    } catch (const std::exception&) {
      // The journal stays: the next start finishes the change.
    }
    // The inner handler is over by now, so this passes on the failure that began the undoing, not
    // one met on the way.
    throw;
  }
  // Removed after both lists are written. Should it stay behind, the next start finds the change
  // already done and writes the same texts again.
  fs.Remove(folder / Journal_Name);
}

std::string Finish_Interrupted_Change(const std::filesystem::path& folder) {
  const auto text = platform::Read_File_If_Exists(folder / Journal_Name);
  if (!text) return "";
  // Reading and Check_Folder both throw on a journal that does not fit, before anything is
  // changed, and the journal stays where it is.
  const Journal_Read read = Read_Journal(*text);
  const List_Change& change = read.Change;
  Check_Folder(folder, read);
  std::string done = std::string(Journal_Name) + ": ";
  if (!read.Ready) {
    // Neither the lists nor a move need undoing here, because Commit_Change starts on them only
    // after the journal is ready.
    Remove_Made(folder, change);
    done += change.Made.empty() ? "a change of the lists undone"
                                : "the making of " + platform::Visible_Latin1(change.Made) + " undone";
  } else {
    // Skipped when the directory has already reached its target, so a change interrupted after the
    // rename is not moved twice.
    if (!change.Move_From.empty() && Exists(folder / change.Move_From) && !Exists(folder / change.Move_To)) {
      try {
        platform::Current_File_System().Rename(folder / change.Move_From, folder / change.Move_To);
      } catch (const platform::Error& error) {
        throw platform::Io_Error(std::string(Journal_Name) + ": cannot move " +
                                 platform::Visible_Latin1(change.Move_From) + " to " +
                                 platform::Visible_Latin1(change.Move_To) + ": " + error.what());
      }
    }
    // The lists are written whole from the journal, not amended, so repeating this after a second
    // interruption gives the same files.
    if (change.Archives_Text) platform::Save_File(folder / Archives_File, *change.Archives_Text);
    if (change.Projects_Text) platform::Save_File(folder / Projects_File, *change.Projects_Text);
    done += "a change of the lists finished";
    if (!change.Move_From.empty())
      done += " (" + platform::Visible_Latin1(change.Move_From) + " moved to " +
              platform::Visible_Latin1(change.Move_To) + ")";
    else if (!change.Made.empty())
      done += " (" + platform::Visible_Latin1(change.Made) + " listed)";
  }
  // Comes last: if a step above fails or is interrupted, the journal is still there and the next
  // start begins again.
  platform::Current_File_System().Remove(folder / Journal_Name);
  return done;
}

}  // namespace Q::Projects_Manager
