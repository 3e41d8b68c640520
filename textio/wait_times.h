#pragma once
// How long an open waits for another node's door to let a file go, and how often it looks.

namespace textio {

inline constexpr int kCollisionWaitMilliseconds = 1000;
inline constexpr int kCollisionRetryMilliseconds = 10;
// On a folder shared over the network a machine's connection to the share can stall for
// seconds on a busy machine (one call of the door took 6 s, a whole run 16 s), holding up every
// door there and any file one of them holds: five seconds lost callers there
// (docs/reliability.md).
inline constexpr int kShareWaitMilliseconds = 30000;

}  // namespace textio
