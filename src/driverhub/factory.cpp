// The recording-object factory of the plug-in manager.
#include <algorithm>

#include "driverhub/driverhub.h"
#include "syscore/filepath.h"
#include "syscore/msgbox.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/patient.h"

// Creates an object through the format's driver and records it in m_created. Modes 1 and 2 also
// build its parts and call FillMoreInfo, whose last argument is 0 for mode 1 and 1 for mode 2; in
// other modes the object is only created and named. Null comes back when the driver is not valid,
// throws or creates nothing, or when FillMoreInfo returns non-zero.
FileInfo* DriverRegistry::CreateFileInfo(GenericWindow const* window, UserType* user,
                                         std::string const& mainFileName, FileTypeDescr const& format,
                                         int mode) {
  DriverModule const& module = m_drivers[format];
  if (!module.IsValid()) {
    platform::BoxRequest box;
    box.caption = "Error!";
    box.text = "Unable to load data driver";
    box.buttons = platform::BoxButtons::Ok;
    box.icon = platform::BoxIcon::Warning;
    syscore::ShowBox(box);
    return nullptr;
  }
  // Set before the driver is called, so it changes even when creation then fails; DeleteFileInfo
  // works through this module.
  m_lastUsed = module;
  FileInfo* object = nullptr;
  try {
    object = m_lastUsed.CreateFileInfo(window);
  } catch (...) {
    object = nullptr;
  }
  if (!object) return nullptr;
  m_created.push_back(object);
  object->SetMainFileName(mainFileName);
  if (mode == 1 || mode == 2) {
    object->CreateObjects();
    if (object->FillMoreInfo(user, window, mode == 2 ? 1 : 0) != 0) {
      // The list entry goes first, so that m_created keeps no pointer to a destroyed object.
      m_created.remove(object);
      delete object;
      return nullptr;
    }
  }
  return object;
}

int DriverRegistry::DeleteFileInfo(GenericWindow const* window, FileInfo** object) {
  if (!object || !m_lastUsed.IsValid()) return -10;
  // The driver clears *object, so the pointer is kept here to find its entry in m_created
  // afterwards.
  FileInfo* const remembered = *object;
  m_lastUsed.DeleteFileInfo(window, object);
  m_created.remove(remembered);
  return 0;
}

extern "C" {

FileInfo* CreateEEGFileInfo3(GenericWindow const* window, UserType* user, FileTypeDescr const* format,
                             int mode, PatientRecord* patient, DataRecord* data) {
  if (!format) return nullptr;
  const std::string name = data ? data->GetFileName() : "";
  FileInfo* object = driverhub::Registry().CreateFileInfo(window, user, name, *format, mode);
  if (!object) return nullptr;
  if (patient) {
    const std::string first = patient->GetFirstName();
    const std::string last = patient->GetLastName();
    const std::string full = first + " " + last;
    // The joining blank alone has size 1, so a patient with both names empty sets nothing, neither
    // birth date nor gender. A last name "Lee" alone gives " Lee", size 4, and is set with its
    // leading blank.
    if (full.size() > 1) {
      if (auto* eeg = dynamic_cast<EEGFileInfoType*>(object)) {
        eeg->SetPatientFirstName(first.c_str());
        eeg->SetPatientLastName(last.c_str());
        eeg->SetPatientName(full.c_str());
        eeg->SetPatientBirthDate(patient->GetBirthDate());
        eeg->SetPatientGender(patient->GetGender());
      }
    }
  }
  // Undoes any change the driver's FillMoreInfo made to the name.
  object->SetMainFileName(name);
  object->SetFileRecordDate(data ? data->GetRecordDate() : "");
  return object;
}

FileInfo* CreateEEGFileInfo2(GenericWindow const* window, UserType* user, char const* driverFileName,
                             int mode, PatientRecord* patient, DataRecord* data) {
  return CreateEEGFileInfo3(window, user, driverhub::Registry().FindByDriverName(driverFileName), mode,
                            patient, data);
}

FileInfo* CreateEEGFileInfo4(GenericWindow const* window, UserType* user, char const* driverFileName,
                             int mode, MoreFileInfo* more, PatientRecord* patient, DataRecord* data) {
  FileInfo* object = CreateEEGFileInfo2(window, user, driverFileName, mode, patient, data);
  // Attached only after creation, so in modes 1 and 2 FillMoreInfo has already run without it.
  if (object && more) object->SetMoreInfo(more);
  return object;
}

int DeleteEEGFileInfo(GenericWindow const* window, FileInfo** object) {
  if (!object) return -10;
  // The driver clears this copy; the caller's own pointer keeps its old value.
  FileInfo* copy = *object;
  return driverhub::Registry().DeleteFileInfo(window, &copy);
}
}
