#pragma once
// The door's answers to --help and --version, which a sysop may try before wiring it in.

#include <string_view>

namespace door {

inline constexpr std::string_view kUsageLine =
    "usage: twincatch [--phone-form=nnn-nnn-nnnn] CONFIG  (CONFIG: this node's configuration file; "
    "the door runs in the folder that holds numbers.dat)";
inline constexpr std::string_view kVersionLine = "twincatch " TWINCATCH_VERSION;

}  // namespace door
