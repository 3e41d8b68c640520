#pragma once
// A host's own user base, read for what the door would see of each account: the values the
// host writes on DOOR.SYS lines 10, 11 and 12 for it, its number and its first-on date.

#include <string>
#include <string_view>
#include <vector>

namespace account_import {

enum class HostKind { synchronet, wwiv };

// "synchronet" or "wwiv"; false for any other name.
bool host_kind_named(std::string_view name, HostKind& kind);

// When an account was first on, as the host keeps it.
struct FirstOn {
  int year = 0;
  int month = 0;
  int day = 0;
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  bool has_time = false;  // false: the host keeps the date alone (WWIV)
  bool utc = false;       // true: in UTC (Synchronet), false: the board's local time
};

struct Account {
  long number = 0;
  std::string name;   // DOOR.SYS line 10: Synchronet's alias, WWIV's real name
  std::string city;   // line 11: Synchronet's location, WWIV's "city, state"
  std::string phone;  // line 12: the phone as the host stored it
  FirstOn first_on;
  bool deleted = false;
  bool inactive = false;
};

// A user base that cannot be read as its kind: the message names the record ("record 3 ...").
struct UserBaseError {
  std::string message;
};

// Every account of the user base, in user-number order; empty slots are left out. Throws
// UserBaseError for bytes that are not a whole user base of the kind, or hold no account.
std::vector<Account> read_user_base(HostKind kind, std::string_view bytes);

}  // namespace account_import
