#pragma once
// What a format driver can do with an open file, asked through
// FileInfo::IsFileCapableOf. A code holds a group in its high byte and a flag
// in its low byte; the drivers define the codes they answer, the recording
// object asks the ones named here before it writes changes back.

namespace Vx {
namespace File {
enum Caps : unsigned int {
  InsertEvents = 0x101,     // the viewer lets the user add events by hand
  SaveEventsTable = 0x401,  // the events can be written back (either code)
  SaveEventsList = 0x402,
  SaveMontages = 0x404,    // the montages can be written back
  SaveProcessors = 0x420,  // the processors can be written back
  EditEventList = 0x801,   // the tools open the event list for editing
};
}  // namespace File
}  // namespace Vx
