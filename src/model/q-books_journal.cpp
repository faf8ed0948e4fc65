#include "model/q-books_journal.hpp"

#include <sys/stat.h>

#include <memory>
#include <system_error>
#include <utility>

#include "platform/binary.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/names.hpp"

namespace Q::Books_Journal {

namespace {

// The first format; the second adds where each changed file was reached.
constexpr std::string_view Mark = "QBOOKS01";
constexpr std::string_view Mark_Reached = "QBOOKS02";
static_assert(Mark.size() == Mark_Reached.size());

bool Known_Mark(std::string_view bytes) {
  const std::string_view mark = bytes.substr(0, Mark.size());
  return mark == Mark || mark == Mark_Reached;
}

std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

void Put_Text(platform::Binary_Writer& w, std::string_view text) {
  w.Put_U64(text.size());
  w.Put_Bytes(text);
}

// Reads the body field by field; every announced length is checked against what is left
// before anything is taken, so damaged bytes cannot ask for a huge allocation.
class Body_Reader {
 public:
  explicit Body_Reader(std::string_view bytes) : rest_(bytes) {}
  std::uint64_t U64() {
    std::string_view raw = Take(8);
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(raw[i]);
    return v;
  }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Take(1)[0]); }
  std::string Text() {
    std::uint64_t n = U64();
    return std::string(Take(n));
  }
  bool Done() const { return rest_.empty(); }

 private:
  std::string_view Take(std::uint64_t n) {
    if (n > rest_.size()) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
    std::string_view part = rest_.substr(0, static_cast<std::size_t>(n));
    rest_.remove_prefix(static_cast<std::size_t>(n));
    return part;
  }
  std::string_view rest_;
};

std::string Plain_Name(std::string name) {
  if (!platform::Is_Safe_Name(std::string_view(name)))
    throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return name;
}

// A changed file may also lie below the folder ("main-0.25.0a/src/lib/qod.ads"): each step of
// its path is a plain name, so the journal can never reach outside the folder.
std::string Path_Below(std::string name) {
  std::string_view rest(name);
  for (;;) {
    const std::size_t slash = rest.find('/');
    Plain_Name(std::string(rest.substr(0, slash)));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return name;
}

std::optional<Folder_Identity> Identity_Of(const std::filesystem::path& folder) {
  return platform::Identity_Of_Directory(folder, /*Follow_Links=*/true);
}

// What is wrong with a file the recovery may write, cut or remove: it must be a regular file
// with one name (a link or a second name would carry the change to another file), or absent.
std::string Wrong_Kind(const std::filesystem::path& path, const std::string& shown) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "";  // absent: made, if at all, by the recovery
  if (S_ISLNK(st.st_mode)) return shown + " is a symbolic link";
  if (!S_ISREG(st.st_mode)) return shown + " is not a regular file";
  if (st.st_nlink != 1)
    return shown + " has " + std::to_string(st.st_nlink) + " names (hard links)";
  return "";
}

bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const std::filesystem::path rel = path.lexically_relative(folder);
  return !rel.empty() && *rel.begin() != "..";
}

// True when the recovery may touch every file the journal names: each is a regular file with
// one name (or absent), and its folder, links followed, lies within the money folder or is the
// very folder the journal recorded when it was written (a project tree linked from elsewhere).
// Otherwise `wrong` says what is wrong: the journal came with a folder from elsewhere, or a
// file was linked since, and applying it would change files outside.
bool Reachable(const std::filesystem::path& folder, const Commit& c, std::string& wrong) {
  std::error_code ec;
  const std::filesystem::path home = std::filesystem::canonical(folder, ec);
  if (ec) {
    wrong = "cannot resolve the folder: " + ec.message();
    return false;
  }
  if (!c.Voiceless()) {
    wrong = Wrong_Kind(folder / c.Voice_File, c.Voice_File);
    if (!wrong.empty()) return false;
  }
  for (const File_Change& f : c.Files) {
    const std::filesystem::path path = folder / f.Name;
    const std::filesystem::path parent = std::filesystem::canonical(path.parent_path(), ec);
    if (ec) continue;  // no folder: nothing there to change, and nothing can be written
    if (!Inside(parent, home) && (!f.Reached || Identity_Of(parent) != f.Reached)) {
      wrong = f.Name + " is reached through a link to outside the folder (" + parent.string() +
              ")" + (f.Reached ? ", not the folder the journal was written for" : "");
      return false;
    }
    wrong = Wrong_Kind(path, f.Name);
    if (!wrong.empty()) return false;
  }
  return true;
}

// Set when a failed booking could not be undone: its journal is then rolled back, whatever
// the voice file holds, before the next booking (the booking was reported as failed).
bool undo_pending = false;

// The voice file's bytes from the recorded size: a prefix of the voice (whole, cut short by a
// crash, or not written yet), or nothing when the file does not hold what the journal says.
// No voice is whole as it stands.
std::optional<std::size_t> Voice_Written(const std::filesystem::path& folder, const Commit& c,
                                         std::string& mismatch) {
  if (c.Voiceless()) return 0;
  std::optional<std::string> content = platform::Read_File_If_Exists(folder / c.Voice_File);
  if (!content) {
    if (!c.Voice_Size) return 0;  // the booking was to make it and had not yet
    mismatch = c.Voice_File + " is missing";
    return std::nullopt;
  }
  const std::uint64_t base = c.Voice_Size.value_or(0);
  if (content->size() < base) {
    mismatch = c.Voice_File + " is shorter than its " + std::to_string(base) + " bytes before";
    return std::nullopt;
  }
  const std::string_view tail = std::string_view(*content).substr(static_cast<std::size_t>(base));
  if (tail.size() > c.Voice_Text.size() || c.Voice_Text.compare(0, tail.size(), tail) != 0) {
    mismatch = c.Voice_File + " holds other bytes than the voice from byte " + std::to_string(base);
    return std::nullopt;
  }
  return tail.size();
}

// True when the files hold what the journal says: the voice file as above, and each changed
// file its image before or its image after. Otherwise `mismatch` says what differs: the journal
// belongs to other files (a folder copied back, a file restored beside it) and must not be
// applied to these.
bool Matches(const std::filesystem::path& folder, const Commit& c, bool& voice_whole,
             std::string& mismatch) {
  const std::optional<std::size_t> written = Voice_Written(folder, c, mismatch);
  if (!written) return false;
  voice_whole = *written == c.Voice_Text.size();
  for (const File_Change& f : c.Files) {
    const std::optional<std::string> now = platform::Read_File_If_Exists(folder / f.Name);
    if (now != f.Before && now != f.After) {
      mismatch = f.Name + " holds neither its content before nor after the booking";
      return false;
    }
  }
  return true;
}

// True when the journal is whole as written: its mark, its length and the checksum of its body.
// Anything else is a journal torn while it was written, before any file changed.
bool Whole(std::string_view bytes) {
  if (!Known_Mark(bytes)) return false;
  try {
    Body_Reader frame(bytes.substr(Mark.size()));
    const std::string body = frame.Text();
    return frame.U64() == Checksum(body);
  } catch (const platform::Constraint_Error&) {
    return false;
  }
}

// Each file still holding its image before gets its image after; one that holds anything else
// was already written (or changed since) and is left.
void Finish(const std::filesystem::path& folder, const Commit& c) {
  for (const File_Change& f : c.Files)
    if (platform::Read_File_If_Exists(folder / f.Name) == f.Before)
      platform::Save_File(folder / f.Name, f.After);
}

// The voice cut off (the file removed when the booking made it); each file holding its image
// after put back, in the reverse order.
void Roll_Back(const std::filesystem::path& folder, const Commit& c) {
  platform::File_System& fs = platform::Current_File_System();
  const std::filesystem::path voice = folder / c.Voice_File;
  std::error_code ec;
  if (!c.Voiceless() && std::filesystem::exists(voice, ec)) {
    if (!c.Voice_Size)
      fs.Remove(voice);
    else if (std::filesystem::file_size(voice, ec) > *c.Voice_Size || ec)
      fs.Truncate(voice, *c.Voice_Size);
  }
  for (auto f = c.Files.rbegin(); f != c.Files.rend(); ++f) {
    std::optional<std::string> now = platform::Read_File_If_Exists(folder / f->Name);
    if (!now || *now != f->After) continue;
    if (f->Before)
      platform::Save_File(folder / f->Name, *f->Before);
    else
      fs.Remove(folder / f->Name);
  }
}

Outcome Recover_Journal(const std::filesystem::path& folder, bool roll_back, Commit* recovered) {
  platform::File_System& fs = platform::Current_File_System();
  const std::filesystem::path journal = folder / Journal_File;
  // Only a missing journal is absent: one that cannot be read may hold a booking half made.
  const std::optional<std::string> bytes = platform::Read_File_If_Exists(journal);
  if (!bytes || bytes->empty()) return Outcome::NOTHING;
  // Emptied below: never through a link or a second name.
  if (const std::string wrong = Wrong_Kind(journal, "the journal"); !wrong.empty())
    throw platform::Io_Error(journal.string() + ": " + wrong);
  if (!Whole(*bytes)) {
    fs.Truncate(journal, 0);  // torn while written: nothing had changed yet
    return Outcome::DISCARDED;
  }
  Commit c;
  try {
    c = Decode(*bytes);
  } catch (const platform::Constraint_Error&) {
    throw platform::Io_Error(journal.string() + ": whole, yet no booking this program wrote");
  }
  bool voice_whole = false;
  std::string mismatch;
  if (!Reachable(folder, c, mismatch)) throw platform::Io_Error(journal.string() + ": " + mismatch);
  if (!Matches(folder, c, voice_whole, mismatch))
    throw platform::Io_Error(journal.string() + ": does not match the files: " + mismatch);
  Outcome outcome;
  if (!roll_back && voice_whole) {
    Finish(folder, c);
    outcome = Outcome::FINISHED;
  } else {
    Roll_Back(folder, c);
    outcome = Outcome::ROLLED_BACK;
  }
  fs.Truncate(journal, 0);
  if (recovered) *recovered = std::move(c);
  return outcome;
}

bool Pending(const std::filesystem::path& journal) {
  std::error_code ec;
  auto size = std::filesystem::file_size(journal, ec);
  return !ec && size > 0;
}

}  // namespace

std::string Encode(const Commit& C) {
  bool reached = false;
  for (const File_Change& f : C.Files) reached = reached || f.Reached.has_value();
  platform::Binary_Writer body;
  Put_Text(body, C.Voice_File);
  body.Put_U8(C.Voice_Size ? 1 : 0);
  body.Put_U64(C.Voice_Size.value_or(0));
  Put_Text(body, C.Voice_Text);
  body.Put_U64(C.Files.size());
  for (const File_Change& f : C.Files) {
    Put_Text(body, f.Name);
    body.Put_U8(f.Before ? 1 : 0);
    Put_Text(body, f.Before.value_or(""));
    Put_Text(body, f.After);
    if (reached) {
      body.Put_U8(f.Reached ? 1 : 0);
      body.Put_U64(f.Reached ? f.Reached->Device : 0);
      body.Put_U64(f.Reached ? f.Reached->Inode : 0);
    }
  }
  platform::Binary_Writer all;
  all.Put_Bytes(reached ? Mark_Reached : Mark);
  all.Put_U64(body.Bytes().size());
  all.Put_Bytes(body.Bytes());
  all.Put_U64(Checksum(body.Bytes()));
  return all.Bytes();
}

Commit Decode(std::string_view Bytes) {
  if (!Known_Mark(Bytes)) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  const bool reached = Bytes.substr(0, Mark.size()) == Mark_Reached;
  Body_Reader frame(Bytes.substr(Mark.size()));
  std::string body = frame.Text();
  if (frame.U64() != Checksum(body) || !frame.Done())
    throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  Body_Reader r(body);
  Commit c;
  c.Voice_File = r.Text();
  if (!c.Voiceless()) Plain_Name(c.Voice_File);
  bool has_size = r.U8() != 0;
  std::uint64_t size = r.U64();
  if (has_size) c.Voice_Size = size;
  c.Voice_Text = r.Text();
  // No voice file: nothing to append to, hence nothing recorded of one.
  if (c.Voiceless() && (has_size || size != 0 || !c.Voice_Text.empty()))
    throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  std::uint64_t files = r.U64();
  for (std::uint64_t i = 0; i < files; ++i) {
    File_Change f;
    f.Name = Path_Below(r.Text());
    bool has_before = r.U8() != 0;
    std::string before = r.Text();
    if (has_before) f.Before = std::move(before);
    f.After = r.Text();
    if (reached) {
      const bool has_reached = r.U8() != 0;
      Folder_Identity id;
      id.Device = r.U64();
      id.Inode = r.U64();
      if (has_reached) f.Reached = id;
    }
    c.Files.push_back(std::move(f));
  }
  if (!r.Done()) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return c;
}

void Apply(const std::filesystem::path& Folder, Commit C) {
  platform::File_System& fs = platform::Current_File_System();
  const std::filesystem::path journal = Folder / Journal_File;
  if (C.Voiceless() && !C.Voice_Text.empty())
    throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  Recover_Pending(Folder);

  std::error_code ec;
  const std::filesystem::path voice = Folder / C.Voice_File;
  C.Voice_Size.reset();
  if (!C.Voiceless() && std::filesystem::is_regular_file(voice, ec)) {
    C.Voice_Size = std::filesystem::file_size(voice, ec);
    if (ec) throw platform::Io_Error("cannot read the size of " + voice.string());
  }
  for (File_Change& f : C.Files) {
    f.Before = platform::Read_File_If_Exists(Folder / f.Name);
    // Recorded so that a recovery may follow the same link to it, and no other.
    f.Reached = Identity_Of((Folder / f.Name).parent_path());
    if (!f.Reached) throw platform::Io_Error("cannot reach the folder of " + (Folder / f.Name).string());
  }

  // The journal first, whole and on disk (and its name too, the first time), before any change.
  const bool made = !std::filesystem::exists(journal, ec);
  try {
    std::unique_ptr<platform::Output_File> out = fs.Open(journal, false);
    out->Write(Encode(C));
    out->Close();  // syncs
    if (made) fs.Sync_Directory(Folder);
  } catch (...) {
    try {
      fs.Truncate(journal, 0);
    } catch (const platform::Error&) {
      // A torn journal is discarded by the next recovery; a whole one rolls nothing back.
    }
    throw;
  }

  try {
    if (!C.Voiceless()) {
      std::unique_ptr<platform::Output_File> out = fs.Open(voice, true);
      out->Write(C.Voice_Text);
      out->Sync();
      out->Close();
    }
    for (const File_Change& f : C.Files) platform::Save_File(Folder / f.Name, f.After);
  } catch (...) {
    try {
      Roll_Back(Folder, C);
      fs.Truncate(journal, 0);
    } catch (...) {
      undo_pending = true;
    }
    throw;
  }

  try {
    fs.Truncate(journal, 0);
  } catch (const platform::Error&) {
    // Every change is on disk: a recovery of this journal finds each file done and does nothing.
  }
}

void Recover_Pending(const std::filesystem::path& Folder) {
  if (!Pending(Folder / Journal_File)) return;
  Recover_Journal(Folder, undo_pending, nullptr);
  undo_pending = false;
}

Outcome Recover(const std::filesystem::path& Folder, Commit* Recovered) {
  Outcome outcome = Recover_Journal(Folder, undo_pending, Recovered);
  undo_pending = false;
  return outcome;
}

}  // namespace Q::Books_Journal
