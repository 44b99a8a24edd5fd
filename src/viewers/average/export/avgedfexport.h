#pragma once
// An average written as a European Data Format file: one data record holding
// the averaged trial of every sensor of the average, padded with zeros to a
// whole number of seconds.

class AverageTypeBase;

// 0 on success; -20 without an average; -10 when the file cannot be
// created; -30 when writing it failed (the file is then left as it was).
int ExportAverageEDF(char const* path, AverageTypeBase const* average);
