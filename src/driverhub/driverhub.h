#pragma once
// The plug-in manager: the registry of the program folder's format drivers and
// viewer plug-ins, and the factory through which every program part gets and
// gives back its recording objects.
//
// A recording object made here belongs to the caller, who gives it back once
// with DeleteEEGFileInfo and then clears its own pointer (DeleteEEGFileInfo
// works on a copy of it). The object is destroyed through the driver that the
// latest creation used, whichever driver made it: every recording class has a
// virtual destructor and every driver stays loaded.

#include "driverhub/driverregistry.h"
#include "driverhub/plugincontracts.h"

class DataRecord;
class MoreFileInfo;
class PatientRecord;
class UserType;

extern "C" {

// A new recording object of the format for the data's main file. Mode 1 opens
// an existing recording (CreateObjects, then FillMoreInfo with 0), mode 2
// makes one for writing (FillMoreInfo with 1), any other mode gives the bare
// object. The patient's names, birth date and gender are copied in when a
// first or last name is given; the main file name and the record date come
// from the data record. Null when the format has no loaded driver (a box says
// "Unable to load data driver"), the driver makes no object, or FillMoreInfo
// fails.
FileInfo* CreateEEGFileInfo3(GenericWindow const* window, UserType* user, FileTypeDescr const* format,
                             int mode, PatientRecord* patient, DataRecord* data);
// The same for the registered format of that driver file name (any case); null
// when no format has it.
FileInfo* CreateEEGFileInfo2(GenericWindow const* window, UserType* user, char const* driverFileName,
                             int mode, PatientRecord* patient, DataRecord* data);
// CreateEEGFileInfo2, then the object keeps the extra information (when both exist).
FileInfo* CreateEEGFileInfo4(GenericWindow const* window, UserType* user, char const* driverFileName,
                             int mode, MoreFileInfo* more, PatientRecord* patient, DataRecord* data);
// Destroys the object the caller's pointer holds; the caller's pointer itself
// is left as it was. 0; -10 for a null address or when no driver has been
// used yet (nothing is deleted then).
int DeleteEEGFileInfo(GenericWindow const* window, FileInfo** object);
}
