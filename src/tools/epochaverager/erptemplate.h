#pragma once
// The evoked-response template of the test-recording maker: one row per
// template sample, one float a sensor column. It is read from a native average
// file or from an ASCII table whose first line names the recording's sensors.
#include <string>
#include <vector>

namespace epochaverager {

using TemplateTable = std::vector<std::vector<float>>;

// What a template reader found: the column titles and the rows read (kept also
// when the read stopped, so the grid can show them), the table to apply (only
// for a complete read) and the message of a refused file (empty when fine).
struct TemplateRead {
  std::vector<std::string> labels;
  std::vector<std::vector<double>> rows;
  bool complete = false;
  std::string message;
  // For a refused table: the line (from 1) that was refused, 0 when none,
  // and what is wrong with it, naming the file.
  int line = 0;
  std::string detail;
};

// The ASCII table: the first line holds exactly `sensors` (same order, same
// case), every further line as many numbers. "Invalid sensors number",
// "Invalid sensors label" and "Invalid values columns" refuse it, and so does a
// table of labels without rows.
TemplateRead ReadAsciiTemplate(std::string const& path, std::vector<std::string> const& sensors);

// The means of a native average: one column per sensor of the average, in its
// order, as many rows as the first sensor's buffer. Not complete when the file
// holds no sensor.
TemplateRead ReadAverageTemplate(std::string const& path);

// The rows as floats.
TemplateTable ToTable(TemplateRead const& read);

// "<folder>/<recording name>_<template name>.qex".
std::string OutputName(std::string const& recordingPath, std::string const& templatePath);

}  // namespace epochaverager
