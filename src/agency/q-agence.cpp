/*
 * Builds the shared agency record and gives agents their route to the terminal. Plain text goes
 * through one output function and windows through one window layer; each falls back to the
 * program's own when none was bound. Window records are made through the same choice, so they draw
 * where the agents do.
 */
#include "agency/q-agence.hpp"

#include "lib/ix/ix.hpp"
#include "platform/terminal.hpp"

namespace Q::Agence {

int Net_Dimension() {
  // 1023 has 10 binary digits, so the length is 800, computed once on the first call.
  static const int dimension = 80 * Ix::Bit_Length(1023);
  return dimension;
}

namespace {
Sample_Row Zero_Row() {
  auto n = static_cast<std::size_t>(Net_Dimension());
  return Sample_Row{std::vector<long double>(n, 0.0L), std::vector<long double>(n, 0.0L)};
}
}  // namespace

// The network vectors are sized and zeroed before `console`, the last member, starts its thread on
// this record.
AGENCE_RECORD::AGENCE_RECORD(std::string name)
    : Input_Vector(static_cast<std::size_t>(Net_Dimension())),
      Answer_Vector(static_cast<std::size_t>(Net_Dimension())),
      Inner_Vector(static_cast<std::size_t>(Net_Dimension())),
      Training_Set(2, Zero_Row()),
      Sample_Table(144, Zero_Row()),
      console(*this, name + ".console") {}

void AGENCE_RECORD::Put(std::string_view bytes) const {
  if (Output) {
    Output(bytes);
  } else {
    platform::Write_Output(bytes);
  }
}

void AGENCE_RECORD::Put_Line(std::string_view text) const {
  // Text and line end go out in one Put, so no other thread's output can fall between them.
  std::string line(text);
  line.push_back('\n');
  Put(line);
}

const Q::Ansi::Windows::Ansi_Windows& AGENCE_RECORD::Drawing() const {
  return Windows != nullptr ? *Windows : Q::Ansi::Windows::Configured();
}

Q::Windows::WINDOW_RECORD AGENCE_RECORD::New_Window() const {
  return Windows != nullptr ? Q::Windows::WINDOW_RECORD(*Windows) : Q::Windows::WINDOW_RECORD();
}

Q::Windows::WINDOW_RECORD AGENCE_RECORD::New_Window(int line, int column, int lines, int columns,
                                                    Q::Windows::Color frame,
                                                    Q::Windows::Color mark) const {
  Q::Windows::WINDOW_RECORD window = New_Window();
  window.Initialize(line, column, lines, columns, frame, mark);
  return window;
}

}  // namespace Q::Agence
