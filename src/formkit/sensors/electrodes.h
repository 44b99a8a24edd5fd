#pragma once
// The electrode position files of the program folder: the 2-D positions of the
// flat head drawing and the 3-D positions on the head. Both are XML: root
// "DOC", one element per electrode named after it, attributes "X", "Y" (and
// "Z" in the 3-D file) with a dot. The file names are the settings
// "Maps"/"Electrodes2d" (default "eeg_pos_2d.xml") and "Maps"/"Electrodes3d"
// (default "eeg_pos_3d.xml"); a setting that is not a bare file name is not
// used and the default file is read instead. An electrode is the element
// named as the sensor, else one whose name differs only in letter case (2-D
// positions are looked up under the upper-cased sensor name first, 3-D ones
// under the name as it is): "FP1" and "Fp1" are the same electrode. A label
// that names none finds the electrode of ElectrodeOfLabel ("EEG O1-LE": O1).
//
// The shipped files (made by scripts/make_electrode_positions.py from the
// standard 10-05 positions) use the frames of the scalp maps: 2-D x from -1
// (left) to 1 and y from -1 (top, the nose) to 1; 3-D on the 3-D map's
// built-in head, in its units (about 2 cm), x to the left ear, y up, z to the
// nose, which a 3-D map places at (x, y - 2.81, -z) on that head.

#include <list>
#include <string>
#include <vector>

class GenericPlatform;
class SensorType;

// Sets the listed sensors' 2-D and 3-D positions where the files have them
// (an electrode lacking a coordinate leaves that position unchanged). A file
// that is missing or no XML document is reported ("Unable to find 2-D
// electrodes coordinate file", and the 3-D one) and the other file still
// applies. -10 without a platform, else 0.
int LoadElectrodesPositions(GenericPlatform* platform, std::list<SensorType*> const& sensors);

// One electrode by name (as given, for both files): xy gets x, y and xyz gets
// x, y, z, each left empty when the electrode lacks a coordinate there. 0 when
// both were found; -10 without a platform; -30 when a file could not be
// loaded; -50 when a position is missing.
int GetElectrodePositions(GenericPlatform* platform, char const* name, std::vector<double>& xy,
                          std::vector<double>& xyz);
int GetElectrodePosition2D(GenericPlatform* platform, char const* name, std::vector<double>& xy);
int GetElectrodePosition3D(GenericPlatform* platform, char const* name, std::vector<double>& xyz);

namespace formkit {

// The electrode a label names once a leading signal type ("EEG ", "EOG ") and
// a trailing reference are cut: a last dash followed by nothing but the names
// of references ("Ref", "LE", "RE", "AR", "AVG", "AVE", "CAR", "RF", "M1",
// "M2", "A1", "A2", any case), however they are joined ("-M1Ref", "-A1A2",
// "-A1+A2"): "EEG Fp2-Ref" and "EEG Fp1-M1Ref" name Fp2 and Fp1. The position
// look-ups try it for a label that names no electrode as it stands.
std::string ElectrodeOfLabel(std::string const& label);

// The path of the 2-D (false: 3-D) position file from the settings.
std::string ElectrodeFilePath(GenericPlatform const& platform, bool twoD);

}  // namespace formkit
