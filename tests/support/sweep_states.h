#pragma once
// The node of a fault sweep (tests/fault_sweep_test.cc on the real system, the in-memory sweep in
// tests/fault_sweep_memory_test.cc): a new user, a catch or a lockout, with short records or with
// records longer than a disk block, and what each file it writes may hold after a run that
// stopped anywhere: as before, or with the run's whole outcome.

#include <string>
#include <vector>

#include "tests/support/door_case.h"
#include "tests/support/door_texts.h"

namespace twincatch_test {

enum class SweepKind { new_user, caught, lockout };

inline Caller sweep_caller(bool long_records) {
  Caller caller;
  if (long_records) {  // the lengths that tore a record across two hand-overs of 512 bytes
    caller.name = std::string(600, 'N');
    caller.city = std::string(300, 'C');
    caller.alias = std::string(600, 'A');
  }
  return caller;
}

struct SweepStates {
  Files before;
  Files after;  // only the files the run changes
};

// `stamps` those of the run's clock (masked where it runs).
inline SweepStates sweep_states(SweepKind kind, const Caller& caller, const Stamps& stamps) {
  SweepStates states;
  const std::string older_lockouts = kOlderLockouts;
  if (kind == SweepKind::new_user) {
    states.before = node_files(kOlderRecord, "N", caller);
    states.after["numbers.dat"] = kOlderRecord + new_user_record(caller, stamps);
    return states;
  }
  states.before = node_files(kOlderRecord + new_user_record(caller) + kOlderRecord,
                             kind == SweepKind::lockout ? "Y" : "N", caller);
  states.before["caught.log"] = kOlderCatch;
  // Longer than the new notice, so that a notice written over it in part would show.
  std::string older_notice;
  for (int line = 0; line < 40; ++line) older_notice += kOlderNotice;
  states.before["NOTICE.TXT"] = older_notice;
  states.before["LOCKOUT.TXT"] = older_lockouts;
  states.after["caught.log"] = kOlderCatch + catch_record(caller, stamps);
  states.after["NOTICE.TXT"] = notice(caller, stamps);
  if (kind == SweepKind::lockout) {
    states.after["LOCKOUT.TXT"] = older_lockouts + lockout_lines(caller);
  }
  return states;
}

// What the files of a catch hold after the next run, which catches the caller again, when the
// run before it got `done` of them written (sweep_written_in_order).
inline Files sweep_after_next_catch(SweepKind kind, const Caller& caller, const Stamps& stamps,
                                    int done) {
  Files expected;
  expected["caught.log"] =
      kOlderCatch + (done >= 1 ? catch_record(caller, stamps) : "") + catch_record(caller, stamps);
  expected["NOTICE.TXT"] = notice(caller, stamps);
  if (kind == SweepKind::lockout) {
    expected["LOCKOUT.TXT"] = std::string(kOlderLockouts) +
                              (done >= 3 ? lockout_lines(caller) : "") + lockout_lines(caller);
  }
  return expected;
}

// The files the run changes, in the order it writes them.
inline std::vector<std::string> sweep_written_in_order(SweepKind kind) {
  if (kind == SweepKind::new_user) return {"numbers.dat"};
  if (kind == SweepKind::caught) return {"caught.log", "NOTICE.TXT"};
  return {"caught.log", "NOTICE.TXT", "LOCKOUT.TXT"};
}

// What a killed run may leave beside the node's files: the notice's replacement, made before it
// was put in place, which no run reads.
inline bool is_left_replacement(const std::string& name) {
  return name.starts_with(".NOTICE.TXT.twincatch-");
}

}  // namespace twincatch_test
