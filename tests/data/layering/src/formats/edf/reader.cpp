#include "formats/common/edfheader.h"
#include "formats/gdf/gdfheader.h"
#include <pugixml.hpp>
