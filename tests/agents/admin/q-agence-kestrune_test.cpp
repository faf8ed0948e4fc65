#include "agents/admin/q-agence-kestrune.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "agency/agency_fixture.hpp"
#include "lib/q/ansi_control.hpp"
#include "platform/tasking.hpp"

namespace {

using namespace std::chrono_literals;
using Q::Agence::Kestrune::Home_And_Erase;
using Q::Agence::Kestrune::KESTRUNE_RECORD;
using Q::Agence::Kestrune::Settings;
using Ansi_Control::Cursor_At;

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Nothing moves or draws on its own: the test drives every thread through its entries.
Settings Frozen(std::uint64_t seed = 42) {
  Settings s;
  s.Frame_Period = s.Weapon_Period = s.Invader_Period = s.Spawn_Period = 1h;
  s.Seed_Clock = [seed] { return seed; };
  return s;
}

struct Cell {
  std::int32_t X, Y;
  bool operator==(const Cell&) const = default;
};

// A game on an agency of its own, awake (suspended once, then woken, as the console does).
class Game_Test {
 public:
  explicit Game_Test(int lines = 67, int columns = 240, Settings settings = Frozen())
      : agency(lines, columns),
        game(std::make_unique<KESTRUNE_RECORD>(agency.app, std::move(settings))) {
    game->Suspend.Call();
    game->Wake.Call(0);
    agency.out.Take();
  }
  ~Game_Test() { game.reset(); }

  Q::Agence::Kestrune::Game& State() { return game->State(); }
  void Key(wchar_t c) { game->Receive_Character.Call(c); }
  std::int32_t Y() { return State().fighter.Y.load(); }
  std::int32_t Energy() { return State().fighter.Energy.load(); }

  // Slots 1 .. Weapon_Count; an empty slot is {0, 0}.
  std::vector<Cell> Weapons() {
    auto& f = State().fighter;
    std::lock_guard lock(f.Weapons_Lock);
    std::vector<Cell> cells;
    for (int j = 0; j < f.Weapon_Count; ++j) {
      const auto& w = f.Weapons[static_cast<std::size_t>(j)];
      cells.push_back(w ? Cell{w->X.load(), w->Y.load()} : Cell{0, 0});
    }
    return cells;
  }
  void Place_Weapon(int slot, Cell cell) {
    auto& f = State().fighter;
    std::lock_guard lock(f.Weapons_Lock);
    f.Weapons[static_cast<std::size_t>(slot - 1)]->X = cell.X;
    f.Weapons[static_cast<std::size_t>(slot - 1)]->Y = cell.Y;
  }
  // Slots 1 .. Invader_Count: worth and cell.
  std::vector<std::tuple<std::int32_t, Cell>> Invaders() {
    auto& t = State().inviders;
    std::lock_guard lock(t.Lock);
    std::vector<std::tuple<std::int32_t, Cell>> all;
    for (int i = 0; i < t.Invader_Count; ++i) {
      const auto& v = *t.Slots[static_cast<std::size_t>(i)];
      all.emplace_back(v.Worth, Cell{v.X.load(), v.Y.load()});
    }
    return all;
  }
  // Appends an invader of the given worth at a chosen cell, as the generator would.
  void Put_Invader(std::int32_t worth, Cell cell) {
    auto& t = State().inviders;
    std::lock_guard lock(t.Lock);
    auto invader = std::make_unique<Q::Agence::Kestrune::INVADER_RECORD>(
        worth, State().field, State().settings, t.Invader_Count + 1);
    invader->X = cell.X;
    invader->Y = cell.Y;
    t.Slots[static_cast<std::size_t>(t.Invader_Count)] = std::move(invader);
    ++t.Invader_Count;
  }
  void Frame() { game->Ground().Frame.Call(); }
  void Tick() { game->Fighter().Tick.Call(); }

  agency_test::Agency agency;
  std::unique_ptr<KESTRUNE_RECORD> game;
};

TEST(Kestrune_Fighter, StartsMidHeightAndStopsAtLinesFourAndLMinusThree) {
  struct Case {
    int lines;
    std::int32_t start, top, bottom;
  };
  for (const Case c : {Case{67, 33, 4, 64}, Case{10, 5, 4, 7}}) {
    SCOPED_TRACE(c.lines);
    Game_Test t(c.lines);
    EXPECT_EQ(t.State().fighter.X, 4);
    EXPECT_EQ(t.Y(), c.start);
    for (int i = 0; i < 100; ++i) t.game->Line_Up.Call();
    EXPECT_EQ(t.Y(), c.top);
    for (int i = 0; i < 100; ++i) t.game->Line_Down.Call();
    EXPECT_EQ(t.Y(), c.bottom);
    EXPECT_EQ(t.agency.out.Take(), "");  // moves draw nothing until the next frame
  }
}

TEST(Kestrune_Fighter, AShotStartsAtColumnEightOnTheFightersLine) {
  Game_Test t;
  t.Key(L' ');
  t.game->Line_Up.Call();
  t.Key(L' ');
  EXPECT_EQ(t.Weapons(), (std::vector<Cell>{{8, 33}, {8, 32}}));
  EXPECT_EQ(t.Energy(), 248);
  auto& f = t.State().fighter;
  EXPECT_TRUE(f.Weapons[1]->Armed.load());
  EXPECT_EQ(f.Weapons[1]->Bonus, 0);
  // The tick draws each weapon where it is, one write.
  t.Tick();
  EXPECT_EQ(t.agency.out.Take(), "\x1b[033;08H-\x1b[032;08H-");
}

TEST(Kestrune_Fighter, TwoHundredFiftyShotsAndTwoHundredFiftyWeaponsAreTheLimits) {
  Game_Test t;
  for (int i = 0; i < 252; ++i) t.Key(L' ');
  EXPECT_EQ(t.Weapons().size(), 250u);
  EXPECT_EQ(t.Energy(), 0);
  // A full list refuses a shot even with Energy left.
  t.State().fighter.Energy = 10;
  t.Key(L' ');
  EXPECT_EQ(t.Weapons().size(), 250u);
  EXPECT_EQ(t.Energy(), 10);
  // Without Energy the blank does nothing, even with no weapon in flight.
  t.State().fighter.Energy = 0;
  for (int j = 1; j <= 250; ++j) t.Place_Weapon(j, {t.State().field.X_Last() - 1, 5});
  for (int i = 0; i < 250 && !t.Weapons().empty(); ++i) t.Tick();
  EXPECT_TRUE(t.Weapons().empty());
  EXPECT_EQ(t.game->Running_Movers(), 0);
  t.Key(L' ');
  EXPECT_TRUE(t.Weapons().empty());
}

TEST(Kestrune_Fighter, AWeaponAtTheRightEdgeGoesAtTheNextTickAndTheListIsPacked) {
  Game_Test t;
  const std::int32_t x_last = t.State().field.X_Last();
  for (int i = 0; i < 3; ++i) t.Key(L' ');
  t.Place_Weapon(1, {20, 10});
  t.Place_Weapon(2, {x_last - 1, 11});
  t.Place_Weapon(3, {30, 12});
  t.Tick();
  // Drawn once more where it was, then gone; the weapon of slot 3 moved into slot 2 and is
  // drawn from the next tick on.
  EXPECT_EQ(t.agency.out.Take(), Cursor_At(10, 20) + "-" + Cursor_At(11, x_last - 1) + "-");
  EXPECT_EQ(t.Weapons(), (std::vector<Cell>{{20, 10}, {30, 12}}));
  EXPECT_EQ(t.game->Running_Movers(), 2);
  t.Place_Weapon(1, {x_last - 2, 10});
  t.Tick();
  EXPECT_EQ(t.Weapons().size(), 2u);
  EXPECT_EQ(t.agency.out.Take(), Cursor_At(10, x_last - 2) + "-" + Cursor_At(12, 30) + "-");
}

TEST(Kestrune_Keys, TheDialCountsPlusAndMinusNeverBelowZero) {
  Game_Test t;
  auto& dial = t.State().fighter.Dial;
  t.Key(L'+');
  t.Key(L'+');
  t.Key(L'-');
  EXPECT_EQ(dial.load(), 1);
  t.Key(L'-');
  EXPECT_EQ(dial.load(), 0);
  // At 0, "-" hands nothing to ground_process.
  dial = 5;
  t.Key(L'-');
  EXPECT_EQ(dial.load(), 5);
  t.Key(L'+');
  EXPECT_EQ(dial.load(), 1);
  // Other characters, control characters and the remaining entries do nothing.
  for (wchar_t c : {L'a', L'\t', L'\r', wchar_t{1}, L'\x7f', L'\x00e9'}) t.Key(c);
  for (int number : {4, 5, 8, 9, 10, 11, 12, 13}) t.game->Call_Entry(number);
  EXPECT_TRUE(t.Weapons().empty());
  EXPECT_EQ(t.Y(), 33);
  EXPECT_EQ(t.agency.out.Take(), "");
  EXPECT_EQ(t.game->Own(15).Timed_Call(50ms), false);  // never accepted
}

TEST(Kestrune_Keys, AnErrorInAKeyStaysInTheAgent) {
  Game_Test t;
  t.game->Ground().Halt.Call();
  t.Key(L' ');
  EXPECT_EQ(t.agency.out.Take(), "\a");
  t.game->Line_Up.Call();
  EXPECT_EQ(t.agency.out.Take(), "\a");
  t.game->Halt.Call();
  EXPECT_THAT(t.agency.out.Take(), testing::HasSubstr("Kestrune process halted\n"));
}

TEST(Kestrune_Frame, BytesOfAFrame) {
  Game_Test t;
  t.Put_Invader(45, {100, 20});
  t.Put_Invader(10, {7, 3});
  t.Frame();
  // Each invader is drawn after the frame's own step to the left.
  EXPECT_EQ(t.agency.out.Take(),
            "\x1b[;H\x1b[2J"
            "\x1b[033;04H|-\\-"
            "\x1b[019;099H __ \x1b[020;099H| 45|\x1b[021;099H --"
            "\x1b[02;06H __ \x1b[03;06H| 10|\x1b[04;06H --");
  // While waiting, a frame is ignored.
  t.game->Suspend.Call();
  t.Frame();
  EXPECT_EQ(t.agency.out.Take(), "");
}

TEST(Kestrune_Frame, AnInvaderAtColumnOneReappearsAtTheRightEdge) {
  Game_Test t;
  t.Put_Invader(20, {1, 10});
  t.Put_Invader(30, {2, 11});
  t.Frame();
  auto invaders = t.Invaders();
  EXPECT_EQ(std::get<1>(invaders[0]), (Cell{236, 10}));
  EXPECT_EQ(std::get<1>(invaders[1]), (Cell{1, 11}));
}

// Invaders A, B, C in slots 1 to 3 and two weapons on chosen cells; which invaders are left.
TEST(Kestrune_Frame, AHitRemovesBothAndTheNextWeaponsMeetTheInvaderMovedDown) {
  const Cell a{50, 10}, b{60, 20}, c{70, 30};
  struct Case {
    std::string name;
    Cell first, second;
    std::vector<std::int32_t> left;  // worths, in slot order
  };
  const Case cases[] = {
      // Weapon 1 hits A; B moves into slot 1 and meets weapon 2.
      {"in slot order", a, b, {3}},
      // Weapon 2 hits A; B, moved into slot 1, is not compared with weapon 1 again.
      {"reversed", b, a, {2, 3}},
      {"both on A", a, a, {2, 3}},
      {"nothing shared", {51, 10}, {60, 21}, {1, 2, 3}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Game_Test t;
    t.Put_Invader(1, a);
    t.Put_Invader(2, b);
    t.Put_Invader(3, c);
    t.Key(L' ');
    t.Key(L' ');
    t.Place_Weapon(1, k.first);
    t.Place_Weapon(2, k.second);
    t.Frame();
    std::vector<std::int32_t> left;
    for (const auto& [worth, cell] : t.Invaders()) left.push_back(worth);
    EXPECT_EQ(left, k.left);
    const int hits = 3 - static_cast<int>(left.size());
    // The weapon list keeps its count: a hit only empties the slot.
    const auto weapons = t.Weapons();
    ASSERT_EQ(weapons.size(), 2u);
    EXPECT_EQ(static_cast<int>((weapons[0] == Cell{0, 0}) + (weapons[1] == Cell{0, 0})), hits);
    EXPECT_EQ(t.Energy(), 248);  // Bonus 0
    EXPECT_EQ(t.game->Running_Movers(), static_cast<int>(left.size()) + 2 - hits);
  }
}

TEST(Kestrune_Frame, APairThatCrossesBetweenFramesDoesNotHit) {
  Game_Test t;
  t.Put_Invader(40, {11, 15});
  t.Key(L' ');
  t.Place_Weapon(1, {10, 15});
  t.Frame();  // no shared cell; the invader steps to column 10
  Q::Agence::Timers::Step_Forward(t.State().fighter.Weapons[0]->X, t.State().field.X_Last());
  t.Frame();  // weapon at 11, invader at 10: they have crossed
  ASSERT_EQ(t.Invaders().size(), 1u);
  EXPECT_EQ(std::get<1>(t.Invaders()[0]), (Cell{9, 15}));
  EXPECT_EQ(t.Weapons(), (std::vector<Cell>{{11, 15}}));
}

TEST(Kestrune_Generator, TenInvadersAtMostWorthsFromTheTableLinesWithinThreeToLMinusFour) {
  std::set<std::int32_t> lines_seen;
  for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    Game_Test t(9, 240, Frozen(seed));
    for (int i = 0; i < 12; ++i) t.game->Generator().Spawn();
    const auto invaders = t.Invaders();
    ASSERT_EQ(invaders.size(), 10u);
    for (const auto& [worth, cell] : invaders) {
      EXPECT_THAT(Q::Agence::Kestrune::Worths, testing::Contains(worth));
      EXPECT_EQ(cell.X, 236);
      EXPECT_GE(cell.Y, 3);
      EXPECT_LE(cell.Y, 5);
      lines_seen.insert(cell.Y);
    }
    // One destroyed makes room for one more.
    t.Key(L' ');
    t.Place_Weapon(1, std::get<1>(invaders[4]));
    t.Frame();
    EXPECT_EQ(t.Invaders().size(), 9u);
    t.game->Generator().Spawn();
    t.game->Generator().Spawn();
    EXPECT_EQ(t.Invaders().size(), 10u);
  }
  EXPECT_EQ(lines_seen, (std::set<std::int32_t>{3, 4, 5}));
}

TEST(Kestrune_Generator, AFixedClockGivesTheSameInvaders) {
  auto make = [](std::uint64_t seed) {
    Game_Test t(67, 240, Frozen(seed));
    for (int i = 0; i < 10; ++i) t.game->Generator().Spawn();
    return t.Invaders();
  };
  EXPECT_EQ(make(7), make(7));
  EXPECT_NE(make(7), make(8));
}

// The game's own periods, shortened: the generator fills the table and stops at ten.
TEST(Kestrune_Generator, TimeoutsMakeInvadersOnlyWhileTheGameIsAwake) {
  Settings s = Frozen();
  s.Spawn_Period = 2ms;
  agency_test::Agency agency;
  KESTRUNE_RECORD game(agency.app, s);
  game.Suspend.Call();
  std::this_thread::sleep_for(30ms);  // an absence: stopped, it makes nothing
  EXPECT_EQ(game.State().inviders.Invader_Count, 0);
  game.Wake.Call(0);
  auto count = [&] {
    std::lock_guard lock(game.State().inviders.Lock);
    return game.State().inviders.Invader_Count;
  };
  EXPECT_TRUE(Eventually([&] { return count() == 10; }));
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(count(), 10);
  game.Halt.Call();
}

TEST(Kestrune_Agent, SuspendedItDrawsNothingAndWeaponsWrapThenWakeResumes) {
  Settings s = Frozen();
  s.Frame_Period = 5ms;
  s.Weapon_Period = 20ms;
  Game_Test t(20, 40, s);  // X_Last 36
  t.game->Line_Up.Call();
  const std::string fighter = Cursor_At(9, 4) + "|-\\-";
  EXPECT_TRUE(t.agency.out.Wait_For(
      [&](const std::string& out) { return out.find(fighter) != std::string::npos; }));
  t.Key(L' ');
  t.game->Suspend.Call();  // long before the weapon reaches column 35
  t.agency.out.Take();
  // The weapon goes on without the tick that would take it out: it wraps to the left edge.
  EXPECT_TRUE(Eventually([&] {
    auto w = t.Weapons();
    return !w.empty() && w[0].X < 8;
  }));
  EXPECT_EQ(t.agency.out.Take(), "");
  t.game->Wake.Call(0);
  EXPECT_TRUE(t.agency.out.Wait_For([&](const std::string& out) {
    return out.rfind(std::string(Home_And_Erase), 0) == 0 &&
           out.find(std::string(Home_And_Erase) + fighter) != std::string::npos;
  }));
}

TEST(Kestrune_Agent, HaltEndsEveryThreadAndWritesFourLinesAwakeOrSuspended) {
  for (bool suspended : {false, true}) {
    SCOPED_TRACE(suspended ? "suspended" : "awake");
    Settings s;
    s.Spawn_Period = 1ms;
    s.Frame_Period = 5ms;
    Game_Test t(67, 240, s);
    for (int i = 0; i < 20; ++i) t.Key(L' ');
    EXPECT_TRUE(Eventually([&] { return t.Invaders().size() >= 3; }));
    if (suspended) t.game->Suspend.Call();
    t.game->Halt.Call();
    std::string out = t.agency.out.Take();
    const std::string lines =
        "Halting Ground\nHalting Fighter\nHalting inviders\nKestrune process halted\n";
    ASSERT_GE(out.size(), lines.size());
    EXPECT_EQ(out.substr(out.size() - lines.size()), lines);
    EXPECT_TRUE(Eventually([&] { return t.game->Running_Movers() == 0; }));
    EXPECT_TRUE(Eventually([&] {
      return t.game->Generator().Terminated() && t.game->Ground().Terminated() &&
             t.game->Fighter().Terminated();
    }));
    EXPECT_THROW(t.game->Wake.Call(0), platform::Tasking_Error);
  }
}

TEST(Kestrune_Agent, ATerminalTooSmallClearsAndDrawsNothing) {
  for (auto [lines, columns] : {std::pair{6, 240}, std::pair{67, 8}}) {
    SCOPED_TRACE(std::to_string(lines) + "x" + std::to_string(columns));
    Settings s;
    s.Frame_Period = 1ms;
    s.Spawn_Period = 1ms;
    agency_test::Agency agency(lines, columns);
    KESTRUNE_RECORD game(agency.app, s);
    game.Suspend.Call();
    game.Wake.Call(0);
    game.Receive_Character.Call(L' ');
    game.Receive_Character.Call(L'+');
    game.Line_Up.Call();
    std::this_thread::sleep_for(30ms);  // an absence: several periods draw and make nothing
    EXPECT_EQ(agency.out.Take(), std::string(Home_And_Erase));
    EXPECT_EQ(game.State().inviders.Invader_Count, 0);
    EXPECT_EQ(game.State().fighter.Weapon_Count, 0);
    EXPECT_EQ(game.State().fighter.Dial.load(), 0);
    game.Halt.Call();
    EXPECT_EQ(agency.out.Take(),
              "Halting Ground\nHalting Fighter\nHalting inviders\nKestrune process halted\n");
  }
}

}  // namespace
