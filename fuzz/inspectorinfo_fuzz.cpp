// links: QexInspectorForms QexFormat TraceCore SysCore
// The recording inspector's "Update" on arbitrary bytes as the added XML file:
// whatever it adds to a native header, kept or replacing what is there, the
// header is written whole and the recording opens again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qexfuzz_common.h"
#include "tools/qexinspector/inspectorform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string header = qexfuzz::Recording("update");
  const std::string info = qexfuzz::Folder() + "update.xml";
  qexfuzz::Write(info, data, size);
  for (bool overwrite : {false, true}) {
    auto r = qexfuzz::Made(header);
    if (r->FileOpen(header.c_str(), FileInfo::kModeTolerant) != 0) std::abort();
    qexinspector::AddInfoFile(*r->GetHelper(), info, overwrite);
    if (r->SaveData() <= 0) std::abort();
    r->FileClose();
    auto again = qexfuzz::Made(header);
    if (again->FileOpen(header.c_str(), 0) != 0) std::abort();
    again->FileClose();
  }
  return 0;
}
