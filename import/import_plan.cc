/*
 * Turns the accounts into a plan in three passes. The first sets aside phones that no record could
 * match and groups the rest by exact phone; the second picks at most one account from a group and
 * notes why the others get none; the third walks the accounts again to list the skips in input
 * order. The plan holds pointers into the caller's vector, so that vector must outlive the plan
 * and must not be resized meanwhile.
 */
#include "import/import_plan.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "door/facts.h"
#include "door/placeholder_phone.h"
#include "textio/failure_context.h"

namespace account_import {

namespace {

std::string shown(std::string_view phone) { return "\"" + textio::log_safe(phone) + "\""; }

// Why no record is written for this phone at all, whoever has it; nullopt for a phone that
// can have one.
std::optional<std::string> phone_unusable(std::string_view phone) {
  if (phone.empty()) return "no phone";
  if (const std::optional<std::string_view> reason = door::placeholder_reason(phone)) {
    return "the phone " + shown(phone) + " " + std::string(*reason) +
           ": a placeholder, not a caller's own";
  }
  // Tested after the placeholder rule, so a placeholder of the wrong length is still reported as a
  // placeholder.
  if (static_cast<long>(phone.size()) != door::kKeyLength) {
    return "the phone " + shown(phone) + " is not " + std::to_string(door::kKeyLength) +
           " characters: the door compares a line's first " + std::to_string(door::kKeyLength) +
           " with the whole phone, so no record catches it";
  }
  // Inside the record it would end the line, or the register's data.
  if (std::any_of(phone.begin(), phone.end(), ends_a_record)) {
    return "the phone " + shown(phone) + " holds a line end or a byte 26";
  }
  return std::nullopt;
}

bool left_out(const Account& account, const PlanOptions& options) {
  return options.skip_deleted && (account.deleted || account.inactive);
}

}  // namespace

// The user number breaks ties, so accounts with distinct numbers sort the same way each time.
// Neither has_time nor utc is compared, so both accounts must come from the same kind of host.
bool first_on_before(const Account& a, const Account& b) {
  const FirstOn& x = a.first_on;
  const FirstOn& y = b.first_on;
  return std::tie(x.year, x.month, x.day, x.hours, x.minutes, x.seconds, a.number) <
         std::tie(y.year, y.month, y.day, y.hours, y.minutes, y.seconds, b.number);
}

ImportPlan plan_import(const std::vector<Account>& accounts, const RegisterKeys& on_file,
                       const PlanOptions& options) {
  ImportPlan plan;
  // The accounts of each usable phone, by the phone as the door compares it.
  std::map<std::string, std::vector<const Account*>> by_phone;
  std::map<const Account*, std::string> why_skipped;
  for (const Account& account : accounts) {
    if (const std::optional<std::string> why = phone_unusable(account.phone)) {
      why_skipped[&account] = *why;
      continue;
    }
    by_phone[account.phone].push_back(&account);
  }
  for (auto& [phone, group] : by_phone) {
    std::sort(group.begin(), group.end(),
              [](const Account* a, const Account* b) { return first_on_before(*a, *b); });
    // Noted before the choice below, so a group counts as twins even when its phone is on file or
    // some of its accounts are left out.
    if (group.size() > 1) plan.twins.push_back(group);
    const auto found = on_file.find(phone);
    const Account* recorded = nullptr;
    // A left-out account never becomes `recorded`, so the record passes to the next oldest. If
    // user 3 is deleted and the later user 8 shares the phone, --skip-deleted gives the record to
    // user 8; without it user 3 gets it.
    for (const Account* account : group) {
      if (found != on_file.end()) {
        why_skipped[account] = textio::log_safe(phone) + " is already on file (numbers.dat line " +
                               std::to_string(found->second) + ")";
      } else if (left_out(*account, options)) {
        why_skipped[account] =
            std::string(account->deleted ? "deleted" : "inactive") + ", left out (--skip-deleted)";
      } else if (recorded == nullptr) {
        recorded = account;
        plan.to_add.push_back(account);
      } else {
        why_skipped[account] = "shares " + textio::log_safe(phone) + " with user " +
                               std::to_string(recorded->number) +
                               ", the oldest account with it, whose record catches it";
      }
    }
  }
  // The map yields groups in the text order of their phones, so both lists still have to be put in
  // date order.
  std::sort(plan.to_add.begin(), plan.to_add.end(),
            [](const Account* a, const Account* b) { return first_on_before(*a, *b); });
  std::sort(plan.twins.begin(), plan.twins.end(),
            [](const auto& a, const auto& b) { return first_on_before(*a.front(), *b.front()); });
  for (const Account& account : accounts) {
    const auto skipped = why_skipped.find(&account);
    if (skipped != why_skipped.end()) plan.skipped.push_back({&account, skipped->second});
  }
  return plan;
}

}  // namespace account_import
