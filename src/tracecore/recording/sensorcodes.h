#pragma once
// Sensor classes and the type codes that the data model tests.
//
// Type codes are grouped by their upper bits: 0x10000 reference, 0x20000 brain
// signals (the mappable ones), 0x40000 polygraphic, 0x80000 spatial-filter
// components, 0x100000 motion, 0x200000 force, 0x400000 auxiliary inputs,
// 0x800000 system signals, 0x1000000 numbers, 0x2000000 unknown. Codes 0x10000
// to 0x1FFFF are reference types and have no name in the table.

namespace Sensor {
// List queries also take All for both classes.
enum Class : int { Physical = 1, Virtual = 2, All = 3 };
}  // namespace Sensor

namespace tracecore {
namespace TypeCode {
constexpr int Reference = 0x10001;  // the reference placeholder "RF"
constexpr int EEG = 0x20001;
constexpr int MEG = 0x20002;
constexpr int NIRS = 0x20003;
constexpr int Mappable = 0x20000;  // the bit of the brain-signal types
constexpr int System = 0x800000;
constexpr int Unknown = 0x2000000;
constexpr int Mixed = 0x4000FFFF;  // a channel whose two sensors differ in type
// Codes 0x10000 to 0x1FFFF.
inline bool IsReferenceType(int code) { return (static_cast<unsigned int>(code) >> 16) == 1; }
}  // namespace TypeCode
}  // namespace tracecore
