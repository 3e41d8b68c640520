#pragma once

namespace door {

// One door run, from clearing the screen to one of its three end points; never returns
// normally (it ends through textio::end_run or textio::fail).
[[noreturn]] void run();

}  // namespace door
