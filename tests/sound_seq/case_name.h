// Parameterised cases named by their `name` field.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace sound::testing {

struct CaseName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param_info) const {
    return param_info.param.name;
  }
};

}  // namespace sound::testing
