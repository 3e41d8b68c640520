#pragma once
// What an import does with a board's accounts, decided without the disk: one record for the
// oldest account of each phone the register lacks, every other account skipped with its
// reason, and the groups of accounts that already share a phone.

#include <map>
#include <string>
#include <vector>

#include "import/user_base.h"
#include "textio/control_codes.h"

namespace account_import {

// The register's keys (the first 12 characters of each line, as the door's scan compares
// them) with the number of the first line that holds each.
using RegisterKeys = std::map<std::string, long, std::less<>>;

struct Skipped {
  const Account* account;
  std::string why;
};

struct ImportPlan {
  std::vector<const Account*> to_add;  // oldest first
  std::vector<Skipped> skipped;        // in user-number order
  // Accounts with one phone, each group oldest first, the groups by their oldest account.
  std::vector<std::vector<const Account*>> twins;
};

struct PlanOptions {
  bool skip_deleted = false;  // leave out deleted and inactive accounts
};

// A byte that, inside a record, would end its line (CR, LF) or the register's data (byte 26).
inline bool ends_a_record(char byte) {
  return byte == textio::kCarriageReturn || byte == textio::kLineFeed || byte == textio::kEndOfData;
}

// Earlier first on first; on the same moment (a host that keeps dates alone), the lower number.
bool first_on_before(const Account& a, const Account& b);

ImportPlan plan_import(const std::vector<Account>& accounts, const RegisterKeys& on_file,
                       const PlanOptions& options);

}  // namespace account_import
