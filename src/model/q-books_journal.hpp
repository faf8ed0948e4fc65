// The commit of one booking: the voice appended to its file and the files it changes (counter,
// balance, stock tables) rewritten, as one unit that neither a crash nor a failed write can
// split. Before the first change a small journal in the money folder names the voice file with
// its size before the append, the voice's bytes, and each file's image before and after; it
// is synced to disk, the changes are made, and the journal is emptied. A journal found left
// behind is applied only to the files it was written for: the voice file's bytes from the
// recorded size are the voice or a part of its start, and each changed file holds its image
// before or after. It is then finished when the voice is whole on file (each file still holding
// its image before gets its image after) and rolled back otherwise (the voice cut off, each
// file holding its image after gets its image before): either way the voices on file, the
// counters, the balance and the stocks agree, and nothing is applied twice. A recovery never
// writes, cuts or removes a file that is not a regular file with one name, nor one reached
// through a link to outside the folder unless the journal recorded that very folder when it
// was written (a linked project tree): such a journal belongs elsewhere and is refused.
// A commit may carry no voice (a change of files alone): it has no voice file, counts as whole,
// and its journal, once written, is always finished.
//
// Threads: the caller holds Q::Balance::Money_Lock() across every call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.hpp"

namespace Q::Books_Journal {

// The journal, in the money folder. Empty (or absent) when nothing is pending.
inline constexpr const char* Journal_File = "q-books.journal";

// Which folder a file was reached in: its device and inode, links followed.
using Folder_Identity = platform::Directory_Id;

// A file of the money folder (or below it) rewritten whole by the commit.
struct File_Change {
  std::string Name;                   // a plain file name (platform::Is_Safe_Name), or a path
                                      // below the folder of such names joined by "/"
  std::optional<std::string> Before;  // its content before; nothing when it was not there
  std::string After;                  // its content after
  // The folder holding it as Apply reached it; nothing in a journal of the first format.
  std::optional<Folder_Identity> Reached = std::nullopt;
  friend bool operator==(const File_Change&, const File_Change&) = default;
};

struct Commit {
  std::string Voice_File;                   // plain name of the voice file; empty: no voice
  std::optional<std::uint64_t> Voice_Size;  // its size before the append; nothing: no file
  std::string Voice_Text;                   // the bytes appended
  std::vector<File_Change> Files;           // rewritten in this order after the append
  // No voice: no file is appended to, and Voice_Size and Voice_Text stay empty.
  bool Voiceless() const { return Voice_File.empty(); }
  friend bool operator==(const Commit&, const Commit&) = default;
};

// The journal's bytes: a mark, the length of the body, the body, and a checksum of it. A commit
// without any Reached is written in the first format ("QBOOKS01"), one with them in the second
// ("QBOOKS02": each file's Reached follows its images); Decode reads both.
std::string Encode(const Commit& C);
// platform::Constraint_Error when the bytes are torn or damaged (mark, lengths, checksum) or
// name a file that is no plain name (a changed file: no path of plain names), or carry a voice
// size or text without a voice file.
Commit Decode(std::string_view Bytes);

// Makes the booking: fills Voice_Size, each Before and each Reached from the files as they are
// (platform::Io_Error, nothing changed, when a file's folder cannot be reached), writes and
// syncs the journal, appends the voice and syncs it, rewrites each file (platform::Save_File),
// then empties the journal. Any failure on the way (a write, a sync, a rename, a cut) undoes
// what was done (the voice cut back, each file put back) and raises platform::Io_Error: the
// files are as before. When the undo itself fails, the journal stays and the next Apply first
// rolls it back, raising while it cannot. A journal left by a crash is recovered first (as at
// start-up). `C` is the booking as the caller built it (Voice_Size and Before are ignored); a
// voiceless one with Voice_Text is refused (platform::Constraint_Error, nothing changed).
void Apply(const std::filesystem::path& Folder, Commit C);

// What Apply does first, for a caller that reads the books before it builds its commit: a
// journal still pending (a crash before the start-up recovery, an undo that failed) is
// recovered, so that the counter and the balance read next are those of the files as they
// will stay. platform::Io_Error when it cannot be (the booking must not go on).
void Recover_Pending(const std::filesystem::path& Folder);

enum class Outcome {
  NOTHING,      // no journal, or an empty one
  FINISHED,     // the voice was whole on file: the rest was written
  ROLLED_BACK,  // the voice was not whole: it was cut off, the files put back
  DISCARDED,    // the journal was torn while written (its checksum fails): nothing had changed
};

// The start-up recovery: finishes or rolls back a journal left behind, then empties it; a torn
// one is emptied. `Recovered`, when given, receives the booking finished or rolled back.
// platform::Io_Error, naming the journal, and nothing changed, when the journal cannot be read,
// is whole yet no booking, does not match the files (what differs is said), or names a file
// that is no regular file with one name or lies behind a link to outside the folder that the
// journal does not record; also when a file cannot be read or written (the journal then stays,
// so the next start tries again).
Outcome Recover(const std::filesystem::path& Folder, Commit* Recovered = nullptr);

}  // namespace Q::Books_Journal
