// Reaches up from io/ to jobs/: the one fault tool_layers_catches expects.
#pragma once

#include "core/base.h"
#include "jobs/task.h"
