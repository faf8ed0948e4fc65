/*
 * Runs a shooting game as several threads that call each other's entries. The agent's hooks turn
 * keys into calls on the ground thread, which passes moves and shots on to the fighter thread;
 * each delay asks for a frame and then a tick. Invaders come from the generator thread, which the
 * ground thread starts and stops along with itself. Positions are atomics that the movers change
 * at their own pace, while the lists that hold the records are changed under their locks. Threads
 * are started in dependency order and halted from the producers down to the movers.
 */
#include "agents/admin/q-agence-kestrune.hpp"

#include <system_error>
#include <utility>

#include "agency/q-agence.hpp"
#include "lib/q/ansi_control.hpp"
#include "platform/images.hpp"

namespace Q::Agence::Kestrune {

namespace {

// Ends a mover's thread and frees its record, emptying the slot. A thread that already ended
// on its own (a position out of range) is simply joined.
template <class Record>
void Retire(std::unique_ptr<Record>& slot) {
  try {
    slot->proc->Halt.Call();
  } catch (const platform::Tasking_Error&) {
  }
  slot.reset();
}

// Removes slot `index` (from 0) of the first `count` slots, moving the later ones down.
template <class Slots>
void Pack(Slots& slots, std::int32_t& count, int index) {
  // The slot must hold a record, since Retire dereferences it, and the caller holds the lock of
  // the list. With count 3 and index 0, slots 1 and 2 move down to 0 and 1, slot 2 is left empty
  // and count becomes 2.
  Retire(slots[static_cast<std::size_t>(index)]);
  for (int k = index; k + 1 < count; ++k)
    slots[static_cast<std::size_t>(k)] = std::move(slots[static_cast<std::size_t>(k + 1)]);
  --count;
}

// A task whose accept body failed goes on serving: the caller has the error.
void Serve(platform::Select& select) {
  try {
    select.Run();
  } catch (const platform::Accept_Error&) {
  }
}

std::uint64_t Clock_Seed() {
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

// proc is the last member, so X and Armed are already initialised when the task that works on them
// is made.
WEAPON_RECORD::WEAPON_RECORD(const Field& field, const Settings& settings, int slot)
    : proc(std::make_unique<Timers::Step_Forward_Task>(X, Armed, field.X_Last(),
                                                       "weapon." + std::to_string(slot),
                                                       settings.Weapon_Period)) {}

WEAPON_RECORD::~WEAPON_RECORD() { proc.reset(); }

INVADER_RECORD::INVADER_RECORD(std::int32_t worth, const Field& field, const Settings& settings,
                               int slot)
    : Worth(worth),
      X(field.X_Last()),
      proc(std::make_unique<Timers::Step_Back_Task>(X, field.X_Last(),
                                                    "inviders." + std::to_string(slot),
                                                    settings.Invader_Period)) {}

INVADER_RECORD::~INVADER_RECORD() { proc.reset(); }

Game::Game(const Field& field_, Settings settings_, const AGENCE_RECORD& agence_)
    : field(field_), settings(std::move(settings_)), agence(agence_), fighter(field_) {}

// ---- The fighter thread.

Fighter_Thread::Fighter_Thread(Game& game) : Task("fighter"), game_(game) {
  // Started here and not in the base, so that game_ and the entries exist before Body can run.
  Task::Start([this] { Body(); });
}

// Ends the thread while the entries and game_ that Body uses are still alive.
Fighter_Thread::~Fighter_Thread() { Task::Stop(); }

void Fighter_Thread::Body() {
  FIGHTER_RECORD& f = game_.fighter;
  const std::int32_t lines = game_.field.Lines;
  bool suspended = false;
  for (bool running = true; running;) {
    platform::Select select(*this);
    if (suspended) {
      // Up, Down, Set_Dial and Fire are not offered in this state, so a caller of one of them
      // would wait until Resume.
      select.Accept(Resume, [&] { suspended = false; })
          .Accept(Suspend, [] {})
          .Accept(Halt, [&] { running = false; })
          .Accept(Tick, [] {});
    } else {
      select
          .Accept(Up,
                  [&] {
                    // Testing and then changing Y in two steps is sound because this thread is the
                    // one that moves it.
                    if (f.Y.load() > 4) f.Y.fetch_sub(1);
                  })
          .Accept(Down,
                  [&] {
                    if (f.Y.load() + 1 < lines - 2) f.Y.fetch_add(1);
                  })
          .Accept(Set_Dial, [&](std::int32_t dial) { f.Dial = dial; })
          .Accept(Fire, [this] { Do_Fire(); })
          .Accept(Halt, [&] { running = false; })
          .Accept(Suspend, [&] { suspended = true; })
          .Accept(Resume, [] {})
          .Accept(Tick, [this] { Do_Tick(); });
    }
    Serve(select);
  }
}

void Fighter_Thread::Do_Fire() {
  FIGHTER_RECORD& f = game_.fighter;
  std::lock_guard lock(f.Weapons_Lock);
  // Slots emptied by a hit still count here, because Weapon_Count covers them. At 250 the next
  // slot would lie past the end of the array.
  if (f.Energy.load() <= 0 || f.Weapon_Count > Weapon_Capacity - 1) return;
  const int slot = f.Weapon_Count + 1;
  // Made before Energy is taken, so that a thread that cannot start costs no shot.
  auto weapon = std::make_unique<WEAPON_RECORD>(game_.field, game_.settings, slot);
  f.Energy.fetch_sub(1);
  // The weapon's thread is already running, so the position must be complete before Armed lets it
  // step. The fighter's four characters fill columns 4 to 7, which puts the shot at column 8.
  weapon->X = f.X + 4;
  weapon->Y = f.Y.load();
  weapon->Armed = true;
  f.Weapons[static_cast<std::size_t>(slot - 1)] = std::move(weapon);
  f.Weapon_Count = slot;
}

void Fighter_Thread::Do_Tick() {
  FIGHTER_RECORD& f = game_.fighter;
  const std::int32_t x_last = game_.field.X_Last();
  std::string drawing;
  {
    std::lock_guard lock(f.Weapons_Lock);
    // The loop keeps this count even when Pack shortens the list. The slots that Pack leaves empty
    // at the end are passed over by the null test.
    const std::int32_t count = f.Weapon_Count;
    for (int i = 0; i < count; ++i) {
      auto& weapon = f.Weapons[static_cast<std::size_t>(i)];
      if (!weapon || !weapon->Armed.load()) continue;
      const std::int32_t x = weapon->X.load();
      drawing += Ansi_Control::Cursor_At(weapon->Y.load(), x);
      drawing += '-';
      // On 80 columns X_Last is 76, so a weapon found at column 75 or later is drawn a last time
      // and then removed.
      if (x >= x_last - 1) Pack(f.Weapons, f.Weapon_Count, i);
    }
  }
  // Written after the lock is released, so output does not hold up other users of the weapon list.
  if (!drawing.empty()) game_.agence.Put(drawing);
}

// ---- gen_process.

Gen_Process::Gen_Process(Game& game) : Task("gen_process"), game_(game) {
  auto clock = game_.settings.Seed_Clock ? game_.settings.Seed_Clock : Clock_Seed;
  // Both generators are seeded before the thread starts, because Spawn draws from them on that
  // thread.
  worth_generator_.seed(clock());
  line_generator_.seed(clock());
  Task::Start([this] { Body(); });
}

Gen_Process::~Gen_Process() { Task::Stop(); }

void Gen_Process::Body() {
  bool running = false;
  for (bool alive = true; alive;) {
    platform::Select select(*this);
    select.Accept(Halt, [&] { alive = false; })
        .Accept(Start, [&] { running = true; })
        .Accept(Stop, [&] { running = false; });
    // A stopped generator has no delay and waits for a call. The select is rebuilt on each pass,
    // so any accepted call, even an ignored Start, begins the period afresh.
    if (running) select.Or_Delay(game_.settings.Spawn_Period);
    try {
      if (select.Run() == platform::Selected::DELAY) Spawn();
    } catch (const platform::Error&) {
      // An invader that could not be made: the next period tries again.
    } catch (const std::system_error&) {
    }
  }
}

void Gen_Process::Spawn() {
  INVADER_TABLE& table = game_.inviders;
  std::lock_guard lock(table.Lock);
  if (table.Invader_Count >= Invader_Capacity) return;
  std::uniform_int_distribution<std::size_t> worth_index(0, Worths.size() - 1);
  const std::int32_t worth = Worths[worth_index(worth_generator_)];
  const int n = table.Invader_Count + 1;
  auto invader = std::make_unique<INVADER_RECORD>(worth, game_.field, game_.settings, n);
  std::uniform_int_distribution<std::int32_t> line(3, game_.field.Lines - 4);
  // Y is set before the record enters the table, so no frame sees it on its initial line.
  invader->Y = line(line_generator_);
  table.Slots[static_cast<std::size_t>(n - 1)] = std::move(invader);
  table.Invader_Count = n;
}

// ---- ground_process.

Ground_Process::Ground_Process(Game& game, Gen_Process& gen)
    : Task("ground_process"), game_(game), gen_(gen) {
  Task::Start([this] { Body(); });
}

Ground_Process::~Ground_Process() { Task::Stop(); }

void Ground_Process::Body() {
  FIGHTER_RECORD& f = game_.fighter;
  bool running = false;
  for (bool alive = true; alive;) {
    platform::Select select(*this);
    select.Accept(Halt, [&] { alive = false; });
    if (running) {
      // The dial is stored directly, without going through the fighter thread's own Set_Dial.
      select.Accept(Set_Dial, [&](std::int32_t dial) { f.Dial = dial; })
          .Accept(Up, [&] { f.proc->Up.Call(); })
          .Accept(Down, [&] { f.proc->Down.Call(); })
          .Accept(Fire, [&] { f.proc->Fire.Call(); })
          .Accept(Start, [] {})
          .Accept(Stop,
                  [&] {
                    // The generator is called before the state changes: if the call fails, this
                    // thread is still running and Stop can be called again. Start below follows
                    // the same order.
                    gen_.Stop.Call();
                    running = false;
                  })
          .Accept(Frame, [this] { Do_Frame(); });
    } else {
      // Nothing calls 1 and 4 while waiting; they are taken and ignored all the same, so that
      // a stray call cannot block its caller.
      select.Accept(Set_Dial, [](std::int32_t) {})
          .Accept(Up, [] {})
          .Accept(Down, [] {})
          .Accept(Fire, [] {})
          .Accept(Start,
                  [&] {
                    gen_.Start.Call();
                    running = true;
                  })
          .Accept(Stop, [] {})
          .Accept(Frame, [] {});
    }
    Serve(select);
  }
}

// Both locks held. Only the cells at the moment of the frame count: a pair that crossed
// between two frames never shares one.
void Ground_Process::Hits() {
  INVADER_TABLE& table = game_.inviders;
  FIGHTER_RECORD& f = game_.fighter;
  // Pack lowers Invader_Count during the loop, so the last values of i may meet empty slots, which
  // the null test skips.
  const std::int32_t invaders = table.Invader_Count;
  for (int i = 0; i < invaders; ++i) {
    for (int j = 0; j < f.Weapon_Count; ++j) {
      auto& invader = table.Slots[static_cast<std::size_t>(i)];
      auto& weapon = f.Weapons[static_cast<std::size_t>(j)];
      if (!invader || !weapon) continue;
      if (invader->X.load() != weapon->X.load() || invader->Y.load() != weapon->Y.load())
        continue;
      // Bonus is read before Retire frees the weapon. Packing the weapons here would move an
      // untested one into slot j, and ++j would then pass it by.
      f.Energy.fetch_add(weapon->Bonus);
      Retire(weapon);  // the weapon list is not packed
      Pack(table.Slots, table.Invader_Count, i);
      // The next weapons meet the invader that moved into slot i.
    }
  }
}

void Ground_Process::Do_Frame() {
  INVADER_TABLE& table = game_.inviders;
  FIGHTER_RECORD& f = game_.fighter;
  std::string frame(Home_And_Erase);
  {
    // Held until the whole frame is built, so no slot can be emptied or moved while the loops
    // below dereference it. The weapon lock is needed just for the hits.
    std::lock_guard invaders(table.Lock);
    {
      std::lock_guard weapons(f.Weapons_Lock);
      Hits();
    }
    // This step comes on top of those of the invader's own thread. With the default periods, 200
    // ms bring about four steps from frames and two from the thread.
    for (int i = 0; i < table.Invader_Count; ++i)
      Timers::Step_Back(table.Slots[static_cast<std::size_t>(i)]->X, game_.field.X_Last());
    frame += Ansi_Control::Cursor_At(f.Y.load(), f.X);
    frame += "|-\\-";
    for (int i = 0; i < table.Invader_Count; ++i) {
      const INVADER_RECORD& invader = *table.Slots[static_cast<std::size_t>(i)];
      // Each position is read once, because the invader's thread may move it meanwhile; the three
      // rows then share one column.
      const std::int32_t x = invader.X.load(), y = invader.Y.load();
      frame += Ansi_Control::Cursor_At(y - 1, x);
      frame += " __ ";
      frame += Ansi_Control::Cursor_At(y, x);
      frame += '|';
      frame += platform::Image(static_cast<std::int64_t>(invader.Worth));
      frame += '|';
      frame += Ansi_Control::Cursor_At(y + 1, x);
      frame += " --";
    }
  }
  game_.agence.Put(frame);
}

// ---- The agent.

KESTRUNE_RECORD::KESTRUNE_RECORD(AGENCE_RECORD& agence, Settings settings)
    : ALL_MODE(Q::Mode_Enum::JOSHUA, agence),
      game_(Field{agence.Term_Lines, agence.Term_Columns}, std::move(settings), agence) {
  // The ground thread refers to the generator and calls the fighter, so both are made before it.
  // The agent's own thread starts last, as its hooks use all three.
  game_.fighter.proc = std::make_unique<Fighter_Thread>(game_);
  gen_process_ = std::make_unique<Gen_Process>(game_);
  ground_process_ = std::make_unique<Ground_Process>(game_, *gen_process_);
  ALL_MODE::Start();
}

// Ends the agent's thread before the members go, since its hooks call into them.
KESTRUNE_RECORD::~KESTRUNE_RECORD() { End_Thread(); }

int KESTRUNE_RECORD::Running_Movers() {
  int running = 0;
  {
    // The two locks are taken one after the other, so the two counts may belong to slightly
    // different moments. Invader slots have no gaps and need no null test, unlike weapon slots.
    std::lock_guard lock(game_.inviders.Lock);
    for (int i = 0; i < game_.inviders.Invader_Count; ++i)
      if (!game_.inviders.Slots[static_cast<std::size_t>(i)]->proc->Terminated()) ++running;
  }
  std::lock_guard lock(game_.fighter.Weapons_Lock);
  for (int j = 0; j < game_.fighter.Weapon_Count; ++j) {
    const auto& weapon = game_.fighter.Weapons[static_cast<std::size_t>(j)];
    if (weapon && !weapon->proc->Terminated()) ++running;
  }
  return running;
}

void KESTRUNE_RECORD::On_Wake(int, bool) {
  Agence->Put(Home_And_Erase);
  // Leaving the ground thread waiting also keeps the generator stopped, so Spawn is not reached
  // with an empty range of lines.
  if (!game_.field.Playable()) return;
  ground_process_->Start.Call();
  // On a first wake the fighter is not suspended, and its Resume is then accepted without effect.
  game_.fighter.proc->Resume.Call();
}

void KESTRUNE_RECORD::On_Suspend(bool was_suspended) {
  if (was_suspended) return;
  // Ground stops first: once waiting it ignores moves and shots, so it cannot be caught forwarding
  // one to a suspended fighter that would not accept it.
  ground_process_->Stop.Call();
  game_.fighter.proc->Suspend.Call();
}

void KESTRUNE_RECORD::On_Character(wchar_t character) {
  if (!game_.field.Playable()) return;
  switch (character) {
    case L'+':
      ++dial_;
      ground_process_->Set_Dial.Call(dial_);
      break;
    case L'-':
      if (dial_ == 0) break;
      --dial_;
      ground_process_->Set_Dial.Call(dial_);
      break;
    case L' ':
      ground_process_->Fire.Call();
      break;
    default:
      break;
  }
}

void KESTRUNE_RECORD::On_Key(Action_Enum action) {
  if (!game_.field.Playable()) return;
  if (action == Action_Enum::LINE_UP) ground_process_->Up.Call();
  if (action == Action_Enum::LINE_DOWN) ground_process_->Down.Call();
}

// Every step runs even when one before it failed: the game's threads must all end.
void KESTRUNE_RECORD::On_Halt() {
  auto attempt = [](auto&& step) {
    try {
      step();
    } catch (const platform::Tasking_Error&) {
    }
  };
  // The order matters: with the generator gone no invader is added, with ground gone nothing more
  // is forwarded, and with the fighter gone no weapon is added. The loops below then reach every
  // mover left in the lists.
  attempt([&] { gen_process_->Halt.Call(); });
  Agence->Put_Line("Halting Ground");
  attempt([&] { ground_process_->Halt.Call(); });
  Agence->Put_Line("Halting Fighter");
  attempt([&] { game_.fighter.proc->Halt.Call(); });
  Agence->Put_Line("Halting inviders");
  {
    // Only the threads end here. The records stay in their slots until the agent is destroyed, so
    // Running_Movers can still be asked afterwards.
    std::lock_guard lock(game_.inviders.Lock);
    for (int i = 0; i < game_.inviders.Invader_Count; ++i)
      attempt([&] { game_.inviders.Slots[static_cast<std::size_t>(i)]->proc->Halt.Call(); });
  }
  {
    std::lock_guard lock(game_.fighter.Weapons_Lock);
    for (int j = 0; j < game_.fighter.Weapon_Count; ++j) {
      auto& weapon = game_.fighter.Weapons[static_cast<std::size_t>(j)];
      if (weapon) attempt([&] { weapon->proc->Halt.Call(); });
    }
  }
  Agence->Put_Line("Kestrune process halted");
}

// 8, 9, 12 and 13 are taken and do nothing while awake; 15 to 17 are never taken.
bool KESTRUNE_RECORD::Own_Entry_Open(int number, bool suspended) const {
  return !suspended && number <= 14;
}

std::optional<platform::Duration> KESTRUNE_RECORD::Running_Delay() const {
  return game_.settings.Frame_Period;
}

void KESTRUNE_RECORD::On_Delay() {
  if (!game_.field.Playable()) return;
  // The frame begins by erasing the screen, so the tick that draws the weapons must follow it; the
  // other way round they would be wiped at once. Each call returns when its drawing is done.
  ground_process_->Frame.Call();
  game_.fighter.proc->Tick.Call();
}

}  // namespace Q::Agence::Kestrune
