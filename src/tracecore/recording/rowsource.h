#pragma once
// A recording that can give the samples of some of its sensors straight from
// its file as rows of 32-bit floats: one row a sample, one value a sensor in
// the order asked for (the layout of a native sample file of floats). A
// converter to that layout then decodes each block once into the bytes it
// writes, instead of loading pages into the sensors' buffers and
// interleaving them again.

#include <cstddef>
#include <list>

class SensorType;

class RowSource {
 public:
  virtual ~RowSource() = default;
  // True when ReadRows can give these sensors, in this order: each row's
  // values then hold the bits a load at the memory rate with no processor
  // places in the sensors' buffers.
  virtual bool CanReadRows(std::list<SensorType const*> const& sensors) const = 0;
  // Rows [first, first + count) at the memory rate into `out` (count x
  // sensors.size() floats), for sensors CanReadRows accepted. 0, or the code
  // a load of the same window fails with. Several threads may read at once,
  // each into its own `out`, but no load meanwhile; the recording's loaded
  // window and read position are left alone.
  virtual int ReadRows(std::list<SensorType const*> const& sensors, unsigned long long first, size_t count,
                       float* out) = 0;
};
