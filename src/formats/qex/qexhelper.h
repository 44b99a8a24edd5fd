#pragma once
// The native format's helper: the format modes of one native file together
// with its XML document (the header of a recording, or the whole file of an
// average or spectrum). It converts single samples between memory and the
// sample file, and writes the XML records every native file shares: the
// generic header part (FileInfo, Parent, Generator with Platform, Format), the
// description of the writing machine, calendar times and sensors.
//
// The recording object, the average file and the spectral results derive from
// or hold one; tools set its modes before they write a native file.

#include <cstdio>
#include <list>
#include <pugixml.hpp>
#include <string>

#include "formats/qex/qexmodes.h"
#include "tracecore/recording/xmlside.h"

class GenericPlatform;
class SensorType;
class XTime;

class QexHelper : public ZizoderezHelper {
 public:
  // The version a new helper writes; headers below it use the older element form.
  static constexpr unsigned int kVersion = 100;

  QexHelper(Qex::Format::Type::Mode const& type, Qex::Format::Link::Mode const& link,
            Qex::Format::File::Mode const& file, Qex::Format::Sort::Mode const& sort,
            Qex::Format::Data::Mode const& data);
  ~QexHelper() override;

  // Header name with its extension replaced by "qex", samples name by ".bin";
  // then WriteHeaderXML with those two paths. Its result.
  int WriteHeader(char const* headerName, char const* samplesName, std::list<SensorType const*>& sensors,
                  GenericPlatform* platform) override;
  // The generic part of every native header; the header path and the sensor
  // list are not used. 0.
  int WriteHeaderXML(char const* headerPath, char const* samplesName,
                     std::list<SensorType const*> const& sensors, GenericPlatform* platform) override;

  // One value of the data mode's type at the stream's position, little-endian.
  // Nothing is clamped: integer targets keep the low bits of the truncated
  // value. A data mode outside the list transfers nothing (a read leaves the
  // value as it was, as does a read at the end of the file). 0.
  virtual int WriteSample(std::FILE* file, double value);
  virtual int WriteSample(std::FILE* file, int value);
  virtual int ReadSample(std::FILE* file, double& value);
  virtual int ReadSample(std::FILE* file, int& value);

  // The sensor's generic XML form onto the node, whatever driver made it.
  virtual int SaveSensor(pugi::xml_node& node, SensorType const* sensor) const;
  // A new QexSensorType read from a "Sensor" element; the caller owns it.
  virtual SensorType* CreateSensor(pugi::xml_node const& node);
  // The seven calendar attributes "Year" ... "Millisecond"; nothing for a null time.
  virtual void WriteTime(pugi::xml_node& node, XTime const* time) const;
  // Appends a child of that name (also for a null time) and writes the time into it.
  virtual void WriteTime(char const* name, pugi::xml_node& node, XTime const* time) const;
  // "OS", "CPU" and "GUI" from the platform's property maps (only those with
  // properties), then the six "DataTypes" records. 0.
  virtual int WritePlatform(pugi::xml_node& node, GenericPlatform* platform);
  // One "Sensor" child a sensor, in list order; the sum of the SaveSensor results.
  virtual int SaveSensorsList(pugi::xml_node& node, std::list<SensorType const*> const& sensors) const;
  // A plain SensorType for every "Sensor" child, appended to the list (the
  // caller owns them). 0.
  virtual int CreateSensorsList(pugi::xml_node const& node, std::list<SensorType const*>& sensors);

  // Each stores the value without any check: true.
  bool SetFormatModeLink(Qex::Format::Link::Mode const& mode);
  bool SetFormatModeFile(Qex::Format::File::Mode const& mode);
  bool SetFormatModeSort(Qex::Format::Sort::Mode const& mode);
  bool SetFormatModeData(Qex::Format::Data::Mode const& mode);
  bool SetFormatModeType(Qex::Format::Type::Mode const& mode);
  Qex::Format::Link::Mode GetFormatModeLink() const { return m_nLinkMode; }
  Qex::Format::File::Mode GetFormatModeFile() const { return m_nFileMode; }
  Qex::Format::Sort::Mode GetFormatModeSort() const { return m_nSortMode; }
  Qex::Format::Data::Mode GetFormatModeData() const { return m_nDataMode; }
  Qex::Format::Type::Mode GetFormatModeType() const { return m_nTypeMode; }

  // The file's format version: 100 for a new helper; an opened file's header
  // (and then its sample file's header) replaces it.
  unsigned int GetFormatVersion() const { return m_nVersion; }
  void SetFormatVersion(unsigned int version) { m_nVersion = version; }
  bool IsOlderForm() const { return m_nVersion < kVersion; }
  // Empties the document (a header about to be read or rebuilt).
  void ResetDocument() { m_doc.reset(); }

 private:
  unsigned int m_nVersion = kVersion;
  Qex::Format::Link::Mode m_nLinkMode;
  Qex::Format::File::Mode m_nFileMode;
  Qex::Format::Sort::Mode m_nSortMode;
  Qex::Format::Data::Mode m_nDataMode;
  Qex::Format::Type::Mode m_nTypeMode;
};

namespace qexformat {

// True for the top elements that make a native recording header what it is
// ("FileInfo", "Generator", "Format", "Recording", "Sensor", "Montage",
// "Events", "SpatialFilter", "Owner"): information merged from other files
// must not add to or replace them, or the header no longer describes its samples.
bool IsHeaderElement(char const* name);

// Merges the elements under the "DOC" element of an XML file of additional
// information (the root, or a child of the root) into a recording's header,
// kept beside or replacing what is there; the header's own elements are left
// out, and so are elements and attributes whose names the header's ISO-8859-1
// text cannot hold. The number of elements merged: 0 for a file that cannot be
// read or holds no "DOC" element.
int MergeInfoFile(ZizoderezHelper& header, std::string const& path, bool replace);

// The program and author texts of the "Generator" element.
constexpr char const* kGeneratorProgram = "QexFormat.dll";
constexpr char const* kGeneratorAuthor = "Qex Suite developers";
constexpr char const* kGeneratorCredit = " Written by the QexFormat library of the Qex Suite ";

}  // namespace qexformat
