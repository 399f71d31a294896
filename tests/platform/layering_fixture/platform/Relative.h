#pragma once
// Up to the engine by a relative path.
#include "../engine/High.h"
