#pragma once
// The header of the EDF layout, shared by EDF, EDF+ and BioSemi BDF: a fixed
// part of 256 bytes, then 256 bytes a signal stored field by field for all
// signals in turn. Every field is left-aligned ASCII padded with blanks.
//
// Parsing checks what reading the data relies on, so that a truncated file or
// a header of garbage numbers gives a code and never a wild read:
//   -30  the file is shorter than its header;
//   -40  a number the data layout depends on is not a number or is out of
//        range (signal count, header size, record duration, samples per
//        record, digital range, physical range). A record duration of 0 is
//        accepted only in a file with an annotation signal (an EDF+
//        annotation list such as a hypnogram); its data signals have no
//        rate and are left out (ratelessSignals);
//   -75  a rate below 1 Hz that no whole rate up to 1000 Hz fills a record
//        with whole samples at (kErrSlowRate);
//   -80  the start date is not a calendar date (dd.mm.yy);
//   -90  the start time is not a time of day (hh.mm.ss).
// A data section shorter than the header's record count is accepted: only the
// whole records present are read (the count read is kept in declaredRecords).

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The header record of one signal as read, each field zero-terminated with its
// trailing blanks removed (label, transducer type, dimension, prefiltering,
// sample count) or as stored.
struct EDFSensInfo {
  // Every field empty.
  EDFSensInfo()
      : label(), transducerType(), physDim(), physMin(), physMax(), digMin(), digMax(), prefiltering(),
        numSamples(), reserved() {}
  // Fields left as they are, for a reader that then writes every byte of them.
  struct Unfilled {};
  explicit EDFSensInfo(Unfilled) {}

  char label[16 + 1];
  char transducerType[80 + 1];
  char physDim[8 + 1];
  char physMin[8 + 1];
  char physMax[8 + 1];
  char digMin[8 + 1];
  char digMax[8 + 1];
  char prefiltering[80 + 1];
  char numSamples[8 + 1];
  char reserved[32 + 1];
};

namespace qexdrv::edf {

constexpr int kErrTruncated = -30;
constexpr int kErrNumbers = -40;
// Data signals, but not one whole data record: a file cut inside its first record.
constexpr int kErrNoRecord = -50;
// A record so short that the rate exceeds any amplifier's (tracecore::kMaxSamplingRate).
constexpr int kErrRate = -70;
// A rate below 1 Hz (fewer samples than seconds a record) that no whole rate
// up to 1000 Hz turns into whole samples a record.
constexpr int kErrSlowRate = -75;
// The start date (dd.mm.yy) or the start time (hh.mm.ss) is not a date or a
// time of day.
constexpr int kErrDate = -80;
constexpr int kErrTime = -90;

constexpr size_t kFixedHeaderBytes = 256;
constexpr size_t kSignalHeaderBytes = 256;
// A 4-character signal count allows no more.
constexpr int kMaxSignals = 9999;

// The numbers of one signal header.
struct SignalNumbers {
  double physMin = 0;
  double physMax = 0;
  long long digMin = 0;
  long long digMax = 0;
  long long samples = 0;     // per data record
  long long byteOffset = 0;  // of the signal's block within a record
  // physical = raw * gain + offset, the EDF rule
  // (raw - digital min) * (physical range / digital range) + physical min.
  double gain = 1;
  double offset = 0;
};

struct Header {
  std::string version;  // 8 bytes as stored
  std::string patient;  // 80 bytes, trailing blanks removed
  std::string recording;
  std::string dateText, timeText;    // the start date and time fields as stored
  int day = 0, month = 0, year = 0;  // dd.mm.yy; the year as its two digits
  // The four-digit year: the "Startdate dd-MMM-yyyy" of an EDF+/BDF+
  // recording field when it holds one, else 19yy for yy of 85-99 and 20yy
  // for 00-84 (the EDF rule for the two-digit year).
  int fullYear = 0;
  int hour = 0, minute = 0, second = 0;
  long long headerBytes = 0;      // the data offset
  std::string reserved;           // 44 bytes as stored
  long long declaredRecords = 0;  // as the header says (-1: unknown)
  long long records = 0;          // whole records present in the file
  double duration = 0;            // seconds a record
  int signals = 0;
  std::vector<EDFSensInfo> infos;
  std::vector<SignalNumbers> numbers;
  long long recordBytes = 0;
  // The samples of a record at the recording's rate: the most a signal that
  // is not an annotation signal has (of any signal when all are). Where that
  // is fewer than the record's seconds (a rate below 1 Hz), the samples of the
  // least whole rate from 1 Hz on that fills the record with whole samples.
  long long maxSamples = 0;
  // The signals that are not annotation signals, to be read.
  int dataSignals = 0;
  // Data signals in records of no duration beside an annotation signal: they
  // have no rate and are left out (dataSignals is then 0).
  int ratelessSignals = 0;
  // After a -40: the field that failed, by the header's own name, with its
  // signal and its text as read: "\"number of signals\" holds \"x\"".
  std::string badField;
};

// Blanks at the end of the first `length` characters become zeros.
void RemoveFinalSpaces(char* text, int length);
// Zeros and blanks at the end of the first `length` characters become blanks.
void FinalZeroes2Space(char* text, int length);
// The text of a field with its trailing blanks removed.
std::string TrimField(std::string_view field);

// The header from the bytes of a file's beginning (at least the whole header;
// more is not needed) with `fileSize` the size of the whole file and
// `bytesPerSample` 2 (EDF) or 3 (BDF). 0 or a code above.
int ParseHeader(unsigned char const* data, size_t size, long long fileSize, int bytesPerSample, Header& out);
// The same read from an open file (positioned anywhere). -30 also when the
// file cannot be read.
int ReadHeader(std::FILE* file, int bytesPerSample, Header& out);

// Every voltage signal brought to microvolts, the unit the viewer shows: the
// dimension of a signal in V, mV, uV or nV becomes "µV" and its physical range,
// gain and offset are scaled to match. Other dimensions are kept.
void ScaleVoltagesToMicrovolts(Header& header);

// "JAN" .. "DEC", the months of EDF+ dates ("dd-MMM-yyyy"), for 1-12; "" for
// any other number.
char const* MonthAbbreviation(int month);
// The month 1-12 whose abbreviation `text` begins with (any case); 0 for none.
int MonthOfAbbreviation(std::string_view text);

// An annotation signal of EDF+ ("EDF Annotations") or BDF+ ("BDF Annotations").
bool IsAnnotationLabel(char const* label);

// The four-digit year of a start date: `twoDigits` by the EDF rule, unless the
// recording field is an EDF+ one ("Startdate dd-MMM-yyyy ...") whose year
// agrees with those two digits or the date field has none (years after 2084).
int FourDigitYear(int twoDigits, bool twoDigitsValid, std::string_view recording);

}  // namespace qexdrv::edf
