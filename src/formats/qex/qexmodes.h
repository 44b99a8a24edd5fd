#pragma once
// The five format modes of a native file and its version record.
//
// A native file is an XML header plus, for recordings, a binary sample file.
// The modes say what the file holds (Type), where the samples are (Link), how
// they are stored (File), in which order (Sort) and as which machine type
// (Data). Each is a 32-bit unsigned value; a helper accepts any value, and the
// header prints values outside the lists as "Unknown".

#include <string>
#include <utility>

namespace Qex {
namespace Format {

namespace Type {
enum Mode : unsigned int {
  Recording = 0,  // a recording
  Derived = 1,    // derived data (averages, spectra)
};
}  // namespace Type

namespace Link {
enum Mode : unsigned int {
  Internal = 0,  // no separate sample file
  External = 1,  // the samples are in the ".bin" file beside the header
};
}  // namespace Link

namespace File {
enum Mode : unsigned int {
  Ascii = 0,       // samples as text
  Binary = 1,      // binary sample file that begins with the "QEXFILE" header
  NoData = 2,      // no samples
  Headerless = 3,  // binary sample file without that header
};
}  // namespace File

namespace Sort {
enum Mode : unsigned int {
  ByChannel = 0,  // all samples of one channel, then the next channel
  BySample = 1,   // one value of every channel, then the next sample
};
}  // namespace Sort

namespace Data {
enum Mode : unsigned int {
  Int16 = 0,   // signed 16-bit integer
  Int32 = 1,   // signed 32-bit integer
  Uint16 = 2,  // unsigned 16-bit integer
  Uint32 = 3,  // unsigned 32-bit integer
  Real4 = 4,   // IEEE 754 single precision
  Real8 = 5,   // IEEE 754 double precision
};
}  // namespace Data

}  // namespace Format
}  // namespace Qex

namespace qexformat {

// Bytes of one stored value of the data mode; 0 for a value outside the list.
unsigned int SampleWidth(Qex::Format::Data::Mode mode);

// The header's words for the modes ("Unknown" for values outside the lists;
// the headerless file mode is "Unknown" too).
char const* FileModeText(unsigned int mode);
char const* LinkModeText(unsigned int mode);
char const* SortModeText(unsigned int mode);
char const* DataModeText(unsigned int mode);

// The data or sort mode a header word names; false for any other text.
bool DataModeFromText(char const* text, Qex::Format::Data::Mode& mode);
bool SortModeFromText(char const* text, Qex::Format::Sort::Mode& mode);

}  // namespace qexformat

// A small version record: major, minor and a text.
class QexVersion {
 public:
  QexVersion(unsigned int major, unsigned int minor, char const* text)
      : m_nMajor(major), m_nMinor(minor), m_sText(text ? text : "") {}
  QexVersion(QexVersion const&) = default;
  QexVersion& operator=(QexVersion const&) = default;
  // Moving takes the text and leaves the source's text empty.
  QexVersion(QexVersion&& other) noexcept
      : m_nMajor(other.m_nMajor), m_nMinor(other.m_nMinor), m_sText(std::move(other.m_sText)) {
    other.m_sText.clear();
  }
  QexVersion& operator=(QexVersion&& other) noexcept {
    m_nMajor = other.m_nMajor;
    m_nMinor = other.m_nMinor;
    m_sText = std::move(other.m_sText);
    other.m_sText.clear();
    return *this;
  }
  ~QexVersion() = default;

  unsigned int GetMajor() const { return m_nMajor; }
  unsigned int GetMinor() const { return m_nMinor; }
  std::string const& GetText() const { return m_sText; }

 private:
  unsigned int m_nMajor;
  unsigned int m_nMinor;
  std::string m_sText;
};
