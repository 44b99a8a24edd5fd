#include "syscore/xmlfile.h"

#include "platform/os/atomicfile.h"

namespace syscore {
namespace {

// Collects pugixml's output in the temporary file of an AtomicFile.
class AtomicXmlWriter : public pugi::xml_writer {
 public:
  explicit AtomicXmlWriter(platform::AtomicFile& file) : m_file(file) {}
  void write(const void* data, size_t size) override {
    if (!m_file.Write(data, size)) m_ok = false;
  }
  bool Ok() const { return m_ok; }

 private:
  platform::AtomicFile& m_file;
  bool m_ok = true;
};

}  // namespace

bool SaveXmlDocument(const pugi::xml_document& doc, const std::string& path, const char* indent,
                     unsigned int flags, pugi::xml_encoding encoding) {
  if (path.empty()) return false;
  platform::AtomicFile file;
  if (!file.Open(path)) return false;
  AtomicXmlWriter writer(file);
  doc.save(writer, indent, flags, encoding);
  return writer.Ok() && file.Commit();
}

}  // namespace syscore
