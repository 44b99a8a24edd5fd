#include "tracecore/recording/patient.h"

void PatientRecord::Clear() {
  m_lastName.clear();
  m_firstName.clear();
  m_fullName.clear();
  m_birthDate.clear();
  m_pid.clear();
  m_gender.clear();
}

void PatientRecord::SetFirstName(char const* name) {
  m_firstName = name ? name : "";
  RebuildFullName();
}

void PatientRecord::SetLastName(char const* name) {
  m_lastName = name ? name : "";
  RebuildFullName();
}
