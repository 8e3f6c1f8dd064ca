#pragma once

// The checks as their callers run them: the check table and the settings,
// the job that runs the checks and the findings it gives.
#include "check/check_engine.h"
#include "check/check_registry.h"
