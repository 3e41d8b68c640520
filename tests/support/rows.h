#pragma once
// Tables of rows as parameterised tests: each row its own test, named after the row, so that
// CTest runs it alone and in parallel with the others.
//
//   class Outcomes : public ::testing::TestWithParam<DoorCase> {};
//   TEST_P(Outcomes, EachRow) { run_door_case(GetParam()); }
//   INSTANTIATE_TEST_SUITE_P(Door, Outcomes, ::testing::ValuesIn(outcome_cases()), RowName());

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace twincatch_test {

// A row's name as a test's name: its words run together, each capitalised, every byte but
// letters and digits dropped ("drop file of 51 lines" is DropFileOf51Lines). Two rows that
// give one name make GoogleTest stop at once: tell them apart in words.
inline std::string test_name_of(std::string_view row) {
  std::string name;
  bool word_start = true;
  for (const char byte : row) {
    const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
    const bool digit = byte >= '0' && byte <= '9';
    if (!letter && !digit) {
      word_start = true;
      continue;
    }
    name += word_start && byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
    word_start = false;
  }
  return name;
}

// The name of a parameterised test's row, from the row's own `name`.
struct RowName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return test_name_of(info.param.name);
  }
};

}  // namespace twincatch_test
