/*
 * Gathers the drive and folder that a name depends on, resolves the name against them and looks
 * the result up on the host.
 */
#include "textio/name_place.h"

#include "textio/dos_view.h"
#include "textio/failure.h"
#include "textio/failure_context.h"
#include "textio/host/host.h"

namespace textio {
namespace {

DriveState drives_for(host::Host& host, std::string_view name) {
  DriveState drives;
  drives.current_drive = host.current_drive();
  drives.folder_drive = drive_named(name, drives.current_drive);
  // The folder is that of the drive the name refers to: with A current, "B:X" asks for B's folder.
  drives.current_folder = host.current_folder(drives.folder_drive);
  return drives;
}

}  // namespace

NamePlace locate_name(Run& run, std::string_view name, std::string step) {
  const DriveState drives = drives_for(run.host(), name);
  NamePlace place;
  place.about = opening_context(run.host(), std::move(step), name, drives.folder_drive,
                                drives.current_folder);
  // The context must be filled before this call, since a failure in either step below reports it.
  place.name = resolve_name(name, drives, &place.about);
  static_cast<HostLocation&>(place) = locate_on_host(run.host(), place.name, &place.about);
  note_location(place.about, place);
  return place;
}

}  // namespace textio
