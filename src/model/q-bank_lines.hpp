// The bank lines file ("q-bank.txt"): one operation a line, wide text in UTF-8, four fields
// separated by single TABs: the label, the operation date and the value date as
// "YYYY-MM-DD HH:MM:SS" in UTC, and the sum as " 1.50000E+02". The main procedure reads it once
// at start-up and writes it once at shut-down, from its own thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "model/q-accounts_manager.hpp"

namespace Q::Bank_Lines {

// The operation that one line of the file holds (STEP 0). platform::Constraint_Error, saying
// what is wrong, unless the line has exactly three TABs, two dates of the form above and a
// real number within -1.0E9 .. 1.0E9.
Q::Accounts_Manager::OPERATION_RECORD Line_Operation(std::wstring_view Line);

// The line of one operation, without its line end. A TAB inside the label is written as a
// blank, so that the line reads back.
std::wstring Operation_Line(const Q::Accounts_Manager::OPERATION_RECORD& Operation);

// Appends the operations of File_Name to Lines in file order and adds each sum to Total in
// 32-bit arithmetic. Nothing when File_Name is missing. A line that does not read raises
// platform::Constraint_Error, one that is not UTF-8 platform::Encoding_Error, each naming the
// file and the line ("q-bank.txt:3: not a bank line: ..."), the operations of the lines
// before it already appended; platform::Io_Error, naming the file and why, when it cannot be
// read (no right, a folder, a device).
void Read_Bank_Lines(const std::filesystem::path& File_Name,
                     Q::Accounts_Manager::Operation_Vectors& Lines, float& Total);

// Rewrites File_Name from Lines through a temporary file and a rename, so a failure part way
// (platform::Io_Error) leaves the previous file whole. Empty Lines empty a file that held
// operations, so that deleted operations stay deleted; an absent or already empty file, or a
// name that is not a regular file, is not touched when there is nothing to write.
void Write_Bank_Lines(const std::filesystem::path& File_Name,
                      const Q::Accounts_Manager::Operation_Vectors& Lines);

}  // namespace Q::Bank_Lines
