#pragma once

namespace door {

// One door run, from clearing the screen to one of its three end points: a new user recorded,
// a catch handled with lockout off, or with lockout on. A failure leaves it through
// textio::fail.
void run();

}  // namespace door
