#pragma once
// The recording object of the EDF and EDF+ drivers ("EuroDataImport" and
// "EuroAnnotImport", one code base; they differ in their descriptor and in the
// format a new object writes). Reads EDF, EDF+C and EDF+D (the records of a
// discontinuous file lie where their time-keeping annotations date them: a
// record after a gap starts a stretch after a pause), signals of several rates,
// and the annotation signals as events; writes EDF or EDF+C of one-second
// records.
//
// Reading keeps the file open from BeforeOpen until the object is destroyed
// or opens another file, and reads each window from it.
//
// Codes of BeforeOpen: -10 the file cannot be opened; -30 the file is shorter
// than its header; -40 a header number the data layout needs is garbage
// (signal count, header size, record duration below 0, or 0 in a file without
// an annotation signal, samples per record, digital range); -75 a rate below
// 1 Hz no whole rate up to 1000 Hz fills a record with whole samples at. LoadSensors: -20 no signal (FileOpen
// gives -200). DoLoadData: -10 no open file, -60 a read failed. Writing: WriteHeader -10 the file cannot be
// created, -20 no sensor or no trace information, -50 a write failed; AppendData -10 no file being written,
// -20 sensors other than those of the header, -50 a write failed; FileClose
// -50 when the file could not be finished (the target is left as it was).

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/common/edfheader.h"
#include "formats/common/edftimeline.h"
#include "formats/edf/edffamily.h"
#include "tracecore/fileinfo.h"
#include "tracecore/recording/pagesink.h"
#include "tracecore/recording/rowsource.h"
#include "tracecore/recording/samplesurvey.h"

namespace platform {
class AtomicFile;
}

class EDFFileInfoType : public EEGFileInfoType,
                        public SampleSurvey,
                        public PageSink,
                        public PageSurvey,
                        public RowSource {
 public:
  enum enType { etEDF = 0, etEDFPlusC = 1, etEDFPlusD = 2 };

  explicit EDFFileInfoType(enType initial = etEDF);
  ~EDFFileInfoType() override;

  bool IsFileCapableOf(Vx::File::Caps) const override { return false; }
  int AppendData(FileInfo const* source, std::list<SensorType const*>& sensors,
                 Signal::Decimation::Mode mode) override;
  // The same for a page apart from its recording.
  int AppendPage(SamplePage const& page, Signal::Decimation::Mode mode) override;
  int LoadSensors() override;
  int LoadLength() override;
  void CreateRecordingTime() override;
  void CreateObjectsBuilder() override;
  // The base's open; a failure the driver left without words gets the words of its code.
  int FileOpen(char const* name, int mode) override;
  // Its failure codes in words (empty for a code it does not know).
  std::string DescribeOpenFailure(int code) const;
  int BeforeOpen(char const* path) override;
  int DoLoadData() override;
  int DoClose() override;
  int WriteHeader(char const* sidePath, char const* mainPath, std::list<SensorType const*>& sensors,
                  GenericPlatform* platform) override;
  // The base, then the annotation signals as events. 0.
  int LoadEvents() override;
  virtual std::map<std::string, double> GetImpedanceVect(int) const { return {}; }

  // Every annotation signal of the open file as events. 0.
  int DoLoadEvents();

  enType GetFormatType() const { return m_nFormatType; }
  int SetFormatType(enType const& type) {
    m_nFormatType = type;
    return 0;
  }
  void SetLocalPatientID(std::string const& text) {
    if (&text != &m_sLocalPatientID) m_sLocalPatientID = text;
  }
  void SetLocalRecordingID(std::string const& text) {
    if (&text != &m_sLocalRecordingID) m_sLocalRecordingID = text;
  }

  // A new event of this driver over (start, stop) on the type; throws
  // qexdrv::DriverEventError for a reversed interval or a null type.
  XSingleEvent* AddEvent(XEventType const* type, EDFTime const& start, EDFTime const& stop,
                         Attributes* attributes);

  // The header as read (or written).
  qexdrv::edf::Header const& GetHeader() const { return m_Header; }
  // The signal headers of the file as read (labels without a "-RF" suffix once
  // the sensors are loaded), or of the last file written.
  std::vector<EDFSensInfo> const& GetSensInfo() const {
    return m_vSensInfo.empty() ? m_Header.infos : m_vSensInfo;
  }
  // Annotations the last write could not place (none when the annotation
  // signal was sized from the events).
  std::vector<std::string> const& GetDroppedAnnotations() const { return m_vDropped; }

  static void RemoveFinalSpaces(char* text, int length) { qexdrv::edf::RemoveFinalSpaces(text, length); }
  static void FinalZeroes2Space(char* text, int length) { qexdrv::edf::FinalZeroes2Space(text, length); }
  static double Interpolate(double a, double b, double t) { return LinearInterpolate(a, b, t); }
  static double LinearInterpolate(double a, double b, double t) { return (1 - t) * a + t * b; }
  static double CosineInterpolate(double a, double b, double t);

  int SurveyData(FileInfo const* source, std::list<SensorType const*> const& sensors) override;
  int SurveyPage(SamplePage const& page, std::list<SensorType const*> const& sensors) override;

  // Data signals of the open file at a record's full count of samples (a
  // slower signal is brought to the full rate by a load, and is refused).
  bool CanReadRows(std::list<SensorType const*> const& sensors) const override;
  // 0, -10 without an open file, -60 when a read failed.
  int ReadRows(std::list<SensorType const*> const& sensors, unsigned long long first, size_t count,
               float* out) override;

 private:
  struct Writer;
  struct Survey;

  void CloseInput();
  // The subject from the header's patient field; `plus` reads the EDF+
  // subfields (code, sex, birth date, name with '_' for blanks).
  static void ReadPatient(std::string const& field, bool plus, PatientRecord& patient);
  int FinishWrite();
  // The file's signal of each sensor when all are rows ReadRows can give.
  bool RowSignals(std::list<SensorType const*> const& sensors, std::vector<size_t>& signals) const;

  // The signal headers of the last file written (those read are m_Header's).
  std::vector<EDFSensInfo> m_vSensInfo;
  std::string m_sLocalPatientID;
  std::string m_sLocalRecordingID;
  std::FILE* m_pFile = nullptr;
  qexdrv::edf::Header m_Header;
  long long m_nDataOffset = 0;
  long long m_nRecordSize = 0;
  enType m_nFormatType = etEDF;
  int m_nVersion = 0;
  double m_dRecordDuration = 0;
  long long m_nDataRecords = 0;
  int m_nSignals = 0;
  // Seconds from the header's start time to the first record's (EDF+).
  double m_dFirstRecordStart = 0;
  // Where the records lie in time: the stretches and pauses of a
  // discontinuous file (EDF+D).
  qexdrv::edf::RecordTimeLine m_TimeLine;
  // The sensors of the trace in file order (annotation signals included).
  std::vector<EDFSensorType*> m_vSensors;
  std::unique_ptr<Writer> m_pWriter;
  std::unique_ptr<Survey> m_pSurvey;
  std::vector<std::string> m_vDropped;
};
