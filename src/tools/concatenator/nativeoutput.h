#pragma once
// The native recording that the joining tools write: made through the
// plug-in manager for the output path, with external binary sample files of
// 32-bit floats by sample. Nothing reaches the output path until Finish: the
// samples go to a temporary file that takes the target's place at the close,
// and the header is written only then. An output released without Finish
// (refusal, read or write error, Cancel) leaves no file behind and never
// touches a file that was there before.
#include <list>
#include <string>
#include <valarray>
#include <vector>

class FileInfo;
class GenericWindow;
class SensorType;
class UserType;

namespace joiner {

// Whether two paths name the same file (also through links or another
// spelling of the folder); a path that does not exist is compared as written.
bool SameFile(std::string const& a, std::string const& b);
// Whether the recording is of the native format.
bool IsNative(FileInfo const* recording);
// The first file of the recordings that the path names, or empty.
std::string InputNamedBy(std::string const& path, std::vector<FileInfo const*> const& inputs);

class NativeOutput {
 public:
  NativeOutput(GenericWindow const* window, UserType* user);
  ~NativeOutput();
  NativeOutput(const NativeOutput&) = delete;
  NativeOutput& operator=(const NativeOutput&) = delete;

  // Makes the recording object for the path; false when the native driver
  // made none.
  bool Create(std::string const& path);
  FileInfo* Get() const { return m_out; }
  // The header through FileSave: false when it failed.
  bool Save(std::list<SensorType const*>& sensors);
  // One sample of every output sensor; false when the write failed.
  bool Write(std::vector<double> const& frame);
  // `length` samples of every output sensor at the output's rate, one array
  // a sensor (an array shorter than the page gives zeros), as Write would
  // store them a sample at a time; false when the write failed.
  bool WritePage(std::vector<std::valarray<float> const*> const& arrays, size_t length, unsigned rate);
  // Whether the output stores 32-bit floats by sample (the bytes WriteStored takes).
  bool StoresFloatsBySample() const;
  // Bytes of whole samples as the output stores them, written as they stand;
  // false when the write failed.
  bool WriteStored(unsigned char const* bytes, size_t size);
  // Closes the output, which puts the sample file and the header in place;
  // false when either could not be written.
  bool Finish();
  // Drops the output without writing anything (also done by the destructor).
  void Discard();
  // Why the last write (or Finish) failed, in the system's words ("No space
  // left on device"); empty when the writer kept no reason.
  std::string Failure() const;

 private:
  GenericWindow const* m_window;
  UserType* m_user;
  FileInfo* m_out = nullptr;
  std::string m_path;
  std::string m_failure;  // kept from the output Finish closed
};

// The value of the sensor at memory position p of the last load.
double SampleAt(SensorType const* sensor, unsigned int p);

}  // namespace joiner
