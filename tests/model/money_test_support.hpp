// A money test's world: a scratch folder as the money folder, and the balance, both
// accountants and both stock tables empty at the start and the end of each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "model/nimb-stocks_manager.hpp"
#include "model/q-accountant.hpp"
#include "model/q-balance.hpp"
#include "model_test_support.hpp"

namespace money_test {

class Money_Test : public ::testing::Test {
 protected:
  Money_Test() {
    folder_path = (folder / "x").parent_path();
    Clear();
    Q::Balance::Set_Folder(folder_path);
  }
  ~Money_Test() override { Clear(); }

  static void Clear() {
    Q::Balance::Reset();
    Q::Accountant::Accountant().Clear();
    Q::Accountant::Main_Accountant().Clear();
    Nimb::Stocks_Manager::Reset();
  }

  std::string Read(const std::string& name) const { return platform::Read_File(folder / name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(folder / name); }
  void Write(const std::string& name, const std::string& bytes) const {
    platform::Save_File(folder / name, bytes);
  }
  // `xxd -p` of a file: lower-case hexadecimal, no separators.
  std::string Hex(const std::string& name) const {
    std::string out;
    char two[3];
    for (unsigned char c : Read(name)) {
      std::snprintf(two, sizeof two, "%02x", c);
      out += two;
    }
    return out;
  }

  model_test::Scratch_Folder folder;
  std::filesystem::path folder_path;
};

// A line with its totals as the line editor would make them.
inline Q::Accountant::VOICE_LINE_RECORD Line(std::int32_t number, const std::wstring& name,
                                             const char* unit, float quantity,
                                             const char* ht, const char* tva, const char* ttc,
                                             std::int32_t account = 607) {
  Q::Accountant::VOICE_LINE_RECORD line = Q::Accountant::Null_Line();
  line.Number = number;
  line.Name = Nimb::Stock::Name_Field(name);
  line.Account_Num = account;
  line.Unit_HT = Q::Accountant::Price::Value(unit);
  line.Quantity = quantity;
  line.Total_HT = Q::Accountant::Amount::Value(ht);
  line.Total_TVA = Q::Accountant::Amount::Value(tva);
  line.Total_TTC = Q::Accountant::Amount::Value(ttc);
  return line;
}

inline Q::Accountant::Amount A(const char* text) { return Q::Accountant::Amount::Value(text); }

}  // namespace money_test
