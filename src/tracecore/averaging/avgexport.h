#pragma once
// Options of the text export of an average (AverageTypeBase::Export): the
// mean, and optionally the standard deviation, of every sample of every
// sensor or montage channel as tab-separated text, one line a sample
// (columns) or one line a trace (rows), with optional header lines.

struct ErpExportMode {
  bool InfoHeader;      // the header lines (name, description, timing, trials)
  bool ItemsHeader;     // the column or row titles
  bool Samples;         // the sample numbers
  bool Time;            // the time of every sample, ms
  bool SD;              // the standard deviation beside every mean
  bool CurrentMontage;  // the channels of the average's montage instead of the sensors
  bool ByRows;          // one line a trace instead of one line a sample
  int Skip;             // columns: write every (Skip + 1)-th sample only
};
