#pragma once
// The recording object of the BioSemi BDF driver ("BiosemiImport"): the EDF
// header layout with 24-bit samples, identified by "BIOSEMI" after a first
// byte that is not checked. Reads signals of several rates as the EDF reader
// does (the recording at the rate of the data signal with the most samples a
// record, the slower ones brought to it in time within each record). The
// "Status" signal stays a signal, and its triggers (the codes of its low 16
// bits other than the one they rest at and other than 0, bdfstatus.h) become
// events named by their code: a spot for one sample, else a state lasting
// the run. A BDF+
// "BDF Annotations" signal is no data channel: its annotations become events
// as EDF+ ones do (placed from the first record's start, events past the
// data's end left out). The records of a BDF+D file lie where their
// time-keeping annotations date them: stretches with pauses between. The
// recording starts at the header's date and time (the EDF rule for its
// two-digit year, or the BDF+ "Startdate"), plus the first record's offset.
// The file stays open until the object is destroyed or opens another.
//
// Codes of BeforeOpen: -10 the file cannot be opened; -20 not a BDF file; -30
// the file is shorter than its header; -40 a header number the data layout
// needs is garbage (signal count, header size, record duration below 0, or 0
// in a file without an annotation signal, samples per record, digital range). LoadSensors
// (FileOpen gives -200): -20 no signal. DoLoadData: -10 no
// open file, -60 a read failed.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "formats/common/driverfamily.h"
#include "formats/common/edfheader.h"
#include "formats/common/edfrecording.h"
#include "formats/common/edfrecords.h"
#include "formats/common/edftimeline.h"
#include "tracecore/fileinfo.h"

using BDFSensInfo = EDFSensInfo;

class BDFSensorType : public qexdrv::RawSensorType<int32_t> {
 public:
  // Label, units, dynamic range and scaling from the header record, the
  // signal's own rate; type Unknown, class physical; a raw buffer of one
  // record once a load reads one. The annotation signal becomes virtual and
  // carries no samples.
  BDFSensorType(BDFSensInfo const& info, unsigned int rate);
  BDFSensorType(BDFSensInfo const& info, qexdrv::edf::SignalNumbers const& numbers, unsigned int rate);
  long long GetSamplesPerRecord() const { return m_nSamplesPerRecord; }
  bool IsAnnotation() const { return m_bAnnotation; }

 private:
  long long m_nSamplesPerRecord = 0;
  bool m_bAnnotation = false;
};

class BDFChnType : public qexdrv::DriverChnType {
 public:
  using DriverChnType::DriverChnType;
};

class BDFTime : public qexdrv::DriverTime<BDFTime> {
 public:
  using DriverTime::DriverTime;
};

// The recording start: a sample offset plus the calendar date and time of the
// header.
class BDFTimeWithOffset : public qexdrv::DriverTime<BDFTimeWithOffset, qexdrv::edf::DatedTime> {
 public:
  using DriverTime::DriverTime;
};

class BDFSingleEvent : public qexdrv::DriverSingleEvent {
 public:
  using DriverSingleEvent::DriverSingleEvent;
};

using BDFObjectsBuilder = qexdrv::DriverObjectsBuilder<BDFChnType>;

class BDFFileInfoType : public EEGFileInfoType {
 public:
  // Three bytes of a sample, least significant first.
  struct read_struct {
    unsigned char b[3];
  };
  static int32_t GetValue(read_struct const& sample) { return qexdrv::edf::Int24(sample.b); }

  BDFFileInfoType();
  ~BDFFileInfoType() override;

  bool IsFileCapableOf(Vx::File::Caps) const override { return false; }
  int LoadSensors() override;
  int LoadLength() override;
  void CreateRecordingTime() override;
  void CreateObjectsBuilder() override;
  // The base's open; a failure the driver left without words gets the words of its code.
  int FileOpen(char const* name, int mode) override;
  // Its failure codes in words (empty for a code it does not know).
  std::string DescribeOpenFailure(int code) const;
  int BeforeOpen(char const* path) override;
  // The base, then the patient of the header's patient field: a BDF+ file's
  // by its EDF+ subfields, another's as its text (none when it is blank).
  int AfterOpen() override;
  int DoLoadData() override;
  // The base, then the Status signal's triggers and the annotation signals
  // as events. 0.
  int LoadEvents() override;
  int SaveEvents() const override { return 0; }
  int DoLoadEvents();
  int DoLoadEvents_Acq() { return -10; }
  virtual std::map<std::string, double> GetImpedanceVect(int) const { return {}; }

  // Throws qexdrv::DriverEventError for a reversed interval or a null type.
  XSingleEvent* AddEvent(XEventType const* type, BDFTime const& start, BDFTime const& stop,
                         Attributes* attributes);

  qexdrv::edf::Header const& GetHeader() const { return m_Header; }

 private:
  void CloseInput();
  // The triggers of the Status signal, when there is one, as events.
  void LoadStatusEvents();

  std::vector<BDFSensInfo> m_vSensInfo;
  std::FILE* m_pFile = nullptr;
  qexdrv::edf::Header m_Header;
  long long m_nDataOffset = 0;
  double m_dRecordDuration = 0;
  // Seconds from the header's start time to the first record's (BDF+).
  double m_dFirstRecordStart = 0;
  // Where the records lie in time: the stretches and pauses of a
  // discontinuous file (BDF+D).
  qexdrv::edf::RecordTimeLine m_TimeLine;
  std::vector<BDFSensorType*> m_vSensors;
};
