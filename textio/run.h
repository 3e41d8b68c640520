#pragma once
// One run of textio's operations and what it runs on. The entry point makes the run and makes
// it current for its extent (RunScope); every operation acts in the current run, on its host.
// Without a run made current, the operations act in one on the system's own host.

#include "textio/host/host.h"

namespace textio {

class Run {
 public:
  explicit Run(host::Host& host) : host_(host) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  host::Host& host() const { return host_; }

 private:
  host::Host& host_;
};

// The run the operations act in.
Run& current_run();
inline host::Host& run_host() { return current_run().host(); }

// Makes `run` the current run until the scope ends, then the one before it.
class RunScope {
 public:
  explicit RunScope(Run& run);
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  Run* previous_;
};

}  // namespace textio
