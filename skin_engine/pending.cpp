// Skin-engine entry points that are declared but not implemented yet: none
// at present; later entries return LMV_ERR_NOT_BUILT from here.
#include "engine/common.h"
#include "skin_engine/mrv.h"
