#pragma once
// The shell below its Qt layer, by a relative path.
#include "../Shell.h"
