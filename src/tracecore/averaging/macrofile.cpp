/*
 * Loads and saves small XML documents and turns the outcome into the library's codes; both loaders
 * pass through one check, which hands out the root only on success.
 */
#include "tracecore/averaging/macrofile.h"

#include <cstring>
#include <string>

#include "platform/os/readonly.h"
#include "syscore/xmlfile.h"

namespace tracecore {
namespace {

int Check(pugi::xml_parse_result const& result, pugi::xml_document& doc, pugi::xml_node& root) {
  // These states must be tested first, since they also make the result false in the next test.
  if (result.status == pugi::status_file_not_found || result.status == pugi::status_io_error ||
      result.status == pugi::status_out_of_memory)
    return kFileNotRead;
  if (!result) return kFileNotXml;
  pugi::xml_node element = doc.document_element();
  if (!element || std::strcmp(element.name(), "DOC") != 0) return kFileNotMacro;
  // The root is only a handle into doc, so doc must outlive its use.
  root = element;
  return 0;
}

}  // namespace

int LoadDocFile(char const* path, pugi::xml_document& doc, pugi::xml_node& root) {
  if (!path || !*path) return kFileNotRead;
  return Check(doc.load_file(path), doc, root);
}

int LoadDocBuffer(void const* data, size_t size, pugi::xml_document& doc, pugi::xml_node& root) {
  return Check(doc.load_buffer(data, size), doc, root);
}

int SaveDocFile(pugi::xml_document const& doc, char const* path) {
  if (!path || !*path) return kFileNotRead;
  // Tested before saving, because replacing a file through a temporary one need not fail on a
  // read-only target.
  if (platform::IsMarkedReadOnly(path)) return kFileReadOnly;
  return syscore::SaveXmlDocument(doc, path, "\t", pugi::format_indent, pugi::encoding_utf8) ? 0
                                                                                             : kFileNotRead;
}

}  // namespace tracecore
