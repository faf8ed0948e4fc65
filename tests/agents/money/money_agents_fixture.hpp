// An agency drawing into a captured screen, with the money folder of a Money_Test, for the
// money agents' tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "agency/agency_fixture.hpp"
#include "model/money_test_support.hpp"

namespace money_agents_test {

class Agent_Test : public money_test::Money_Test {
 protected:
  explicit Agent_Test(int lines = 67, int columns = 240) : agency(lines, columns) {
    agency.app.Initialized = true;
  }

  agency_test::Screen Screen() const {
    agency_test::Screen screen(agency.app.Term_Lines, agency.app.Term_Columns);
    screen.Replay(agency.out.Peek());
    return screen;
  }
  // The text at a terminal line and column, `length` characters.
  std::wstring At(int line, int column, std::size_t length) const {
    std::wstring row = Screen().Row(line);
    row.resize(std::max(row.size(), static_cast<std::size_t>(column) + length), L' ');
    return row.substr(static_cast<std::size_t>(column - 1), length);
  }

  agency_test::Agency agency;
  int keys_read = 0;
};

}  // namespace money_agents_test
