#pragma once
// The BrainVision recording: a text header (".vhdr", the file opened), a
// sample file and a marker file. Reading loads every sample into memory at
// open, scaled by the channel resolutions; page loads copy from there. Writing
// produces a header, a multiplexed little-endian float sample file and a
// marker file holding the source's events.
//
// Positions in marker files count from 1 (the first sample is 1), as every
// program that writes or reads the format counts them. The first "New
// Segment" marker dates the recording's start; each later one dated after
// the time its position reaches starts a stretch after a pause, so that every
// stretch reads the clock it was recorded at.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/brainvision/bvafamily.h"
#include "formats/brainvision/bvamarkers.h"
#include "platform/os/atomicfile.h"
#include "tracecore/fileinfo.h"
#include "tracecore/recording/segmentsink.h"

class BVAFileInfoType : public EEGFileInfoType, public SegmentSink {
 public:
  // Results of the open besides -10 (a sample or marker file that cannot be read).
  static constexpr int kErrDataFileName = -101;    // "DataFile" is "$" + other than "b", or leaves the folder
  static constexpr int kErrMarkerFileName = -102;  // the same for "MarkerFile"
  static constexpr int kErrDataType = -110;        // "DataType" is not "TIMEDOMAIN"
  static constexpr int kErrAveraged = -120;        // "Averaged" is not "NO"
  static constexpr int kErrSegmentation = -130;    // neither "NOTSEGMENTED" nor "MARKERBASED"
  static constexpr int kErrChannels = -140;        // "NumberOfChannels" below 1 or above kMaxChannels
  static constexpr int kErrInterval = -150;        // "SamplingInterval" not a positive number of microseconds
  static constexpr int kErrLayout = -160;          // data format, binary format or orientation unknown
  static constexpr int kErrAsciiData = -170;       // an ASCII sample that is no number, or missing values
  static constexpr int kErrTooLarge = -180;        // the samples would not fit in memory
  static constexpr int kErrBinaryHeader = -190;    // the header is a binary file, not text
  static constexpr int kErrBinaryMarkers = -191;   // the marker file is a binary file, not text
  static constexpr int kErrNotHeader = -192;       // neither the identification line nor "[Common Infos]"
  static constexpr long kMaxChannels = 65536;

  // Data-format, orientation and binary-format codes.
  enum { kFormatUnknown = 0, kFormatAscii = 1, kFormatBinary = 2 };
  enum { kOrientUnknown = 0, kOrientVectorized = 1, kOrientMultiplexed = 2 };
  enum { kBinUnknown = 0, kBinInt16 = 1, kBinUInt16 = 2, kBinFloat32 = 3, kBinInt32 = 4 };

  BVAFileInfoType();
  ~BVAFileInfoType() override;

  bool IsFileCapableOf(Vx::File::Caps caps) const override;
  int AppendData(FileInfo const* source, std::list<SensorType const*>& sensors,
                 Signal::Decimation::Mode mode) override;
  int LoadSensors() override;
  int LoadLength() override;
  void CreateRecordingTime() override;
  void CreateObjectsBuilder() override;
  // The base's open; a failure the driver left without words gets the words of its code.
  int FileOpen(char const* name, int mode) override;
  // Its failure codes in words (empty for a code it does not know).
  std::string DescribeOpenFailure(int code) const;
  int BeforeOpen(char const* path) override;
  int AfterOpen() override;
  int DoLoadData() override;
  int DoClose() override;
  int WriteHeader(char const* sidePath, char const* mainPath, std::list<SensorType const*>& sensors,
                  GenericPlatform* platform) override;
  virtual std::map<std::string, double> GetImpedanceVect(int) const { return {}; }
  // Writes the marker file at `path`: 0, -10 when it cannot be written.
  virtual int WriteMarkers(char const* path, GenericPlatform* platform);
  void SetWrittenStretches(std::vector<WrittenStretch> stretches) override {
    m_vStretches = std::move(stretches);
  }

  // Reads the marker file and adds its events: 0, -10 when it cannot be opened.
  int LoadMarkers(char const* path);
  // A new event over (start, stop) appended without notification; throws
  // qexdrv::DriverEventError for a reversed interval or a null type.
  XSingleEvent* AddEvent(XEventType const* type, BVATime const& start, BVATime const& stop,
                         Attributes* attributes) {
    return qexdrv::AddDriverEvent<BVASingleEvent>(FileInfo::GetEvMgr(), "BVA", type, start, stop, attributes);
  }

  // Kept for callers; neither reading nor writing uses them.
  void SetFormatSeparator(char c) { m_cSeparator = c; }
  char GetFormatSeparator() const { return m_cSeparator; }
  int SetPageSampleSize(unsigned long long n) {
    m_nPageSize = static_cast<uint32_t>(n);
    return 0;
  }
  void SetSensInfo(std::vector<BVASensInfo> const& info) { m_vSensInfo = info; }

  // What the open read.
  std::vector<BVASensInfo> const& GetSensInfo() const { return m_vSensInfo; }
  std::vector<std::vector<float>> const& GetSampleMemory() const { return m_vSamples; }
  std::string const& GetDataFilePath() const { return m_sDataFile; }
  std::string const& GetMarkerFilePath() const { return m_sMarkerFile; }
  // The header, then the data and marker files it names.
  std::list<std::string> GetFileNames() const override {
    std::list<std::string> names{GetMainFileName()};
    for (std::string const* f : {&m_sDataFile, &m_sMarkerFile})
      if (!f->empty()) names.push_back(*f);
    return names;
  }
  std::vector<std::string> const& GetMarkerLines() const { return m_vMarkerLines; }
  int GetDataFormat() const { return m_nDataFormat; }
  int GetOrientation() const { return m_nOrientation; }
  int GetBinaryFormat() const { return m_nBinaryFormat; }
  bool IsBigEndian() const { return m_bBigEndian; }

 private:
  int ReadHeader(std::string const& text, std::string const& path);
  int ReadSampleFile();
  int ReadAsciiSamples(std::string const& text);

  std::vector<std::vector<float>> m_vSamples;
  char m_cSeparator = 0;
  uint32_t m_nPageSize = 0;
  std::string m_sDataFile;
  std::string m_sMarkerFile;
  // The writer's sample file, replacing the target only when complete.
  std::unique_ptr<platform::AtomicFile> m_pDataOut;
  bool m_bWriteFailed = false;
  int m_nDataFormat = kFormatUnknown;
  int m_nOrientation = kOrientUnknown;
  int m_nBinaryFormat = kBinUnknown;
  std::vector<BVASensInfo> m_vSensInfo;
  std::vector<std::string> m_vMarkerLines;
  // The start's date and time from the first "New Segment" marker.
  bva::SegmentDate m_date;
  // The later "New Segment" markers: each starts a stretch at its date, after
  // a pause when the date lies after the end of the stretch before.
  std::vector<bva::SegmentMarker> m_vSegments;
  // The stretches of a recording with pauses written end to end: each but
  // the first gets a "New Segment" marker of its own.
  std::vector<WrittenStretch> m_vStretches;
  bool m_bHasDate = false;
  // Signs that the sample file lost its end: fewer samples than the header's
  // "DataPoints" (0: not given), or a last sample that not every channel has.
  long m_nDeclaredPoints = 0;
  bool m_bPartialFrame = false;
  // Reading options of the header.
  bool m_bBigEndian = false;
  char m_cDecimal = '.';
  long m_nSkipLines = 0;
  long m_nSkipColumns = 0;
};
