#pragma once
// An average stored in the native average file (".qav"): one XML document with
// the generic native header, one "Sensor" element per sensor carrying its
// per-sample mean, deviation and count ("Mean", "SD", "N"), and an "ERP"
// element with the rate, name, recording interval, averaging mode, macro and
// trial list. The samples stand in the document itself; there is no sample file.
//
// Every save rebuilds the document from the average, so saving twice gives the
// same file. Reading never changes the file.

#include <list>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "formats/qex/qexhelper.h"
#include "tracecore/averaging/average.h"

class EEGFileInfoType;
class EventsManager;
class GenericProgress;
class MontageType;

class QexAverageType : public AverageTypeBase, public QexHelper {
 public:
  // An empty average over the sensors (not owned) at the rate, with copies of
  // the macro and the interval.
  QexAverageType(ErpMacroType const& macro, std::list<SensorType const*> const& sensors, int rate,
                 char const* fileName, XTimeInterval* interval);
  // Segments and averages the recording; the recording's time interval
  // becomes the average's.
  QexAverageType(ErpMacroType const& macro, EEGFileInfoType* recording, AveragingMode::Mode mode,
                 int excludeMask, GenericProgress* progress);
  QexAverageType();
  // The empty average, then Load; its result is not available.
  explicit QexAverageType(char const* fileName);
  ~QexAverageType() override;

  // Reads the file: the result of ReadXML; -10 when the file cannot be read,
  // -1 when it is not well-formed XML. The sensors it makes belong to the average.
  int Load(char const* path) override;
  // WriteXML into a new document, then writes it to exactly that path: 0, the
  // writer's code, or -1 when the file could not be written (an existing
  // file stays whole).
  int SaveAs(char const* path, GenericPlatform* platform) override;
  // Load, then the recording's sensors take the places of the stored sensors
  // of the same name (any case), with their buffers; the recording's reference
  // sensor gets a flat zero average with the counts of the first buffer; then
  // Mount. -10 when no sensor buffer is left, else the result of Load.
  virtual int Load(char const* path, MontageType const& montage, std::list<SensorType const*> const& sensors,
                   EventsManager const& events);
  // The sensor record, then its buffer when the average has one.
  int SaveSensor(pugi::xml_node& node, SensorType const* sensor) const override;
  // A QexSensorType with its buffer read from the node.
  SensorType* CreateSensor(pugi::xml_node const& node) override;
  // "Mean", "SD", "N" with "Size" and the values, each followed by a tab. 0.
  virtual int WriteBuffer(pugi::xml_node& node, AvgBuffer const& buffer) const;
  // The buffer from "Mean", "SD", "N": "Size" of "Mean" elements, at most as
  // many as "Mean" holds values; a missing deviation or count reads as 0. 0.
  virtual int LoadBuffer(pugi::xml_node const& node, AvgBuffer& buffer);

  // The whole document from the average: the generic header's code when it
  // is not 0, else the macro writer's.
  int WriteXML(GenericPlatform* platform);
  // The average from a "DOC" element: the macro reader's result.
  int ReadXML(pugi::xml_node const& doc);

 private:
  // Stops owning the sensor (the caller destroys it or keeps it).
  std::unique_ptr<SensorType> ReleaseOwnSensor(SensorType const* sensor);

  EventsManager const* m_pEvents = nullptr;  // the recording's, set by the four-argument Load
  // The event types of trials read without a recording; they live as long as
  // the trials that point to them.
  std::unique_ptr<EventsManager> m_pOwnEvents;
  // The sensors made by reading a file.
  std::vector<std::unique_ptr<SensorType>> m_ownSensors;
};

namespace qexformat {

// Why the file holds no native average, in words (not a native document, a
// native recording rather than an average, no sensors); empty when it holds one.
std::string AverageFileFailure(std::string const& path);

}  // namespace qexformat
