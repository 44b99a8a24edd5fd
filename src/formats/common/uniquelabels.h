#pragma once
// Channel labels for formats whose readers take each label as one channel's
// name: other programs refuse a recording whose labels repeat.

#include <string>
#include <vector>

namespace formats {

// The labels with every one that occurs more than once numbered "_1", "_2",
// ... in the order they come (the numbering a user gets from renaming the
// sensors automatically); a number that would give a label already there is
// passed over. Labels that occur once stay as they are.
std::vector<std::string> UniqueLabels(std::vector<std::string> const& labels);

}  // namespace formats
