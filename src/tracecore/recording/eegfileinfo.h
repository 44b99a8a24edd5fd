#pragma once
// The EEG recording object that every format driver derives from. On top of
// the recording object it holds the montages (the user's first, then the four
// built-in "ALL-MAP", "Ref", "CAR" and "Unipolar"), the montage processors,
// the patient record and the table of default sensor types, and after every
// load it computes the channels of the current montage as active minus
// reference.
//
// After FileOpen returns 0 the montage list ends with the four built-in
// montages and the unipolar montage is current.
//
// Montages live in a list of values: a montage pointer stays valid only until
// the list changes. The trace information points at its current montage, so
// the list is changed only through the operations here, which select a montage
// again afterwards.

#include <list>
#include <map>
#include <string>
#include <valarray>

#include "tracecore/processing/montageprocessor.h"
#include "tracecore/recording/builders.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/patient.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/tracecursor.h"
#include "tracecore/recording/traceinfo.h"

class ChnType;
class CmndProgress;
class FlagListener;

class EEGFileInfoType : public FileInfo {
 public:
  // Open failures of AfterOpen, after the file was closed.
  static constexpr int kErrMontages = -400;
  static constexpr int kErrBuiltInMontages = -500;

  EEGFileInfoType();
  ~EEGFileInfoType() override;

  // The trace information as EEG trace information: null when there is none
  // or it is of another kind.
  EEGTraceInfoType* GetTIT() override;
  EEGTraceInfoType const* GetTIT() const override;
  // The recording's load, then the channels of the current montage whatever
  // its result; the load's result.
  int LoadData() override;
  int LoadFilters() override;
  int SaveFilters() const override;
  EEGObjectsBuilder* GetObjBuilder() const override;
  // An EEGObjectsBuilder.
  void CreateObjectsBuilder() override;
  // The recording's AfterOpen, the user's montages, the built-in ones; the
  // unipolar montage becomes current. -400 or -500 after closing the file.
  int AfterOpen() override;
  // The recording's save of events and processors, then the montages: -20 when
  // the format cannot write montages or there is no EEG trace information.
  int DoSaveChanges(GenericGUI const* gui, GenericWindow const* window) override;

  // One channel of any montage over an interval (both ends' stored samples
  // included; an end past the recording is taken as its length), through a
  // temporary one-channel montage. While it loads, the processors that work by
  // sensors run only for the channel's two sensors. The cursor, the montage
  // list and the current montage are as they were afterwards, and the current
  // montage's channels hold the block loaded then. 0, -10 for a null channel,
  // -20 without EEG trace information, or the code of the first load that failed.
  // Samples loaded at a time by LoadChn.
  static constexpr unsigned int kLoadChnBlock = 65536;
  virtual int LoadChn(ChnType const* channel, std::valarray<float>& out, XTimeInterval const& interval,
                      CmndProgress* progress);
  // Not supported: -100, the text unchanged.
  virtual int GetPatientName(std::string& name) const;
  // The native format writes and reads them; the base: 0.
  virtual int SaveMontages();
  virtual int LoadMontages();
  // Makes the montage current (the acquisition montage for an index past the
  // list), computes its channels and raises the montage-selection flag for
  // every listener but the given one. Nothing without EEG trace information.
  virtual void SetChangeMontage(unsigned int index, FlagListener* listener);
  // Appends the four built-in montages after the user's. 0.
  virtual int CreateVirtualMontages();
  // Each channel of the current montage becomes active minus reference. 0.
  virtual int MountData();
  virtual void FillDefaultSensorTypes();
  // The label in upper case looked up; Unknown (0x2000000) when not there.
  virtual int GetDefaultSensorType(char const* name) const;
  // The full name; when it is empty it becomes first name, blank, last name.
  virtual char const* GetPatientName() const;
  virtual char const* GetPatientBirthDate() const { return m_Patient.GetBirthDate(); }
  virtual char const* GetPatientFirstName() const { return m_Patient.GetFirstName(); }
  virtual char const* GetPatientLastName() const { return m_Patient.GetLastName(); }
  virtual char const* GetPatientGender() const { return m_Patient.GetGender(); }
  virtual void SetPatientFirstName(char const* name) { m_Patient.SetFirstName(name); }
  virtual void SetPatientLastName(char const* name) { m_Patient.SetLastName(name); }
  // Sets the full name.
  virtual void SetPatientName(char const* name) { m_Patient.SetFullName(name); }
  virtual void SetPatientBirthDate(char const* date) { m_Patient.SetBirthDate(date); }
  virtual void SetPatientGender(char const* gender) { m_Patient.SetGender(gender); }

  // MountData, then the rectified channels take the absolute values.
  void DoMtgProcessing();
  // -1 selects the acquisition montage; with reload the block is loaded again
  // (the load's result), otherwise the channels are computed from the samples
  // held (0).
  int ChangeMntg(int index, bool reload, FlagListener* listener);
  // Position of the current montage in the list; -1 when none is current.
  int GetMtgIndex() const;
  // Makes the montage current without computing its channels: 0; -10 for an
  // index outside the list, -20 without EEG trace information.
  int SetMtgIndex(unsigned short index, FlagListener* listener);
  // LoadSpatialFilters, then every component sensor of the trace as a hidden
  // channel against the reference in the unipolar montage. LoadSpatialFilters'
  // result.
  int LoadSpatialFiltersAndUpdateMtg(std::map<std::string, ProcEditorBase*>& editors,
                                     GenericPlatform const* platform);

  MontageList& GetMontageList() { return m_MtgList; }
  MontageList const& GetMontageList() const { return m_MtgList; }
  ListProcMtgListType& GetMontageProcessors() { return m_lpMtgProc; }
  PatientRecord& GetPatient() { return m_Patient; }
  PatientRecord const& GetPatient() const { return m_Patient; }

 protected:
  ListProcMtgListType m_lpMtgProc;
  MontageList m_MtgList;
  // Mutable: reading the full name of a record without one builds it.
  mutable PatientRecord m_Patient;
  // Whether labels name sensor types (by the shared table of well-known
  // labels): not until FillDefaultSensorTypes.
  bool m_bDefSensorTypes = false;
};

// Keeps a recording's cursor for a scope: the end puts it back and reloads.
class TmpTraceCursorType {
 public:
  explicit TmpTraceCursorType(FileInfo* recording);
  TmpTraceCursorType(TmpTraceCursorType const&) = default;
  TmpTraceCursorType& operator=(TmpTraceCursorType const&) = default;
  ~TmpTraceCursorType();

 private:
  FileInfo* m_pFileInfo;  // not owned
  TraceCursorType m_Cursor;
};

// Keeps an EEG recording's cursor and current montage index for a scope: the
// end puts the cursor back with a reload, then makes the montage at the index
// current again (SetMtgIndex without sender: every listener is told).
class TmpEEGTraceCursorType {
 public:
  explicit TmpEEGTraceCursorType(EEGFileInfoType* recording);
  TmpEEGTraceCursorType(TmpEEGTraceCursorType const&) = default;
  TmpEEGTraceCursorType& operator=(TmpEEGTraceCursorType const&) = default;
  ~TmpEEGTraceCursorType();

 private:
  EEGFileInfoType* m_pFileInfo;  // not owned
  TraceCursorType m_Cursor;
  unsigned short m_nMtgIndex;
};

// The recording's date as the viewers write it: the calendar clock of its
// first sample (d/m/yyyy, hh:mm:ss.mmm), as the traces' status line reads it;
// the text its driver stored where that clock names no day of the calendar.
std::string RecordingDateText(EEGFileInfoType const& recording);
