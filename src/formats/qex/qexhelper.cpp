/*
 * Converts single samples between memory and the sample file and fills the XML document with the
 * generic header part, both according to the modes the helper stores. The free functions at the
 * top turn modes into byte widths and header texts and back; reading takes its byte count from
 * them, and WriteHeaderXML its Format attributes. WriteHeader only derives two paths and passes
 * them to WriteHeaderXML, which runs the base class first and then adds to the same document.
 * Modes are looked up at each call, so one changed after the header was written leaves the header
 * naming the earlier one.
 */
#include "formats/qex/qexhelper.h"

#include <cfloat>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "formats/qex/qexcodec.h"
#include "formats/qex/qexsensor.h"
#include "formats/qex/qexxml.h"
#include "platform/os/numconv.h"
#include "syscore/filepath.h"
#include "syscore/platformobject.h"
#include "syscore/textconv.h"
#include "tracecore/recording/xtime.h"
#include "tracecore/sensors.h"

using namespace Qex::Format;

// ---------------------------------------------------------------------------
// Mode texts

namespace qexformat {

// Zero stands for a mode outside the list, and Get relies on it to refuse such a read before it
// touches the stream. The largest width, 8, is also the size of Get's buffer, so a wider type has
// to change both.
unsigned int SampleWidth(Data::Mode mode) {
  switch (mode) {
    case Data::Int16:
    case Data::Uint16:
      return 2;
    case Data::Int32:
    case Data::Uint32:
    case Data::Real4:
      return 4;
    case Data::Real8:
      return 8;
  }
  return 0;
}

// Takes a plain number, so a value outside the enumeration still yields a text for the header
// instead of a null pointer.
char const* FileModeText(unsigned int mode) {
  switch (mode) {
    case File::Ascii:
      return "Ascii";
    case File::Binary:
      return "Binary";
    case File::NoData:
      return "NoData";
  }
  return "Unknown";
}

char const* LinkModeText(unsigned int mode) {
  switch (mode) {
    case Link::Internal:
      return "Internal";
    case Link::External:
      return "External";
  }
  return "Unknown";
}

// The "Unknown" given for other values is not a text SortModeFromText accepts, so such a mode does
// not survive a round trip through the header.
char const* SortModeText(unsigned int mode) {
  switch (mode) {
    case Sort::ByChannel:
      return "ByChannel";
    case Sort::BySample:
      return "BySample";
  }
  return "Unknown";
}

// The position in the table is the enumerator's number: DataModeText indexes with the mode and
// DataModeFromText casts the index back. The order must therefore follow Data::Mode, and the limit
// of 6 in both functions must follow the table's length.
static char const* const kDataTexts[] = {"Int16", "Int32", "Uint16", "Uint32", "Real4", "Real8"};

char const* DataModeText(unsigned int mode) { return mode < 6 ? kDataTexts[mode] : "Unknown"; }

// The match is exact, including case. On false the mode is left untouched, so a default the caller
// put there stays; a null text matches nothing.
bool DataModeFromText(char const* text, Data::Mode& mode) {
  for (unsigned int i = 0; i < 6; ++i) {
    if (text && std::strcmp(text, kDataTexts[i]) == 0) {
      mode = static_cast<Data::Mode>(i);
      return true;
    }
  }
  return false;
}

// Like DataModeFromText, writes the mode only on a match, so the caller's earlier value outlives
// an unrecognised text.
bool SortModeFromText(char const* text, Sort::Mode& mode) {
  if (!text) return false;
  if (std::strcmp(text, "ByChannel") == 0) {
    mode = Sort::ByChannel;
    return true;
  }
  if (std::strcmp(text, "BySample") == 0) {
    mode = Sort::BySample;
    return true;
  }
  return false;
}

// The comparison is case-sensitive, as XML names are: "sensor" does not count as the header's
// "Sensor". A null name gives false.
bool IsHeaderElement(char const* name) {
  static char const* const kOwn[] = {"FileInfo", "Generator", "Format",        "Recording", "Sensor",
                                     "Montage",  "Events",    "SpatialFilter", "Owner"};
  for (char const* own : kOwn)
    if (name && std::strcmp(name, own) == 0) return true;
  return false;
}

namespace {

// The header is written in ISO-8859-1, and pugixml writes a character outside
// it as '?' and drops bytes that are not UTF-8. In a text or an attribute value
// that only changes the value; in a name it leaves markup that no longer
// parses. A name cannot be escaped, so it must be valid UTF-8 of Latin-1
// characters to go into the header at all.
bool FitsHeaderName(char const* name) {
  if (!name || !*name) return false;
  // The characters U+0080 to U+00FF take exactly two bytes in UTF-8, led by C2 or C3. So "é" (C3
  // A9) passes, while "€" (E2 82 AC) fails at its first byte. A lead byte at the very end meets
  // the terminating zero, which is no continuation byte, so the scan stops there and does not run
  // past the string.
  for (auto const* p = reinterpret_cast<unsigned char const*>(name); *p;) {
    if (*p < 0x80) {
      ++p;
    } else if ((p[0] == 0xC2 || p[0] == 0xC3) && (p[1] & 0xC0) == 0x80) {
      p += 2;
    } else {
      return false;
    }
  }
  return true;
}

// Leaves out, below the merged copy, the attributes and elements whose names
// the header cannot hold; the rest of the information is kept.
void LeaveOutUnwritableNames(pugi::xml_node node) {
  for (pugi::xml_attribute a = node.first_attribute(); a;) {
    // The successor is fetched before a possible removal, because a removed attribute no longer
    // leads to the next one.
    pugi::xml_attribute next = a.next_attribute();
    if (!FitsHeaderName(a.name())) node.remove_attribute(a);
    a = next;
  }
  for (pugi::xml_node c = node.first_child(); c;) {
    pugi::xml_node next = c.next_sibling();
    // An element with an unfit name goes with its whole subtree; only one that stays is searched
    // further down. Texts and comments are left alone.
    if (c.type() == pugi::node_element && !FitsHeaderName(c.name()))
      node.remove_child(c);
    else if (c.type() == pugi::node_element)
      LeaveOutUnwritableNames(c);
    c = next;
  }
}

// The element written as the header writes it reads back: the last guard
// before it goes into a header that must open again.
bool ReadsBack(pugi::xml_node const& node) {
  // The probe is saved in the same Latin-1 encoding as the header. The save also writes an XML
  // declaration naming that encoding, from which the automatic detection of the load below picks
  // the right one.
  pugi::xml_document probe;
  probe.append_child("DOC").append_copy(node);
  std::ostringstream text;
  probe.save(text, "\t", pugi::format_indent, pugi::encoding_latin1);
  const std::string written = text.str();
  pugi::xml_document back;
  // Both conditions count: the text must parse without error, and an element must still stand
  // under "DOC".
  return back.load_buffer(written.data(), written.size(), pugi::parse_default, pugi::encoding_auto) &&
         back.child("DOC").first_child();
}

}  // namespace

// Works on a copy of the file in memory, so the removals below never reach the file on disk. Each
// element is first screened by name, then stripped, then test-written, and only then handed to the
// header.
int MergeInfoFile(ZizoderezHelper& header, std::string const& path, bool replace) {
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return 0;
  const pugi::xml_node root = doc.document_element();
  // With no "DOC" in either place this is a null node, whose list of children is empty, so the
  // loop does not run and the result is 0.
  const pugi::xml_node docNode = std::string(root.name()) == "DOC" ? root : root.child("DOC");
  int merged = 0;
  for (pugi::xml_node child : docNode.children()) {
    if (child.type() != pugi::node_element || IsHeaderElement(child.name()) || !FitsHeaderName(child.name()))
      continue;
    // Must come before ReadsBack: a single unwritable name deep inside would otherwise cost the
    // whole element instead of just that part.
    LeaveOutUnwritableNames(child);
    if (!ReadsBack(child)) continue;
    header.AddMoreInfoFromRoot(child, replace);
    ++merged;
  }
  return merged;
}

}  // namespace qexformat

// ---------------------------------------------------------------------------
// Construction and modes

QexHelper::QexHelper(Type::Mode const& type, Link::Mode const& link, File::Mode const& file,
                     Sort::Mode const& sort, Data::Mode const& data)
    : m_nLinkMode(link), m_nFileMode(file), m_nSortMode(sort), m_nDataMode(data), m_nTypeMode(type) {}

QexHelper::~QexHelper() = default;

bool QexHelper::SetFormatModeLink(Link::Mode const& mode) {
  m_nLinkMode = mode;
  return true;
}

bool QexHelper::SetFormatModeFile(File::Mode const& mode) {
  m_nFileMode = mode;
  return true;
}

bool QexHelper::SetFormatModeSort(Sort::Mode const& mode) {
  m_nSortMode = mode;
  return true;
}

// The data mode sets the width of each following sample. Changed in mid-file, reading and writing
// go on from the current position with the new width, so it has to be settled before the first
// sample.
bool QexHelper::SetFormatModeData(Data::Mode const& mode) {
  m_nDataMode = mode;
  return true;
}

bool QexHelper::SetFormatModeType(Type::Mode const& mode) {
  m_nTypeMode = mode;
  return true;
}

// ---------------------------------------------------------------------------
// Sample codec

namespace {

// T alone decides how many bytes are written, so each case in WriteSample must convert to exactly
// its mode's type; a double passed for Int16 would write eight bytes instead of two.
template <typename T>
void Put(std::FILE* file, T value) {
  unsigned char bytes[sizeof(T)];
  qexformat::StoreLE(bytes, value);
  std::fwrite(bytes, sizeof(T), 1, file);
}

// The stored value of the data mode at the stream's position, widened to a
// double (exact); false at the end of the file or for an unknown mode.
bool Get(std::FILE* file, Data::Mode mode, double& value) {
  const unsigned int width = qexformat::SampleWidth(mode);
  unsigned char bytes[8];
  // An incomplete value at the end counts as none: with three bytes left and a width of four,
  // fread reports no whole item and the value stays as it was.
  if (width == 0 || std::fread(bytes, width, 1, file) != 1) return false;
  value = qexformat::LoadAsDouble(bytes, mode);
  return true;
}

}  // namespace

// The result is 0 even for a null stream or an unlisted mode, so it does not tell whether anything
// was written.
int QexHelper::WriteSample(std::FILE* file, double value) {
  if (!file) return 0;
  using qexformat::Convert;
  switch (m_nDataMode) {
    case Data::Int16:
      Put(file, Convert<int16_t>(value));
      break;
    case Data::Int32:
      Put(file, Convert<int32_t>(value));
      break;
    case Data::Uint16:
      Put(file, Convert<uint16_t>(value));
      break;
    case Data::Uint32:
      Put(file, Convert<uint32_t>(value));
      break;
    case Data::Real4:
      Put(file, Convert<float>(value));
      break;
    case Data::Real8:
      Put(file, value);
      break;
  }
  return 0;
}

int QexHelper::WriteSample(std::FILE* file, int value) {
  if (!file) return 0;
  switch (m_nDataMode) {
    case Data::Int16:
      // The step through uint16_t reduces the value modulo 65536 before the bits are taken as
      // signed: 70000 is stored as 4464, and 40000 as -25536.
      Put(file, static_cast<int16_t>(static_cast<uint16_t>(value)));
      break;
    case Data::Int32:
      Put(file, static_cast<int32_t>(value));
      break;
    case Data::Uint16:
      Put(file, static_cast<uint16_t>(value));
      break;
    case Data::Uint32:
      // A negative value wraps: -1 is stored as 4294967295, which the int form of ReadSample turns
      // back into -1.
      Put(file, static_cast<uint32_t>(value));
      break;
    case Data::Real4:
      // A float holds 24 significant bits, so larger integers may be rounded: 16777217 is stored
      // as 16777216.
      Put(file, static_cast<float>(value));
      break;
    case Data::Real8:
      Put(file, static_cast<double>(value));
      break;
  }
  return 0;
}

// Success and failure return the same 0. A caller that has to notice the end of the file must
// preset the value or check the stream.
int QexHelper::ReadSample(std::FILE* file, double& value) {
  double v = 0.0;
  if (file && Get(file, m_nDataMode, v)) value = v;
  return 0;
}

// Goes through a double, which holds each of the stored types exactly. A Uint32 of 4294967295
// comes out as -1, and a Real4 of -2.75 as -2.
int QexHelper::ReadSample(std::FILE* file, int& value) {
  double v = 0.0;
  if (!file || !Get(file, m_nDataMode, v)) return 0;
  // Unsigned 32-bit values keep their bits; floating values truncate toward zero.
  if (m_nDataMode == Data::Uint32)
    value = static_cast<int>(static_cast<uint32_t>(v));
  else
    value = qexformat::TruncI32(v);
  return 0;
}

// ---------------------------------------------------------------------------
// Shared XML records

int QexHelper::SaveSensor(pugi::xml_node& node, SensorType const* sensor) const {
  if (!sensor) return 0;
  // The generic form, whatever driver made the sensor.
  return sensor->SensorType::WriteXML(node);
}

SensorType* QexHelper::CreateSensor(pugi::xml_node const& node) { return new QexSensorType(node); }

void QexHelper::WriteTime(pugi::xml_node& node, XTime const* time) const {
  if (!time) return;
  using qexformat::IntText;
  node.append_attribute("Year").set_value(IntText(static_cast<int>(time->GetYear())).c_str());
  node.append_attribute("Month").set_value(IntText(time->GetMonth()).c_str());
  node.append_attribute("Day").set_value(IntText(time->GetDay()).c_str());
  node.append_attribute("Hour").set_value(IntText(time->GetHour()).c_str());
  node.append_attribute("Minute").set_value(IntText(time->GetMinute()).c_str());
  node.append_attribute("Second").set_value(IntText(time->GetSecond()).c_str());
  node.append_attribute("Millisecond").set_value(IntText(time->GetMillisecond()).c_str());
}

void QexHelper::WriteTime(char const* name, pugi::xml_node& node, XTime const* time) const {
  pugi::xml_node child = node.append_child(name);
  WriteTime(child, time);
}

namespace {

// Each key becomes an element name as it stands, so it has to be a valid XML name. An absent or
// empty map leaves no element behind.
void WriteProperties(pugi::xml_node& node, char const* name, PropertyMap const* properties) {
  if (!properties || properties->empty()) return;
  pugi::xml_node element = GetChildOrAppend(node, name);
  for (auto const& [key, text] : *properties) GetChildOrAppend(element, key.c_str()).text().set(text.c_str());
}

std::string G(double v) { return platform::FormatDouble(v, 6); }

// One "DataTypes" record: the numeric limits of the machine type.
template <typename T>
void WriteDataTypeLimits(pugi::xml_node& types, char const* name, char const* typeName) {
  using L = std::numeric_limits<T>;
  auto yn = [](bool b) { return b ? "Y" : "N"; };
  // Floating limits need G because std::to_string uses fixed notation, which would turn the double
  // minimum of about 2.2e-308 into 0.000000.
  auto num = [](T v) {
    if constexpr (std::is_floating_point_v<T>)
      return G(v);
    else
      return std::to_string(v);
  };
  pugi::xml_node r = types.append_child(name);
  r.append_attribute("Type").set_value(typeName);
  r.append_attribute("Size").set_value(std::to_string(sizeof(T)).c_str());
  // For floating types this is the smallest positive normal value, not the most negative one; for
  // integers it is the lowest value, such as -32768 for Int16.
  r.append_attribute("min").set_value(num(L::min()).c_str());
  r.append_attribute("max").set_value(num(L::max()).c_str());
  // Counts binary digits without the sign: 15 for Int16, 16 for Uint16, 24 for Real4 and 53 for
  // Real8.
  r.append_attribute("digits").set_value(std::to_string(L::digits).c_str());
  r.append_attribute("digits10").set_value(std::to_string(L::digits10).c_str());
  r.append_attribute("is_signed").set_value(yn(L::is_signed));
  r.append_attribute("is_integer").set_value(yn(L::is_integer));
  r.append_attribute("is_exact").set_value(yn(L::is_exact));
  r.append_attribute("radix").set_value(std::to_string(L::radix).c_str());
  // Only floating types get these attributes, since numeric_limits gives just zeros for them on
  // integers.
  if constexpr (std::is_floating_point_v<T>) {
    r.append_attribute("epsilon").set_value(G(L::epsilon()).c_str());
    r.append_attribute("round_error").set_value(G(L::round_error()).c_str());
    r.append_attribute("round_style").set_value("round_to_nearest");
    r.append_attribute("min_exponent").set_value(std::to_string(L::min_exponent).c_str());
    r.append_attribute("min_exponent10").set_value(std::to_string(L::min_exponent10).c_str());
    r.append_attribute("max_exponent").set_value(std::to_string(L::max_exponent).c_str());
    r.append_attribute("max_exponent10").set_value(std::to_string(L::max_exponent10).c_str());
  }
  r.append_attribute("is_iec559").set_value(yn(L::is_iec559));
  r.append_attribute("is_bounded").set_value(yn(L::is_bounded));
  // Two's-complement integers wrap on the machine, whatever the language says.
  r.append_attribute("is_modulo").set_value(yn(L::is_integer));
}

}  // namespace

// The "DataTypes" records come from the compiled types, not from the platform object, so they are
// written for a null platform too.
int QexHelper::WritePlatform(pugi::xml_node& node, GenericPlatform* platform) {
  if (platform) {
    GenericOS* os = platform->GetOS();
    GenericHW* hw = platform->GetHW();
    GenericGUI* gui = platform->GetGUI();
    WriteProperties(node, "OS", os ? &os->m_properties : nullptr);
    WriteProperties(node, "CPU", hw ? &hw->m_properties : nullptr);
    WriteProperties(node, "GUI", gui ? &gui->m_properties : nullptr);
  }
  pugi::xml_node types = GetChildOrAppend(node, "DataTypes");
  WriteDataTypeLimits<double>(types, "Real8", "double");
  WriteDataTypeLimits<float>(types, "Real4", "float");
  WriteDataTypeLimits<uint32_t>(types, "Uint32", "unsigned int");
  WriteDataTypeLimits<int32_t>(types, "Int32", "int");
  WriteDataTypeLimits<int16_t>(types, "Int16", "short");
  WriteDataTypeLimits<uint16_t>(types, "Uint16", "unsigned short");
  return 0;
}

int QexHelper::SaveSensorsList(pugi::xml_node& node, std::list<SensorType const*> const& sensors) const {
  int sum = 0;
  // The child is appended before SaveSensor looks at the pointer, so a null entry leaves an empty
  // "Sensor" element and the positions still match the list. Elements already there stay; a caller
  // that rewrites the list removes them first.
  for (SensorType const* s : sensors) {
    pugi::xml_node child = node.append_child("Sensor");
    sum += SaveSensor(child, s);
  }
  return sum;
}

// Builds the sensors directly and not through CreateSensor, so an override of that method has no
// effect here. The list is not emptied first: reading into a filled one adds to it.
int QexHelper::CreateSensorsList(pugi::xml_node const& node, std::list<SensorType const*>& sensors) {
  for (pugi::xml_node s = node.child("Sensor"); s; s = s.next_sibling("Sensor"))
    sensors.push_back(new SensorType(s));
  return 0;
}

// ---------------------------------------------------------------------------
// The generic header part

int QexHelper::WriteHeader(char const* headerName, char const* samplesName,
                           std::list<SensorType const*>& sensors, GenericPlatform* platform) {
  FilePath header(headerName ? headerName : "");
  header.SetExt("qex");
  FilePath samples(samplesName ? samplesName : "");
  samples.SetExt(".bin");
  // The call is virtual, so a derived class's own WriteHeaderXML receives the adjusted paths.
  return WriteHeaderXML(header.GetFullPath(), samples.GetFullPath(), sensors, platform);
}

int QexHelper::WriteHeaderXML(char const* headerPath, char const* samplesName,
                              std::list<SensorType const*> const& sensors, GenericPlatform* platform) {
  using qexformat::SetAttr;
  using qexformat::SetChildText;
  // The base class runs first, and the elements below are fetched or added in the document it
  // leaves. Its result is returned unchanged, whatever is written afterwards.
  const int result = ZizoderezHelper::WriteHeaderXML(headerPath, samplesName, sensors, platform);

  pugi::xml_node doc = GetXMLDocRoot();
  pugi::xml_node info = GetChildOrAppend(doc, "FileInfo");
  pugi::xml_node parent = GetChildOrAppend(info, "Parent");
  pugi::xml_node generator = GetChildOrAppend(doc, "Generator");

  // The newer form keeps these values as attributes, the older one as child elements. The samples
  // name, version and type mode go only into the newer form, and "Parent" is filled only in the
  // older one.
  if (!IsOlderForm()) {
    SetAttr(info, "MultiRate", "N");
    SetAttr(info, "Signals", syscore::NameAsText(samplesName ? samplesName : ""));
    SetAttr(info, "Format", "QEX");
    SetAttr(info, "Version", static_cast<long long>(kVersion));
    // Written as the enumerator's number, unlike the modes under "Format", which go in as texts;
    // renumbering Type::Mode would change what written headers mean.
    SetAttr(info, "DataTypeMode", static_cast<long long>(m_nTypeMode));
    SetAttr(generator, "Program", qexformat::kGeneratorProgram);
    SetAttr(generator, "VersionMaj", "0");
    SetAttr(generator, "VersionMin", "9");
    SetAttr(generator, "Author", qexformat::kGeneratorAuthor);
  } else {
    SetChildText(parent, "Type", "Live");
    SetChildText(parent, "FileName", "");
    SetChildText(generator, "Program", qexformat::kGeneratorProgram);
    SetChildText(generator, "VersionMaj", "0");
    SetChildText(generator, "VersionMin", "9");
    SetChildText(generator, "Author", qexformat::kGeneratorAuthor);
  }
  generator.append_child(pugi::node_comment).set_value(qexformat::kGeneratorCredit);

  pugi::xml_node platformNode = GetChildOrAppend(generator, "Platform");
  // Without a platform the "Platform" element stays but receives nothing here, not even the
  // "DataTypes" records.
  if (platform) WritePlatform(platformNode, platform);

  // The four modes are attributes in both forms; only the elements above differ with the version.
  pugi::xml_node format = GetChildOrAppend(doc, "Format");
  SetAttr(format, "FileMode", qexformat::FileModeText(m_nFileMode));
  SetAttr(format, "LinkMode", qexformat::LinkModeText(m_nLinkMode));
  SetAttr(format, "SortMode", qexformat::SortModeText(m_nSortMode));
  SetAttr(format, "DataMode", qexformat::DataModeText(m_nDataMode));
  return result;
}
