#pragma once
// Which failure a refusal of the host (a DOS error number, textio/host/host.h) gives the channels,
// by DOS's rules. Pure.

#include "textio/host/host.h"

namespace textio {

// A refusal to open or create that stops the run outright instead of taking the open
// procedure's road: too long a name 64, a write-protected medium 70, a unit that is not there
// 68, a drive without its medium 71; otherwise 0.
int failure_for_open_refusal(host::Error error);

// The DOS code with which a refused open reads in the open procedure: 2 file not found, 3 path
// not found, 5 access denied (a sharing or lock violation included), or the error itself.
int dos_code_of(host::Error error);

// A create refused for lack of room in the directory or on the disk.
bool is_no_room_to_create(host::Error error);

// The failure of a refused read, write, cut or close; `device` for character-device channels.
int failure_for_transfer_refusal(host::Error error, bool device);

// The extended-error rule of an access denied: a sharing or lock violation is 70, anything
// else 75.
int failure_for_access_denied(host::Error extended_error);

}  // namespace textio
