#include "classifiers/StepDiscriminant/swlda.h"
#include "platform/vxengine/plugin.h"

VX_CLASSIFIER_PLUGIN(SWLDA)
