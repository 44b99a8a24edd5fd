// links: QexFormat TraceCore SysCore
// The native sample-file reader: any sample file (binary header or none, any
// length) beside a well-formed header opens, loads and closes without a
// crash. The first byte picks the data mode, the sort mode and whether the
// header gives the length, so that every decoder and both orders are reached.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qexfuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static char const* const kModes[] = {"Int16", "Int32", "Uint16", "Uint32", "Real4", "Real8"};
  const std::string dir = qexfuzz::Folder();
  const unsigned char pick = size ? data[0] : 0;
  std::string header = "<DOC><FileInfo Version=\"100\"/><Format DataMode=\"";
  header += kModes[pick % 6];
  header += (pick & 0x40) ? "\" SortMode=\"ByChannel" : "\" SortMode=\"BySample";
  header += "\"/><Recording BaseSR=\"100\"";
  if (pick & 0x80) header += " Samples=\"50\"";
  header += "/><Sensor Name=\"A\" AcqSR=\"100\" Attribute=\"Physical\"/>";
  header += "<Sensor Name=\"B\" AcqSR=\"100\" Attribute=\"Physical\"/></DOC>";
  qexfuzz::Write(dir + "s.qex", header.data(), header.size());
  qexfuzz::Write(dir + "s.bin", size ? data + 1 : data, size ? size - 1 : 0);
  qexfuzz::Drive(dir + "s.qex");
  return 0;
}
