// The Windows subset the system's programs call.
#pragma once

#include "win_files.h"
#include "win_locale.h"
#include "win_registry.h"
#include "win_sync.h"
#include "win_system.h"
#include "win_types.h"
#include "win_window.h"
