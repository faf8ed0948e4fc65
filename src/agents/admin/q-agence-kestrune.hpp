// The Kestrune game, agent of mode JOSHUA: a fighter at the left edge moves up and down and
// fires to the right at invaders that drift in from the right edge, on the whole terminal.
//
// Threads: the agent (`proc`, a frame every Frame_Period while awake), the fighter thread (owns
// the fighter and its weapon list), `gen_process` (makes an invader every Spawn_Period),
// `ground_process` (draws each frame and finds the hits), one Step_Back_Task per invader and
// one Step_Forward_Task per weapon. The agent calls `ground_process` and the fighter thread in
// turn, so their drawings never overlap; each frame, and each tick's weapons, is one write
// under the output lock.
//
// Shared without a rendezvous: every position is an atomic moved by one read-modify-write; the
// weapon list (Weapons_Lock) and the invader table (Lock) are each changed and scanned under
// their one lock, the invader table's always taken first. A record taken out of its table has
// its thread ended and joined, and is freed.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "agency/q-agence-modes.hpp"
#include "agency/q-agence-timers.hpp"
#include "platform/tasking.hpp"
#include "platform/time.hpp"

namespace Q::Agence {
class AGENCE_RECORD;
}

namespace Q::Agence::Kestrune {

inline constexpr int Weapon_Capacity = 250;
inline constexpr int Invader_Capacity = 10;
inline constexpr std::int32_t Start_Energy = 250;
// The worths an invader is drawn with, each with equal chance.
inline constexpr std::array<std::int32_t, 10> Worths = {10, 20, 30, 40, 45, 50, 60, 65, 70, 80};

// The ESC "[;H" ESC "[2J" that begins every frame.
inline constexpr std::string_view Home_And_Erase = "\x1b[;H\x1b[2J";

// Periods and the clock the generators are seeded from; tests fix them.
struct Settings {
  platform::Duration Frame_Period = std::chrono::milliseconds(50);
  platform::Duration Weapon_Period = std::chrono::milliseconds(50);
  platform::Duration Invader_Period = std::chrono::milliseconds(100);
  platform::Duration Spawn_Period = std::chrono::seconds(5);
  // Called twice when `gen_process` starts, once per generator. Empty: the system clock.
  std::function<std::uint64_t()> Seed_Clock;
};

// The playing field: the terminal's lines (L) and columns (C), read once at the agent's start.
struct Field {
  std::int32_t Lines = 67;
  std::int32_t Columns = 240;
  // The rightmost column of the field, C - 4.
  std::int32_t X_Last() const { return Columns - 4; }
  // Whether the game can be laid out at all: at least 7 lines and 9 columns.
  bool Playable() const { return Lines >= 7 && Columns >= 9; }
};

// A weapon in flight. Made unarmed at (X 5, Y 3) with its thread running; stepped right by its
// thread every Weapon_Period while Armed.
struct WEAPON_RECORD {
  WEAPON_RECORD(const Field& field, const Settings& settings, int slot);
  ~WEAPON_RECORD();
  WEAPON_RECORD(const WEAPON_RECORD&) = delete;
  WEAPON_RECORD& operator=(const WEAPON_RECORD&) = delete;

  Timers::Position X{5};
  Timers::Position Y{3};
  std::atomic<bool> Armed{false};
  const std::int32_t Bonus = 0;
  // Last: ends before the fields it moves go away.
  std::unique_ptr<Timers::Step_Forward_Task> proc;
};

// An invader, stepped left by its thread ("inviders.N", N its slot when made) every
// Invader_Period.
struct INVADER_RECORD {
  INVADER_RECORD(std::int32_t worth, const Field& field, const Settings& settings, int slot);
  ~INVADER_RECORD();
  INVADER_RECORD(const INVADER_RECORD&) = delete;
  INVADER_RECORD& operator=(const INVADER_RECORD&) = delete;

  const std::int32_t Worth;
  Timers::Position X;
  Timers::Position Y{3};
  std::unique_ptr<Timers::Step_Back_Task> proc;
};

class Fighter_Thread;

// The fighter and its weapon list. Weapons[0 .. Weapon_Count - 1] are slots 1 .. Weapon_Count;
// a slot in use may be empty after a hit. Slots and count are read and changed under
// Weapons_Lock only.
struct FIGHTER_RECORD {
  explicit FIGHTER_RECORD(const Field& field) : Y(field.Lines / 2) {}

  const std::int32_t X = 4;
  Timers::Position Y;
  std::atomic<std::int32_t> Dial{0};
  std::atomic<std::int32_t> Energy{Start_Energy};
  std::mutex Weapons_Lock;
  std::array<std::unique_ptr<WEAPON_RECORD>, Weapon_Capacity> Weapons;
  std::int32_t Weapon_Count = 0;
  // Last: the thread ends before the list it owns.
  std::unique_ptr<Fighter_Thread> proc;
};

// `inviders`: Slots[0 .. Invader_Count - 1] are slots 1 .. Invader_Count, without gaps; read
// and changed under Lock only.
struct INVADER_TABLE {
  std::mutex Lock;
  std::array<std::unique_ptr<INVADER_RECORD>, Invader_Capacity> Slots;
  std::int32_t Invader_Count = 0;
};

// What the game's threads share: the field, the settings, the fighter, the invaders, and where
// the drawing goes (the agency's output).
struct Game {
  Game(const Field& field, Settings settings, const AGENCE_RECORD& agence);

  const Field field;
  const Settings settings;
  const AGENCE_RECORD& agence;
  INVADER_TABLE inviders;
  FIGHTER_RECORD fighter;
};

// The fighter thread "fighter". Normal: every entry. Suspended: Resume (back to normal),
// Suspend (stays), Halt, Tick (ignored).
class Fighter_Thread : public platform::Task {
 public:
  // 1 and 2: one line up (never above line 4) or down (never below line L - 3).
  platform::Entry<void()> Up{*this};
  platform::Entry<void()> Down{*this};
  // 3: the Dial becomes the argument.
  platform::Entry<void(std::int32_t)> Set_Dial{*this};
  // 4: a shot, when Energy > 0 and at most 249 weapons are listed: Energy - 1, a weapon armed
  // at column X + 4 on the fighter's line in slot Weapon_Count + 1.
  platform::Entry<void()> Fire{*this};
  // 5: ends the thread.
  platform::Entry<void()> Halt{*this};
  // 6 and 7.
  platform::Entry<void()> Suspend{*this};
  platform::Entry<void()> Resume{*this};
  // 8: draws every armed weapon of slots 1 .. Weapon_Count (as at the start of the tick), and
  // takes out, packing the list, each one found at X_Last - 1 or beyond.
  platform::Entry<void()> Tick{*this};

  explicit Fighter_Thread(Game& game);
  ~Fighter_Thread() override;

 private:
  void Body();
  void Do_Fire();
  void Do_Tick();
  Game& game_;
};

// `gen_process`: stopped (at first) or running; while running, each Spawn_Period without a
// call makes an invader (Spawn).
class Gen_Process : public platform::Task {
 public:
  platform::Entry<void()> Halt{*this};   // 1: ends the thread, in either state
  platform::Entry<void()> Start{*this};  // 2: ignored while running
  platform::Entry<void()> Stop{*this};   // 3: ignored while stopped

  // Seeds both generators from the game's Seed_Clock and starts the thread.
  explicit Gen_Process(Game& game);
  ~Gen_Process() override;

  // What a timeout does while running: with fewer than 10 invaders, a new one in the next
  // slot, its Worth drawn from Worths, at column X_Last, on a line drawn from 3 .. L - 4.
  // Any thread may call it (it works under the invader table's lock).
  void Spawn();

 private:
  void Body();
  Game& game_;
  std::mt19937_64 worth_generator_;  // both guarded by the invader table's lock
  std::mt19937_64 line_generator_;
};

// `ground_process`: waiting (at first) or running.
class Ground_Process : public platform::Task {
 public:
  // 1: the fighter's Dial becomes the argument (running).
  platform::Entry<void(std::int32_t)> Set_Dial{*this};
  // 2, 3, 4: the fighter thread's up, down and fire (running; ignored while waiting).
  platform::Entry<void()> Up{*this};
  platform::Entry<void()> Down{*this};
  platform::Entry<void()> Fire{*this};
  // 5: ends the thread.
  platform::Entry<void()> Halt{*this};
  // 6: while waiting, starts `gen_process`, then running. 7: while running, stops it, then
  // waiting. Each is ignored in the other state.
  platform::Entry<void()> Start{*this};
  platform::Entry<void()> Stop{*this};
  // 8: one frame (running; ignored while waiting): home and erase; the hits; every invader one
  // column left; the fighter, then each invader.
  platform::Entry<void()> Frame{*this};

  Ground_Process(Game& game, Gen_Process& gen);
  ~Ground_Process() override;

 private:
  void Body();
  void Do_Frame();
  void Hits();
  Game& game_;
  Gen_Process& gen_;
};

// The agent. Keys while awake: "+" and "-" change the Dial (never below 0; each change goes to
// `ground_process`), a blank fires, arrow up and down move the fighter; the rest is ignored.
// On a field that is not Playable a wake only clears the screen and every key is ignored.
// Halt (awake or suspended) ends every thread of the game and writes "Halting Ground",
// "Halting Fighter", "Halting inviders", "Kestrune process halted".
class KESTRUNE_RECORD final : public ALL_MODE {
 public:
  // The smallest terminal for its screens. The field takes the terminal it is given: the game
  // is laid out from 7 lines (Field::Playable); its score line needs 44 columns.
  Q::Agence::Screen_Size Minimum_Size() const override { return {7, 44}; }
  // Reads the geometry of `agence`, makes the fighter thread, `gen_process` and
  // `ground_process`, and starts the agent.
  explicit KESTRUNE_RECORD(AGENCE_RECORD& agence, Settings settings = {});
  ~KESTRUNE_RECORD() override;

  // For tests, which drive the game's threads through their entries.
  Game& State() { return game_; }
  Fighter_Thread& Fighter() { return *game_.fighter.proc; }
  Gen_Process& Generator() { return *gen_process_; }
  Ground_Process& Ground() { return *ground_process_; }
  // Invader and weapon threads that have not ended (snapshot).
  int Running_Movers();

 protected:
  void On_Wake(int offset, bool was_suspended) override;
  void On_Suspend(bool was_suspended) override;
  void On_Character(wchar_t character) override;
  void On_Key(Action_Enum action) override;
  void On_Halt() override;
  bool Own_Entry_Open(int number, bool suspended) const override;
  std::optional<platform::Duration> Running_Delay() const override;
  void On_Delay() override;

 private:
  Game game_;
  std::unique_ptr<Gen_Process> gen_process_;
  std::unique_ptr<Ground_Process> ground_process_;
  std::int32_t dial_ = 0;  // the agent thread's own
};

}  // namespace Q::Agence::Kestrune
