#include "agents/organizer/q-organizer-clock.hpp"

#include "agency/q-agence.hpp"
#include "lib/q/q-ansi-windows.hpp"
#include "platform/wide.hpp"

namespace Q::Organizer {

Clock_Task::Clock_Task(std::function<Q::Ansi::Windows::Window_Type()> band,
                       const Q::Agence::AGENCE_RECORD& agence, std::string name,
                       std::function<platform::Time()> now, platform::Duration period)
    : Task(std::move(name)),
      band_(std::move(band)),
      agence_(agence),
      now_(now ? std::move(now) : std::function<platform::Time()>(&platform::Time::Clock)),
      period_(period) {
  platform::Task::Start([this] { Body(); });
}

Clock_Task::~Clock_Task() { platform::Task::Stop(); }

bool Clock_Task::Ticking() const {
  std::lock_guard lock(state_mutex_);
  return ticking_;
}

void Clock_Task::Body() {
  bool running = true;
  auto set_ticking = [this](bool value) {
    std::lock_guard lock(state_mutex_);
    ticking_ = value;
  };
  while (running) {
    bool ticking = Ticking();
    platform::Select select(*this);
    select.Accept(Start, [&] { set_ticking(true); })
        .Accept(Stop, [&] { set_ticking(false); })
        .Accept(End, [&] {
          set_ticking(false);
          running = false;
        });
    if (ticking) select.Or_Delay(period_, [this] {
      try {
        Tick();
      } catch (const std::exception&) {
        // A tick that cannot be drawn is skipped; the clock goes on.
      }
    });
    try {
      select.Run();
    } catch (const platform::Error&) {
    }
  }
}

// The tick is drawn into a buffer, then written with the cursor save and restore around it in
// one write, so that no other thread's sequence lands between them.
void Clock_Task::Tick() const {
  const int columns = agence_.Term_Columns;
  if (columns < 46) return;
  const auto& drawing = agence_.Drawing();
  std::string bytes;
  const Q::Ansi::Windows::Ansi_Windows buffer(Q::Ansi::Windows::Configuration{
      drawing.Term_Lines(), drawing.Term_Columns(), drawing.Style(),
      [&bytes](std::string_view b) { bytes.append(b); }});
  const std::wstring image = platform::From_Latin1(platform::UTC_Image(now_()));
  buffer.Draw_Text(band_(), 1, columns / 4 - 10, Q::Windows::Color::WHITE, image);
  agence_.Put("\x1b[s" + bytes + "\x1b[u");
}

}  // namespace Q::Organizer
