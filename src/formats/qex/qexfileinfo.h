#pragma once
// The recording object of the native format: an XML header file ("qex") beside
// a binary sample file (".bin"), both with the recording's base name.
//
// The header document lives in the recording's QexHelper. It is read once when
// the recording is opened; the editing operations replace their parts in
// memory (events, montages, spatial filters); the whole document is written
// back to the header file after a data save and at every close, the previous
// header being kept as ".bak". A document whose file could not be parsed is
// never written back, so a damaged header stays as it was.
//
// The sample file begins with a small binary header (magic "QEXFILE", version,
// header length, rate, sample count, sensor count, 16-byte sensor names) unless
// it is headerless; the values follow in the data and sort modes that the
// header document's "Format" element names (32-bit floats by sample when it
// names none). By sample ("BySample"), each sample holds one value of every
// physical sensor in sensor order; by channel ("ByChannel"), each physical
// sensor holds one run of the recording's length, the runs in sensor order.
// A header naming any other data or sort mode is refused with kErrUnsupported.
// A new sample file is written to a temporary file beside the target and takes
// the target's place only when the recording is closed after every write
// succeeded, so a failed save never damages an existing recording.
//
// Other programs recognise a native recording by its class and reach its
// header document through GetHelper to add side information to it.

#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <valarray>
#include <vector>

#include "formats/qex/qexhelper.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/pagesink.h"

namespace platform {
class AtomicFile;
}
class XTime64;

class QexFileInfoType : public EEGFileInfoType, public PageSink {
 public:
  // Result codes besides those of the open template.
  static constexpr int kErrUnsupported = -2;  // the header names a sample layout the reader cannot decode
  static constexpr int kErrSampleFile = -10;  // the sample file is missing, cannot be created or is not open
  static constexpr int kErrNoHelper = -11;    // the recording has no header document
  static constexpr int kErrCorruptSamples = -12;  // the sample file's header is cut short or inconsistent
  static constexpr int kErrWriteFailed = -13;     // the sample file could not be written
  static constexpr int kErrHeader = -14;  // the header document is empty, not native, or does not parse
  // The read position when it is not known.
  static constexpr unsigned long long kUnknownPos = ~0ull;

  QexFileInfoType();
  // Closes a sample file still open; a file being written is dropped and the
  // previous one stays.
  ~QexFileInfoType() override;
  // A copy would share the open sample file.
  QexFileInfoType(QexFileInfoType const&) = delete;
  QexFileInfoType& operator=(QexFileInfoType const&) = delete;

  // The header document's helper; null when there is none or it is not native.
  QexHelper* GetHelper() override;
  QexHelper const* GetHelper() const override;
  // False while the file mode is 0; then true for 0x101, 0x102, 0x104, 0x120,
  // 0x201, 0x202, 0x204, 0x220, 0x401, 0x402, 0x404, 0x410, 0x420, 0x801,
  // 0x802, 0x804 and 0x820.
  bool IsFileCapableOf(Vx::File::Caps caps) const override;
  // Appends the source's in-memory samples of the sensors to the open sample
  // file, decimated by the source's memory rate over this recording's rate
  // (at most the source window's length) in the given mode. 0; -11 without
  // helper; -10 without an open sample file; -1 when this recording has no
  // rate; -2 when the source's rate is below it; -13 when the write failed.
  int AppendData(FileInfo const* source, std::list<SensorType const*>& sensors,
                 Signal::Decimation::Mode mode) override;
  // The same for a page apart from its recording.
  int AppendPage(SamplePage const& page, Signal::Decimation::Mode mode) override;
  // The header's spatial filters of the known families, initialised, appended
  // to the processor chain and disabled: their number; -1 without helper. A
  // filter whose element cannot be read or whose tables do not work together
  // is left out with its component sensors, and the platform's box says why.
  int LoadSpatialFilters(std::map<std::string, ProcEditorBase*>& editors,
                         GenericPlatform const* platform) override;
  // The first "SpatialFilter" element has exactly that "Type".
  bool HasSpatialFilter(char const* name) const override;
  // The native format keeps no filter settings of its own: 0.
  int LoadFilters() override;
  // Every "Sensor" of the header into the trace, and the fiducial points. 0; -1 without helper.
  int LoadSensors() override;
  // Replaces the header's "Sensor" elements by the list's. 0; -11 without helper.
  int SaveSensors(std::list<SensorType const*> const& sensors) const override;
  // The record length from the header's "Recording". 0; -1 without helper.
  int LoadLength() override;
  // Begin and end times, record date and time, pauses from the header.
  void CreateRecordingTime() override;
  // The base's step; the header path becomes the name with the extension "qex".
  void SetMainFileName(std::string const& name) override;
  // One value at the sample file's position in the data mode; -11 without helper.
  int WriteSample(double value) override;
  int WriteSample(int value) override;
  int ReadSample(double& value) override;
  int ReadSample(int& value) override;
  // Installs a QexObjectsBuilder.
  void CreateObjectsBuilder() override;
  // Loads the header document, reads version, rate, length and sample layout,
  // opens the sample file and reads its header. 0, -2, -10, -11, -12. In the
  // tolerant mode a sample file that cannot be opened is left for DoOpen to
  // report after the sensors and events have been read.
  int BeforeOpen(char const* name) override;
  int DoOpen(char const* name) override;
  // The base's step, then the subject from the header.
  int AfterOpen() override;
  // Reads the cursor's window into the sensors' buffers. Samples the file
  // does not hold are 0 and the loaded length stops before them. 0; -1
  // without helper; -2 for a layout the reader cannot decode.
  int DoLoadData() override;
  // Closes the sample file (a file being written takes its target's place
  // only when every write succeeded) and writes the document when it changed
  // since the open or the last save: 1 when it was written, 0 when not; -11
  // without helper.
  int AfterClose() override;
  // Writes the document to the header path: 1 or 0; -11 without helper.
  // Every write of the header keeps the file it replaces as ".bak", once
  // from the open (or the building of the header) on.
  int AfterSaveData() override;
  // WriteHeaderXML, then WriteHeaderBIN: the sum of their results.
  int WriteHeader(char const* headerPath, char const* name, std::list<SensorType const*>& sensors,
                  GenericPlatform* platform) override;
  // DoLoadEvents; an event the header cannot hold (see AddEvent) fails with
  // -600, so the open fails with the events code.
  int LoadEvents() override;
  // Replaces the header's "Events". 0; -11 without helper.
  int SaveEvents() const override;
  int LoadProcessors() override;
  // Every spatial filter of the chain writes its "SpatialFilter" element in
  // place of the one it was loaded from (appended when it was not loaded);
  // elements no filter was loaded from stay as they are. 0; -11.
  int SaveProcessors() override;
  // Replaces the header's "Montage" elements by the user montages. 0; -1.
  int SaveMontages() override;
  // One user montage for every "Montage" element. 0; -1.
  int LoadMontages() override;

  // The native format stores no impedances: always empty.
  virtual std::map<std::string, double> GetImpedanceVect(int unused) const;
  // The generic part through the helper, then the recording's own: subject,
  // "Data", "Recording", sensors, montages and events. 0; -11 without helper.
  virtual int WriteHeaderXML(char const* headerPath, char const* name,
                             std::list<SensorType const*> const& sensors, GenericPlatform* platform);
  // Creates the sample file for the name (extension ".bin") and writes its
  // header (none in the headerless mode). 0; -10; -11.
  virtual int WriteHeaderBIN(char const* name, std::list<SensorType const*> const& sensors);

  // Event types and events from the header. 0; -11 without helper. Raises what
  // AddEvent raises.
  int DoLoadEvents();
  // A new event of the type from begin to end (counted from the recording's
  // start, at the events rate), added to the events manager; it takes the
  // attributes. Null, and nothing added, when the recording has no start
  // time. Raises std::runtime_error "QexFormat: Invalid Event Type" for a null
  // type and "QexFormat: Begin Time Is Greater Than End Time" when begin lies
  // after end.
  XSingleEvent* AddEvent(XEventType* type, XTime64 const& begin, XTime64 const& end, int parameter,
                         Attributes* attributes);
  // SaveEvents, whose result is dropped. 0.
  int UpdateEventsXML();
  // The current record length into the document. 0; -1 without helper.
  int UpdateSamplesXML();

  // Whole stored samples without decoding, for copying samples between
  // native files of one layout: `count` samples from sample `first` on, each
  // every physical sensor's value in the sample file's order and machine
  // type (FrameBytes bytes), as stored, except that a NaN of a floating type
  // becomes 0 (all bits clear), as a load makes it. For 32-bit floats these
  // are the bytes that loading and writing them again give. The number of
  // samples read: fewer where the file ends, 0 for a
  // file sorted by channel, a machine that stores other bytes than the file,
  // or no open sample file. The read position of the loads is left alone.
  size_t ReadFrames(unsigned long long first, size_t count, unsigned char* out);
  // Whether the sample file holds 32-bit floats by sample as this machine
  // holds them, so that a row of floats is its stored bytes.
  bool StoresFloatRows() const;
  // Bytes of one stored sample of every physical sensor; 0 without helper.
  size_t FrameBytes() const;
  // Appends bytes of whole samples in this recording's data mode, as they
  // stand, to the sample file being written. 0; -11 without helper; -10
  // without an open sample file; -13 when the write failed.
  int AppendFrames(unsigned char const* bytes, size_t size);

  // The header file's path (the main name with the extension "qex").
  std::string const& GetHeaderPath() const { return m_sHeaderPath; }
  // Byte offset of the first sample in the sample file.
  unsigned long long GetDataOffset() const { return m_nDataOffset; }
  // True when the header file named at the last open could not be parsed.
  bool HeaderLoadFailed() const { return m_docState == DocState::LoadFailed; }

 private:
  enum class DocState { None, Loaded, LoadFailed, Written };

  // The header's "Format" element into the helper's data and sort modes: 0, or
  // -2 when it names a layout the reader cannot decode.
  int ReadSampleLayout();
  int OpenSampleFile(char const* name);
  // Refuses a sample file shorter than the length the headers name (its
  // samples from `offset` on, `sensors` values a sample, the header
  // document's sensors when 0): kErrCorruptSamples with the reason, else 0.
  int CheckSampleFileLength(std::string const& path, unsigned long long offset, unsigned long long sensors);
  // The window [start, start + n) of every sensor's run in a channel-major file
  // whose runs hold `length` values each, through the read buffer; the number
  // of samples read for every sensor.
  size_t ReadByChannel(std::vector<std::valarray<float>*> const& signals, unsigned long long start, size_t n,
                       unsigned long long length);
  void CloseSampleFile(bool commit);
  // Writes the document over the header path, atomically, after keeping the
  // file found there as ".bak": true when it was written.
  bool SaveHeaderDocument();
  // The header document as it would be written, to tell whether it changed.
  std::string HeaderDocumentText() const;
  void ReadVersion();

  std::vector<unsigned char> m_vBuffer;
  unsigned long long m_nDataOffset = 0;
  std::FILE* m_pBinFile = nullptr;  // the open sample file, read or written
  unsigned long long m_nFilePos = kUnknownPos;

  struct FileCloser {
    void operator()(std::FILE* f) const;
  };
  std::unique_ptr<std::FILE, FileCloser> m_readFile;
  std::unique_ptr<platform::AtomicFile> m_writeFile;
  bool m_bWriteFailed = false;
  // Marks the sample file's write failed, keeping the system's reason of the first failure.
  void NoteWriteFailure(int error);
  int m_nSampleOpenFailure = 0;  // a tolerant open's sample-file failure, reported by DoOpen
  std::string m_sHeaderPath;
  DocState m_docState = DocState::None;
  // The document as it stood once opened (or last written to its file): a
  // close writes the header only when the document differs from it, so that
  // reading a recording never rewrites it.
  std::optional<std::string> m_savedDocText;
  // The header file found at the first write since the open (or since the
  // header was built) was kept as ".bak", or there was none to keep.
  bool m_bOriginalKept = false;
  // The "SpatialFilter" element each loaded (or last saved) filter stands for.
  std::map<ProcBase const*, pugi::xml_node> m_filterElements;
};
