#pragma once
// How long an open waits for another node's door to let a file go, and how often it looks.

namespace textio {

inline constexpr int kCollisionWaitMilliseconds = 1000;
inline constexpr int kCollisionRetryMilliseconds = 10;
// On a folder shared over the network another machine's door holds a file for longer, and
// longer still on a busy machine: a second lost callers there (see the README's figures).
inline constexpr int kShareWaitMilliseconds = 5000;

}  // namespace textio
