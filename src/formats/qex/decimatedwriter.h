#pragma once
// Writers that append the in-memory samples of a recording to a native sample
// file at a lower rate: every block of f consecutive samples of a sensor
// becomes one stored value, chosen or computed by the decimation mode. One
// instance per stored machine type of the data modes.
//
// The output is sample-major: one value for each sensor of the list (in list
// order) for block 0, then for block 1, and so on; values are little-endian at
// the stream's position. The cursor's window length n sets how many samples
// are written; sample j of a sensor is element j of its signal buffer.
//
// A block never reads past the window or the sensor's buffer: the last block
// of a window that is not a multiple of f, and any block that reaches past the
// samples a buffer holds, take only the samples there are (a block with none
// stores 0). The mean is accumulated in 64 bits, so integer sums do not wrap;
// the integer types keep the stored type's truncation toward zero at every step.

#include <cstdint>
#include <cstdio>
#include <list>
#include <valarray>
#include <vector>

#include "formats/qex/qexmodes.h"
#include "tracecore/recording/decimation.h"
#include "tracecore/recording/tracecursor.h"
#include "tracecore/sensors.h"

// T is one of int16_t, int32_t, uint16_t, uint32_t, float, double. A factor of
// 0 writes nothing. False when the stream refused a write.
template <typename T>
bool WriteDecimatedSamples(std::FILE* file, TraceCursorType const& cursor,
                           std::list<SensorType const*> const& sensors, Signal::Decimation::Mode mode,
                           unsigned int factor);

// The same for n samples of plain arrays (signal i for sensor i).
template <typename T>
bool WriteDecimatedSamples(std::FILE* file, std::vector<std::valarray<float> const*> const& signals, size_t n,
                           Signal::Decimation::Mode mode, unsigned int factor);

namespace qexformat {

// The instance of the data mode's type; a data mode outside the list writes
// nothing and gives true.
bool WriteDecimatedSamples(Qex::Format::Data::Mode data, std::FILE* file, TraceCursorType const& cursor,
                           std::list<SensorType const*> const& sensors, Signal::Decimation::Mode mode,
                           unsigned int factor);
bool WriteDecimatedSamples(Qex::Format::Data::Mode data, std::FILE* file,
                           std::vector<std::valarray<float> const*> const& signals, size_t n,
                           Signal::Decimation::Mode mode, unsigned int factor);

}  // namespace qexformat
