#include "formats/common/edfannotations.h"

#include "syscore/textconv.h"

namespace qexdrv::edf {

namespace {

// Reads the block of annotation signal `i` of record `d` into `block` (one
// byte longer, always ending in a zero). False when the file does not hold it.
bool ReadBlock(std::FILE* file, Header const& header, size_t i, long long d, int bytesPerSample,
               std::vector<unsigned char>& block) {
  SignalNumbers const& n = header.numbers[i];
  const size_t bytes = static_cast<size_t>(n.samples * bytesPerSample);
  block.assign(bytes + 1, 0);
  if (fseeko(file, header.headerBytes + d * header.recordBytes + n.byteOffset, SEEK_SET) != 0) return false;
  return std::fread(block.data(), 1, bytes, file) == bytes;
}

// Each byte the character of that value.
std::string Latin1ToUtf8(std::string const& bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

}  // namespace

bool ReadFirstRecordStart(std::FILE* file, Header const& header, int bytesPerSample, double& seconds) {
  if (!file || header.records < 1) return false;
  std::vector<unsigned char> block;
  for (size_t i = 0; i < header.numbers.size(); ++i) {
    if (!IsAnnotationLabel(header.infos[i].label)) continue;
    return ReadBlock(file, header, i, 0, bytesPerSample, block) &&
           ParseRecordStart(block.data(), block.size(), seconds);
  }
  return false;
}

FileAnnotations ReadAnnotations(std::FILE* file, Header const& header, int bytesPerSample) {
  FileAnnotations out;
  if (!file) return out;
  ReadFirstRecordStart(file, header, bytesPerSample, out.firstRecordStart);
  std::vector<unsigned char> block;
  std::vector<TALAnnotation> record;
  for (size_t i = 0; i < header.numbers.size(); ++i) {
    if (!IsAnnotationLabel(header.infos[i].label)) continue;
    for (long long d = 0; d < header.records; ++d) {
      if (!ReadBlock(file, header, i, d, bytesPerSample, block)) break;
      record.clear();
      ParseTALBlock(block.data(), block.size(), record);
      out.list.insert(out.list.end(), record.begin(), record.end());
    }
  }
  for (TALAnnotation& a : out.list) {
    a.onset -= out.firstRecordStart;
    if (syscore::IsValidUtf8(a.text)) continue;
    if (out.latin1Texts++ == 0) out.firstLatin1 = Latin1ToUtf8(a.text);
    a.text = Latin1ToUtf8(a.text);
  }
  return out;
}

std::string Latin1Text(std::string const& fileName, int count, std::string const& example) {
  return fileName + ": " + std::to_string(count) +
         (count == 1 ? " annotation text is" : " annotation texts are") +
         " not UTF-8, as EDF+ stores texts, and " + (count == 1 ? "was" : "were") + " read as Latin-1 (\"" +
         example + "\").";
}

}  // namespace qexdrv::edf
