#pragma once
// Out of the source folders.
#include "../../Elsewhere.h"
