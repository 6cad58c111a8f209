// The "hold changed" notice: work that holds records (a script run, a data sheet's read, each
// nested read too) says so where it starts holding and where it stops, after its state says so
// (isScriptRunning, dataSheetReadInProgress). The user interface hears it there, inside the work's
// own call: what it does then only greys or posts, it asks nothing about records and frees nothing.
#pragma once

namespace scrivan {

using HoldNoticeHook = void (*)();
// Installs the one listener (null: none); returns the one before.
HoldNoticeHook setHoldNoticeHook(HoldNoticeHook hook);
void announceHoldChanged();

}  // namespace scrivan
