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

namespace {
bool Save(const pugi::xml_document& doc, const std::string& path, const char* indent, unsigned int flags,
          pugi::xml_encoding encoding, int& error) {
  error = 0;
  if (path.empty()) return false;
  platform::AtomicFile file;
  bool ok = file.Open(path);
  if (ok) {
    AtomicXmlWriter writer(file);
    doc.save(writer, indent, flags, encoding);
    ok = writer.Ok() && file.Commit();
  }
  if (!ok) error = file.Error();
  return ok;
}
}  // namespace

bool SaveXmlDocument(const pugi::xml_document& doc, const std::string& path, const char* indent,
                     unsigned int flags, pugi::xml_encoding encoding) {
  int error = 0;
  return Save(doc, path, indent, flags, encoding, error);
}

bool SaveXmlDocument(const pugi::xml_document& doc, const std::string& path, int& error) {
  return Save(doc, path, "\t", pugi::format_indent, pugi::encoding_utf8, error);
}

}  // namespace syscore
